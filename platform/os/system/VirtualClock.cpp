/*
 * Keeps one process-wide clock that moves only when told to, with the sleeps and timed waits that
 * follow it. Switching or advancing it changes the shared state under its mutex, then wakes
 * sleepers and calls the listeners. The thread that enabled it moves time by its own waits, while
 * other threads wait for that to happen.
 */
#include "platform/os/system/VirtualClock.h"

#include <chrono>
#include <map>
#include <thread>
#include <vector>

namespace platform {

namespace {

struct ClockState {
    std::mutex mutex;
    std::condition_variable moved;
    bool on = false;
    ULONGLONG now = 0;
    std::thread::id driver;
    // Lets a waiter notice a restart, after which its end time no longer fits the clock.
    unsigned generation = 0;  // changes when the clock is switched on or off
    std::map<int, std::function<void()>> listeners;
    int nextListener = 1;
};

// How long the driver's own wait lets other threads run for real before and after it moves the
// clock, and how often another thread's wait looks at the clock.
constexpr std::chrono::milliseconds kDriverGrace {200};
constexpr std::chrono::milliseconds kClockPoll {1};

ClockState& state()
{
    static ClockState s;
    return s;
}

// The listeners run on copies with the mutex released, so they may call the clock themselves
// without deadlock. A listener removed meanwhile can still be called once from such a copy.
void notifyListeners()
{
    std::vector<std::function<void()>> copies;
    {
        std::lock_guard lock(state().mutex);
        for (const auto& [id, listener] : state().listeners)
            copies.push_back(listener);
    }
    for (const auto& listener : copies)
        listener();
}

}  // namespace

void VirtualClock::enable(ULONGLONG startMs)
{
    {
        std::lock_guard lock(state().mutex);
        state().on = true;
        state().now = startMs;
        state().driver = std::this_thread::get_id();
        ++state().generation;
    }
    state().moved.notify_all();
    notifyListeners();
}

void VirtualClock::disable()
{
    {
        // Switching off a clock that is already off wakes nobody and calls no listener.
        std::lock_guard lock(state().mutex);
        if (!state().on)
            return;
        state().on = false;
        ++state().generation;
    }
    state().moved.notify_all();
    notifyListeners();
}

bool VirtualClock::isOn()
{
    std::lock_guard lock(state().mutex);
    return state().on;
}

void VirtualClock::advance(ULONGLONG milliseconds)
{
    {
        std::lock_guard lock(state().mutex);
        if (!state().on)
            return;
        state().now += milliseconds;
    }
    state().moved.notify_all();
    notifyListeners();
}

ULONGLONG VirtualClock::now()
{
    std::lock_guard lock(state().mutex);
    return state().now;
}

bool VirtualClock::sleep(DWORD milliseconds)
{
    std::unique_lock lock(state().mutex);
    if (!state().on)
        return false;
    if (state().driver == std::this_thread::get_id()) {
        // advance takes the same mutex, so it must be released first.
        lock.unlock();
        advance(milliseconds);
        std::this_thread::yield();
        return true;
    }
    // At 1000, a sleep of 500 ends once the clock reads 1500 or more. A switch or restart also
    // ends it, and the result is still true, so the caller does not sleep again for real.
    const ULONGLONG until = state().now + milliseconds;
    const unsigned generation = state().generation;
    state().moved.wait(lock, [&] { return state().generation != generation || state().now >= until; });
    return true;
}

bool VirtualClock::waitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& signal, DWORD milliseconds,
                           const std::function<bool()>& ready)
{
    if (milliseconds == INFINITE) {
        signal.wait(lock, ready);
        return true;
    }
    ULONGLONG until = 0;
    unsigned generation = 0;
    bool driver = false;
    {
        std::lock_guard clockLock(state().mutex);
        if (!state().on)
            return signal.wait_for(lock, std::chrono::milliseconds(milliseconds), ready);
        until = state().now + milliseconds;
        generation = state().generation;
        driver = state().driver == std::this_thread::get_id();
    }
    if (driver) {
        if (signal.wait_for(lock, kDriverGrace, ready))
            return true;
        // The caller's lock is released so that listeners and other threads can take it while the
        // clock moves.
        lock.unlock();
        const ULONGLONG now = VirtualClock::now();
        // Another thread may have advanced the clock during the first grace, so only the rest is
        // added: with the end at 1500 and the clock at 1200, that is 300.
        advance(until > now ? until - now : 0);
        lock.lock();
        return signal.wait_for(lock, kDriverGrace, ready);
    }
    for (;;) {
        // Tested before the time, so a condition met just as time runs out still counts.
        if (ready())
            return true;
        ULONGLONG now = 0;
        {
            std::lock_guard clockLock(state().mutex);
            if (state().generation != generation) {
                // Switched off or restarted: what is left of the wait runs on the host's clock.
                const ULONGLONG left = until > state().now ? until - state().now : 0;
                return signal.wait_for(lock, std::chrono::milliseconds(left), ready);
            }
            now = state().now;
        }
        if (now >= until)
            return false;
        // Advancing the clock notifies `moved`, not `signal`, hence the short poll.
        signal.wait_for(lock, kClockPoll);
    }
}

int VirtualClock::addListener(std::function<void()> listener)
{
    std::lock_guard lock(state().mutex);
    // Ids count up and are not reused, so an old id cannot remove a newer listener.
    const int id = state().nextListener++;
    state().listeners.emplace(id, std::move(listener));
    return id;
}

void VirtualClock::removeListener(int id)
{
    std::lock_guard lock(state().mutex);
    state().listeners.erase(id);
}

}  // namespace platform
