// Holds a run's thread at one point until the test lets it go, and lets the test wait until the
// thread is held there. A release before the hold lets the thread pass at once.
#pragma once

#include <condition_variable>
#include <mutex>

class EventGate {
public:
    // On the held thread.
    void hold()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        held_ = true;
        signal_.notify_all();
        signal_.wait(lock, [this] { return released_; });
    }
    void waitUntilHeld()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        signal_.wait(lock, [this] { return held_; });
    }
    void release()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        released_ = true;
        signal_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable signal_;
    bool held_ = false;
    bool released_ = false;
};
