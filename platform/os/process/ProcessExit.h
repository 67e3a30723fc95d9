// How the process ends with a device exit code. A device exit code is 32 bits wide; a Linux
// process status keeps only 8, so the status is the code's low byte, except that a non-zero code
// whose low byte is 0 (0x100, 0xBADE0000, ...) leaves as status 255: a failure never looks like
// success to the parent. Callers that need the full code log it before they exit.
#pragma once

#include "platform/base/WinTypes.h"

namespace platform {

// The process status for a device exit code: 0 for 0; the low byte when it is not 0; else 255.
int processStatusForExitCode(DWORD code);

// Ends the current process at once with the status of the code: stdio buffers are flushed,
// atexit handlers and static destructors do not run. What TerminateProcess does to the
// current process.
[[noreturn]] void terminateCurrentProcess(UINT code);

}  // namespace platform

// Ends the process through the normal exit path with the status of the code: stdio is flushed,
// atexit handlers and static destructors run, as exit() does.
[[noreturn]] void ExitProcess(UINT code);
