/*
 * Folds a 32-bit exit code into a process status and ends the process with it.
 */
#include "platform/os/process/ProcessExit.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace platform {

int processStatusForExitCode(DWORD code)
{
    if (code == 0)
        return 0;
    const int low = static_cast<int>(code & 0xFF);
    return low != 0 ? low : 255;
}

void terminateCurrentProcess(UINT code)
{
    // _exit does not flush stdio, so buffered output would be lost without this.
    std::fflush(nullptr);
    ::_exit(processStatusForExitCode(code));
}

}  // namespace platform

void ExitProcess(UINT code)
{
    std::fflush(nullptr);
    std::exit(platform::processStatusForExitCode(code));
}
