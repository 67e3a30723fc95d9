// Worker threads: the start guard around their bodies, and the bounded join.
#include "zellibs/zelutils/thread/ThreadUtils.h"

#include <chrono>
#include <future>
#include <string>

#include "platform/os/process/ProcessExit.h"
#include "platform/os/system/SystemApi.h"
#include "zellibs/zelutils/log/Log.h"
#include "zellibs/zelutils/thread/CrashGuard.h"
#include "zellibs/zelutils/thread/CrashHandler.h"

namespace {

constexpr int64_t kMinimumJoinLimitMs = 5000;

}  // namespace

void runWorkerThreadBody(const std::function<void()>& body)
{
    CrashGuard guard(CrashGuard::workerStart, __FILE__, __LINE__);
    try {
        body();
    } catch (...) {
        guard.handleWorkerException();
        throw;
    }
}

std::thread startWorkerThread(std::function<void()> body, const char* name)
{
    return std::thread([body = std::move(body), name = std::string(name != nullptr ? name : "")] {
        if (!name.empty())
            platform::setCurrentThreadName(name.c_str());
        runWorkerThreadBody(body);
    });
}

bool joinThreadWithTimeout(std::thread& thread, int64_t limitMs, const char* message)
{
    if (limitMs < kMinimumJoinLimitMs) {
        DBGCHK("thread join limit below 5000 ms");
        limitMs = kMinimumJoinLimitMs;
    }
    if (!thread.joinable())
        return true;
    if (thread.get_id() == std::this_thread::get_id()) {
        // The thread is ending its own owner: it cannot wait for itself, and it ends on its own.
        DBGCHK("a thread cannot join itself");
        thread.detach();
        return true;
    }
    // std::thread has no timed join: a helper joins and reports the end.
    std::promise<void> ended;
    std::future<void> endedFuture = ended.get_future();
    std::thread joiner([&thread, &ended] {
        thread.join();
        ended.set_value();
    });
    if (endedFuture.wait_for(std::chrono::milliseconds(limitMs)) != std::future_status::ready) {
        DBGCHK(message ? message : "");
        ExitProcess(1);
    }
    joiner.join();
    return true;
}
