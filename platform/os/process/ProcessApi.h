// Processes of the device: starting programs of ours that lie under the device root, waiting for
// them, their exit codes, and ending them.
//
// A started program runs as a host process with the same device root (KX_DEVICE_ROOT). Its
// command line is one text, as on the device; the child's argument vector is made from it by the
// rules of the device's C runtime (splitCommandLine). The child's process id is also its primary
// thread's id.
//
// The device's own tools ("\Windows\wceload.exe", see DeviceTools.h) are not files under the root:
// starting one starts the layer's helper program in that tool's mode. Every start, of a tool or a
// program of ours, is recorded as one line in "<root>/.device/processes.log": the program as
// named, a tab, the command line as given.
//
// Exit codes: the device's exit code is 32 bits wide, but a Linux process status carries only
// its low 8 bits, so GetExitCodeProcess reports those 8 bits (0 to 255). A process ended by
// TerminateProcess reports the code given to TerminateProcess; one killed by a signal from
// elsewhere reports 128 plus the signal number, as a shell would.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/base/WinError.h"
#include "platform/base/WinTypes.h"
#include "platform/os/process/HandleApi.h"

struct PROCESS_INFORMATION {
    HANDLE hProcess;
    HANDLE hThread;
    DWORD dwProcessId;
    DWORD dwThreadId;
};
using LPPROCESS_INFORMATION = PROCESS_INFORMATION*;

// The device takes no start-up information: callers pass nullptr.
struct STARTUPINFOW;
using LPSTARTUPINFOW = STARTUPINFOW*;

// Starts a program. `applicationName` is the program's device path; when it is null or empty the
// program is the first element of the command line. The command line holds the program's
// arguments (when an application name is given, as the device passes them) and is split into
// the child's arguments by splitCommandLine. Security attributes, handle inheritance, creation
// flags, environment and current folder are accepted and not used: the child gets this process's
// environment with KX_DEVICE_ROOT set to the device root. A non-null start-up record fails with
// ERROR_INVALID_PARAMETER, as on the device.
// Errors: ERROR_FILE_NOT_FOUND (no such program), ERROR_PATH_NOT_FOUND (its folder is missing),
// ERROR_ACCESS_DENIED (a folder, or a path that leaves the root), ERROR_INVALID_NAME,
// ERROR_BAD_EXE_FORMAT (the file is not a program of ours), ERROR_NOT_ENOUGH_MEMORY;
// ERROR_FILE_NOT_FOUND also for a tool when the helper program was not built.
// On success both handles of the record are open; the caller closes them with CloseHandle.
BOOL CreateProcessW(LPCWSTR applicationName, LPWSTR commandLine, LPSECURITY_ATTRIBUTES processAttributes,
                    LPSECURITY_ATTRIBUTES threadAttributes, BOOL inheritHandles, DWORD creationFlags,
                    LPVOID environment, LPCWSTR currentDirectory, LPSTARTUPINFOW startupInfo,
                    LPPROCESS_INFORMATION processInformation);

// Waits until the object is signalled (a process or its thread: the process has ended; an event:
// it is set, see EventApi.h) or the time is up: WAIT_OBJECT_0, WAIT_TIMEOUT, or WAIT_FAILED with ERROR_INVALID_HANDLE for a handle
// that names nothing that can be waited for. INFINITE waits without limit. An event's wait runs on
// the virtual clock while it is on (VirtualClock::waitFor).
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);

// STILL_ACTIVE (259) while the process runs, else its exit code (see above).
// ERROR_INVALID_HANDLE for a handle that is not a process; ERROR_INVALID_PARAMETER for a null
// output.
BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode);

// Ends another process at once; its exit code becomes `exitCode`. A process that has already
// ended keeps its code: FALSE with ERROR_ACCESS_DENIED, as the device answers. The pseudo-handle
// of GetCurrentProcess ends this process (platform::terminateCurrentProcess).
BOOL TerminateProcess(HANDLE process, UINT exitCode);

// The pseudo-handle that names the calling process.
HANDLE GetCurrentProcess();

namespace platform {

// Splits a command line into arguments as the device's C runtime does: blanks and tabs separate
// arguments outside quotes; a double quote starts or ends a quoted part; inside a quoted part two
// double quotes give one literal quote; 2n backslashes before a quote give n backslashes and the
// quote acts, 2n+1 give n backslashes and a literal quote; other backslashes are literal.
std::vector<std::u16string> splitCommandLine(std::u16string_view commandLine);

}  // namespace platform
