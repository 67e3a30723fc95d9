// The waitable handle of a thread the window layer runs: signalled once the thread has ended.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "platform/os/internal/WaitableObject.h"

namespace platform::ui {

class ThreadEndObject : public platform::WaitableObject {
public:
    void signal()
    {
        std::lock_guard lock(mutex_);
        ended_ = true;
        condition_.notify_all();
    }
    DWORD waitFor(DWORD milliseconds) override
    {
        std::unique_lock lock(mutex_);
        if (milliseconds == INFINITE)
            condition_.wait(lock, [this] { return ended_; });
        else
            condition_.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return ended_; });
        return ended_ ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
    }

private:
    std::mutex mutex_;
    std::condition_variable condition_;
    bool ended_ = false;
};

}  // namespace platform::ui
