/*
 * Raises SIGTRAP on the calling thread, but only under a debugger.
 */
#include "platform/os/process/DebugApi.h"

#include <csignal>

#include "platform/os/system/SystemApi.h"

void DebugBreak()
{
    if (IsDebuggerPresent())
        std::raise(SIGTRAP);
}
