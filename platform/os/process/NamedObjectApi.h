// Named synchronisation objects that every process on one device root sees. A named mutex exists
// while some process holds a handle to it: its name is a lock file under "<root>/.device/named/",
// locked by each process that holds it open, so an object whose last holder ended (or was killed)
// no longer exists. Names are compared exactly, as on the device.
#pragma once

#include "platform/base/WinError.h"
#include "platform/base/WinTypes.h"

// Creates the named mutex, or opens it when another process holds it (then ERROR_ALREADY_EXISTS is
// the last error). Initial ownership, security and unnamed mutexes are not supported: a null or
// empty name fails with ERROR_INVALID_PARAMETER. Close the handle with CloseHandle.
HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES attributes, BOOL initialOwner, LPCWSTR name);

// Opens the named mutex while some process holds it; null with ERROR_FILE_NOT_FOUND when no
// process does, ERROR_INVALID_PARAMETER for a null or empty name. Access and inheritance are not
// used.
HANDLE OpenMutexW(DWORD access, BOOL inheritHandle, LPCWSTR name);

constexpr DWORD SYNCHRONIZE = 0x00100000;
constexpr DWORD MUTEX_ALL_ACCESS = 0x001F0001;
