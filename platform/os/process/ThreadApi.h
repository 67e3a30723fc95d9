// Thread handles: exit codes and priorities. Handles come from the threads the platform starts
// (the window layer's CWinThread) and from CreateProcessW's primary thread.
#pragma once

#include "platform/base/WinError.h"
#include "platform/base/WinTypes.h"

// The device's priority levels, from the most urgent to the idlest.
constexpr int THREAD_PRIORITY_TIME_CRITICAL = 0;
constexpr int THREAD_PRIORITY_HIGHEST = 1;
constexpr int THREAD_PRIORITY_ABOVE_NORMAL = 2;
constexpr int THREAD_PRIORITY_NORMAL = 3;
constexpr int THREAD_PRIORITY_BELOW_NORMAL = 4;
constexpr int THREAD_PRIORITY_LOWEST = 5;
constexpr int THREAD_PRIORITY_ABOVE_IDLE = 6;
constexpr int THREAD_PRIORITY_IDLE = 7;
constexpr int THREAD_PRIORITY_ERROR_RETURN = 0x7FFFFFFF;

// STILL_ACTIVE (259) while the thread runs, else its exit code (a program's primary thread ends
// with the program and its code). ERROR_INVALID_HANDLE for a handle that is not a thread;
// ERROR_INVALID_PARAMETER for a null output.
BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode);

// The priority is kept with the handle's thread and read back; it changes nothing in how Linux
// schedules the thread. A level outside 0 to 7 fails with ERROR_INVALID_PARAMETER, a handle that
// is not a thread with ERROR_INVALID_HANDLE.
BOOL SetThreadPriority(HANDLE thread, int priority);

// THREAD_PRIORITY_NORMAL until set; THREAD_PRIORITY_ERROR_RETURN with ERROR_INVALID_HANDLE for a
// handle that is not a thread.
int GetThreadPriority(HANDLE thread);

namespace platform {

// Functions run around every fork of the process: `prepare` in the forking thread before it,
// `parent` and `child` after it on each side. A thread of the parent does not exist in the child,
// so owners of threads stop them before a fork and start them again afterwards. False when the
// functions cannot be registered.
bool runAroundForks(void (*prepare)(), void (*parent)(), void (*child)());

}  // namespace platform
