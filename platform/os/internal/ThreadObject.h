// The kernel object behind a thread handle: waitable until the thread ends, with its exit code
// and the priority last set. Priorities are kept only; Linux scheduling is left as it is.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

#include "platform/os/internal/WaitableObject.h"
#include "platform/os/process/ThreadApi.h"

namespace platform {

class ThreadObject : public WaitableObject {
public:
    // The exit code once the thread has ended; nothing while it runs.
    virtual std::optional<DWORD> exitCode() = 0;
    int priority() const { return priority_.load(); }
    void setPriority(int priority) { priority_.store(priority); }

private:
    std::atomic<int> priority_ {THREAD_PRIORITY_NORMAL};
};

// A thread the platform runs itself, ended by its owner with `finish`.
class RunningThreadObject : public ThreadObject {
public:
    void finish(DWORD exitCode)
    {
        std::lock_guard lock(mutex_);
        code_ = exitCode;
        condition_.notify_all();
    }
    std::optional<DWORD> exitCode() override
    {
        std::lock_guard lock(mutex_);
        return code_;
    }
    DWORD waitFor(DWORD milliseconds) override
    {
        std::unique_lock lock(mutex_);
        const auto ended = [this] { return code_.has_value(); };
        if (milliseconds == INFINITE)
            condition_.wait(lock, ended);
        else
            condition_.wait_for(lock, std::chrono::milliseconds(milliseconds), ended);
        return code_ ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
    }

private:
    std::mutex mutex_;
    std::condition_variable condition_;
    std::optional<DWORD> code_;
};

}  // namespace platform
