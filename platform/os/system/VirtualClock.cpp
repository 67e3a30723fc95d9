#include "platform/os/system/VirtualClock.h"

#include <condition_variable>
#include <map>
#include <mutex>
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
    std::map<int, std::function<void()>> listeners;
    int nextListener = 1;
};

ClockState& state()
{
    static ClockState s;
    return s;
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
    const ULONGLONG until = state().now + milliseconds;
    const unsigned generation = state().generation;
    state().moved.wait(lock, [&] { return state().generation != generation || state().now >= until; });
    return true;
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
