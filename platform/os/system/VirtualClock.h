// A clock that tests switch on and drive, so that timers and waits run without real time passing.
// While it is on, GetTickCount, GetTickCount64 and Sleep follow it, and so do the window layer's
// timers. The thread that switches it on drives it: its own Sleep moves the clock forward by the
// time asked; any other thread's Sleep waits until the clock has been moved far enough.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>

#include "platform/base/WinTypes.h"

namespace platform {

class VirtualClock {
public:
    // Switches the clock on at `startMs` (the first GetTickCount64 answer); the calling thread
    // becomes the driver. Switching it on again restarts it and makes the caller the driver.
    static void enable(ULONGLONG startMs = 1000);
    // Back to the host's monotonic clock; threads waiting in Sleep are released.
    static void disable();
    static bool isOn();

    // Moves the clock forward and wakes every thread that waits for it.
    static void advance(ULONGLONG milliseconds);
    // The clock's time in milliseconds (only meaningful while it is on).
    static ULONGLONG now();

    // Sleep under the virtual clock: false when the clock is off (the caller sleeps for real).
    static bool sleep(DWORD milliseconds);

    // A timed wait for `ready` (checked with `lock` held; whoever makes it true notifies `signal`
    // under that lock). True when `ready` holds, false when the time is up. INFINITE waits without
    // limit. While the clock is on, the time is the clock's: another thread's wait ends once the
    // clock has been moved past it (or switched off: the rest of the wait then runs for real); the
    // driver's own wait gives the other threads a short real moment, moves the clock to the wait's
    // end, and gives them another before it gives up.
    static bool waitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& signal, DWORD milliseconds,
                        const std::function<bool()>& ready);

    // Called after every advance and when the clock is switched on or off, on the thread that did
    // it; a window layer wakes its queues with it. Returns an id for removeListener.
    static int addListener(std::function<void()> listener);
    static void removeListener(int id);
};

}  // namespace platform
