// A crash guard around a block of code: while the guard lives, a crash of its thread (an access
// violation, a stack overflow, ...) goes to the guard's filter. Guards nest; the innermost sees a
// crash first and passes it outwards when its filter answers CRASH_CONTINUE_SEARCH.
//
// On this platform a crash cannot be resumed: once the filters have run, the process ends with
// the crash's code (after the exit report of setCrashExitReport when a guard handled it), unless
// a filter ended it itself. Only a C++ exception, which runGuarded catches, returns to the caller.
#pragma once

#include <functional>

#include "platform/os/process/CrashSignals.h"

class CrashGuard {
public:
    // The guard of a modal dialog or window procedure: crashes go to CrashExceptionFilter with
    // this place and mode.
    CrashGuard(const char* file, int line, int mode);
    // The start guard of a worker thread (see runWorkerThreadBody), at this place.
    enum WorkerStart { workerStart };
    CrashGuard(WorkerStart, const char* file, int line);
    ~CrashGuard();
    CrashGuard(const CrashGuard&) = delete;
    CrashGuard& operator=(const CrashGuard&) = delete;

    // Runs the crash through this guard's filter and the guards outside it, innermost first.
    // Used by the platform's crash hand-off and by runGuarded.
    static void dispatch(const platform::CrashInfo& crash);

    // Runs the body inside a guard. A C++ exception that escapes the body goes to
    // CrashExceptionFilter as CRASH_CODE_CPP_EXCEPTION: false when the filter handled it (the
    // body was abandoned), otherwise the exception goes on to the caller. True when the body ended.
    static bool runGuarded(const char* file, int line, int mode, const std::function<void()>& body);

    // Inside a catch block of a worker's start guard: the C++ exception is handled as the worker's
    // crash (logged, named when an allocation failed, the process ended with 0xBADE0000); returns
    // when the worker's filter passes it on.
    void handleWorkerException() const;

private:
    // A worker's crash: logged with the guard's place, the exit reported and the process ended
    // with CRASH_EXIT_WORKER_THREAD; returns when the worker's filter passes it on.
    void handleWorkerCrash(const platform::CrashInfo& crash) const;

    enum class Kind { Block, WorkerStart };

    Kind kind_;
    const char* file_ = "";
    int line_ = 0;
    int mode_ = 0;
    CrashGuard* outer_ = nullptr;
};
