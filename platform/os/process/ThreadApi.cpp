/*
 * Finds a thread object by its handle and reads or changes its exit code or priority; when the
 * lookup finds none, the call fails without setting an error of its own. It also registers fork
 * handlers.
 */
#include "platform/os/process/ThreadApi.h"

#include <pthread.h>

#include "platform/os/internal/ThreadObject.h"

BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode)
{
    if (!exitCode) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto object = platform::lookupHandle<platform::ThreadObject>(thread);
    if (!object)
        return FALSE;
    const std::optional<DWORD> code = object->exitCode();
    *exitCode = code ? *code : STILL_ACTIVE;
    return TRUE;
}

BOOL SetThreadPriority(HANDLE thread, int priority)
{
    auto object = platform::lookupHandle<platform::ThreadObject>(thread);
    if (!object)
        return FALSE;
    // Lower numbers are more urgent, so the range runs from TIME_CRITICAL (0) to IDLE (7).
    if (priority < THREAD_PRIORITY_TIME_CRITICAL || priority > THREAD_PRIORITY_IDLE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    object->setPriority(priority);
    return TRUE;
}

int GetThreadPriority(HANDLE thread)
{
    auto object = platform::lookupHandle<platform::ThreadObject>(thread);
    return object ? object->priority() : THREAD_PRIORITY_ERROR_RETURN;
}

bool platform::runAroundForks(void (*prepare)(), void (*parent)(), void (*child)())
{
    // Handlers cannot be unregistered, so the functions must stay valid until the process ends.
    return pthread_atfork(prepare, parent, child) == 0;
}
