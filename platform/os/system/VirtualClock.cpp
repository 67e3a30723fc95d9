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
    unsigned generation = 0;  // changes when the clock is switched on or off
    int waiters = 0;  // threads other than the driver waiting for the clock to move
    std::map<int, std::function<void()>> listeners;
    int nextListener = 1;
};

// How long the driver's own wait lets other threads run for real before and after it moves the
// clock, and how often another thread's wait looks at the clock.
constexpr std::chrono::milliseconds kDriverGrace {200};
constexpr std::chrono::milliseconds kClockPoll {1};

// Never destroyed: threads that outlive the exit-time clean-up (a worker a bounded join gave up
// on) may still read the clock or sleep on it.
ClockState& state()
{
    static ClockState* const s = new ClockState;
    return *s;
}

// Where a timed wait on the running clock stands: its end and the clock's generation at its start.
struct ClockWait {
    bool on = false;
    bool driver = false;
    ULONGLONG until = 0;
    unsigned generation = 0;
};

// Starts a timed wait; a wait of a thread other than the driver is counted until endCountedWait.
// Called with the clock's lock held.
ClockWait startWaitLocked(DWORD milliseconds)
{
    ClockWait wait;
    wait.on = state().on;
    if (!wait.on)
        return wait;
    wait.driver = state().driver == std::this_thread::get_id();
    wait.until = state().now + milliseconds;
    wait.generation = state().generation;
    if (!wait.driver)
        ++state().waiters;
    return wait;
}

void endCountedWait()
{
    std::lock_guard lock(state().mutex);
    --state().waiters;
}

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
        lock.unlock();
        advance(milliseconds);
        std::this_thread::yield();
        return true;
    }
    const ClockWait wait = startWaitLocked(milliseconds);
    state().moved.wait(lock, [&] { return state().generation != wait.generation || state().now >= wait.until; });
    --state().waiters;
    return true;
}

bool VirtualClock::waitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& signal, DWORD milliseconds,
                           const std::function<bool()>& ready)
{
    if (milliseconds == INFINITE) {
        signal.wait(lock, ready);
        return true;
    }
    ClockWait wait;
    {
        std::lock_guard clockLock(state().mutex);
        wait = startWaitLocked(milliseconds);
    }
    // The clock's lock is never held across a wait on the caller's: a thread that holds the
    // caller's lock may be asking the clock for the time.
    if (!wait.on)
        return signal.wait_for(lock, std::chrono::milliseconds(milliseconds), ready);
    if (wait.driver) {
        if (signal.wait_for(lock, kDriverGrace, ready))
            return true;
        lock.unlock();
        const ULONGLONG now = VirtualClock::now();
        advance(wait.until > now ? wait.until - now : 0);
        lock.lock();
        return signal.wait_for(lock, kDriverGrace, ready);
    }
    struct Counted {
        ~Counted() { endCountedWait(); }
    } counted;
    for (;;) {
        if (ready())
            return true;
        ULONGLONG now = 0;
        bool restarted = false;
        {
            std::lock_guard clockLock(state().mutex);
            now = state().now;
            restarted = state().generation != wait.generation;
        }
        if (restarted) {
            // Switched off or restarted: what is left of the wait runs on the host's clock.
            const ULONGLONG left = wait.until > now ? wait.until - now : 0;
            return signal.wait_for(lock, std::chrono::milliseconds(left), ready);
        }
        if (now >= wait.until)
            return false;
        signal.wait_for(lock, kClockPoll);
    }
}

int VirtualClock::waiters()
{
    std::lock_guard lock(state().mutex);
    return state().waiters;
}

int VirtualClock::addListener(std::function<void()> listener)
{
    std::lock_guard lock(state().mutex);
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
