// Processes this program did not start: a handle to wait for another process of the host by its
// process id (what the device passes as a process handle between installer copies).
#pragma once

#include "platform/base/WinError.h"
#include "platform/base/WinTypes.h"

constexpr DWORD PROCESS_SYNCHRONIZE = 0x00100000;

// A handle that WaitForSingleObject waits on until the process has ended. Null with
// ERROR_INVALID_PARAMETER when no such process runs (or the id is 0). Access and inheritance are
// not used. Close it with CloseHandle.
HANDLE OpenProcess(DWORD access, BOOL inheritHandle, DWORD processId);
