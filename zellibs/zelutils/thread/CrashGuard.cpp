#include "zellibs/zelutils/thread/CrashGuard.h"

#include <thread>

#include "platform/os/process/ProcessExit.h"
#include "platform/os/system/SystemApi.h"
#include "zellibs/zelutils/thread/CrashHandler.h"

namespace {

// The innermost guard of the thread. Read by the crash hand-off on the crashing thread itself.
thread_local CrashGuard* t_innermost = nullptr;

// Ends the process through the normal exit path from a crashed thread. That thread runs on its
// alternate signal stack, which its own thread-exit clean-up releases, and which is small for the
// exit-time clean-up of the whole process: the exit runs on a thread of its own while the
// crashed one waits.
[[noreturn]] void exitFromCrashedThread(DWORD code)
{
    try {
        std::thread([code] { ExitProcess(code); }).detach();
    } catch (...) {
        ExitProcess(code);  // no thread to be had: exit from here
    }
    for (;;)
        Sleep(1000);
}

}  // namespace

CrashGuard::CrashGuard(const char* file, int line, int mode)
    : kind_(Kind::Block), file_(file ? file : ""), line_(line), mode_(mode), outer_(t_innermost)
{
    installCrashHandling();
    platform::ensureAltStackForThisThread();
    t_innermost = this;
}

CrashGuard::CrashGuard(WorkerStart, const char* file, int line)
    : kind_(Kind::WorkerStart), file_(file ? file : ""), line_(line), outer_(t_innermost)
{
    installCrashHandling();
    platform::ensureAltStackForThisThread();
    t_innermost = this;
}

CrashGuard::~CrashGuard()
{
    t_innermost = outer_;
}

void CrashGuard::dispatch(const platform::CrashInfo& crash)
{
    for (const CrashGuard* guard = t_innermost; guard != nullptr; guard = guard->outer_) {
        if (guard->kind_ == Kind::WorkerStart) {
            guard->handleWorkerCrash(crash);
        } else if (CrashExceptionFilter(&crash, guard->file_, guard->line_, guard->mode_) == CRASH_EXECUTE_HANDLER) {
            // Handled. A crashed thread cannot go on here: the platform ends the process with
            // the crash's code.
            reportCrashExit(crash.code);
            return;
        }
    }
}

void CrashGuard::handleWorkerCrash(const platform::CrashInfo& crash) const
{
    if (workerThreadCrashFilter(&crash) != CRASH_EXECUTE_HANDLER)
        return;
    try {
        // The same lines and crash data as a guarded block's; the worker's filter decides the end.
        CrashExceptionFilter(&crash, file_, line_, 0);
    } catch (...) {
        // out of memory while logging: the process ends all the same
    }
    reportCrashExit(CRASH_EXIT_WORKER_THREAD);
    exitFromCrashedThread(CRASH_EXIT_WORKER_THREAD);
}

void CrashGuard::handleWorkerException() const
{
    logCaughtException();
    handleWorkerCrash(platform::CrashInfo {CRASH_CODE_CPP_EXCEPTION, GetCurrentThreadId(), nullptr});
}

bool CrashGuard::runGuarded(const char* file, int line, int mode, const std::function<void()>& body)
{
    CrashGuard guard(file, line, mode);
    try {
        body();
        return true;
    } catch (...) {
        logCaughtException();
        platform::CrashInfo crash {CRASH_CODE_CPP_EXCEPTION, GetCurrentThreadId(), nullptr};
        if (CrashExceptionFilter(&crash, guard.file_, guard.line_, guard.mode_) == CRASH_EXECUTE_HANDLER)
            return false;
        throw;
    }
}
