#include "platform/ui/window/ThreadJoin.h"

#include <atomic>
#include <cstdio>
#include <memory>

#include "platform/ui/internal/UiState.h"

namespace platform::ui {

void joinServingSentMessages(std::thread& thread)
{
    if (!thread.joinable())
        return;
    if (thread.get_id() == std::this_thread::get_id()) {
        std::fprintf(stderr, "joinServingSentMessages: a thread cannot wait for its own end\n");
        return;
    }
    std::shared_ptr<ThreadQueue> self;
    {
        UiLock lock;
        self = queueOf(currentThreadId());
    }
    if (!self) {
        // Without a queue nothing can be sent to this thread: a plain join cannot block a sender.
        thread.join();
        return;
    }
    // A helper does the join and wakes this thread, which meanwhile serves its sent messages.
    auto ended = std::make_shared<std::atomic<bool>>(false);
    std::thread joiner([&thread, ended, self] {
        thread.join();
        UiLock lock;
        ended->store(true);
        self->wake.notify_all();
    });
    {
        UiLock lock;
        while (!ended->load()) {
            if (!self->sent.empty()) {
                deliverSentMessages(lock, *self);
                continue;
            }
            lock.wait(self->wake);
        }
    }
    joiner.join();
}

}  // namespace platform::ui
