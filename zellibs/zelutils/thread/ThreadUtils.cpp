// Worker threads: the start guard around their bodies, and the bounded join.
#include "zellibs/zelutils/thread/ThreadUtils.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <string>

#include "platform/os/process/ProcessExit.h"
#include "platform/os/system/SystemApi.h"
#include "platform/os/system/VirtualClock.h"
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
    // std::thread has no timed join: a helper joins and reports the end. The limit runs on the
    // virtual clock while it is on.
    std::mutex endedLock;
    std::condition_variable endedSignal;
    bool ended = false;
    std::thread joiner([&] {
        thread.join();
        std::lock_guard lock(endedLock);
        ended = true;
        endedSignal.notify_all();
    });
    const DWORD limit = static_cast<DWORD>(std::min<int64_t>(limitMs, INFINITE - 1));
    std::unique_lock lock(endedLock);
    if (!platform::VirtualClock::waitFor(lock, endedSignal, limit, [&ended] { return ended; })) {
        DBGCHK(message ? message : "");
        ExitProcess(1);
    }
    lock.unlock();
    joiner.join();
    return true;
}
