// The device's error code for a host errno value.
#pragma once

#include "platform/base/WinTypes.h"

namespace platform {

// ENOENT -> ERROR_FILE_NOT_FOUND, ENOTDIR -> ERROR_PATH_NOT_FOUND, EACCES/EPERM/EROFS/EISDIR ->
// ERROR_ACCESS_DENIED, ENOSPC -> ERROR_DISK_FULL, ...; anything unknown gives `fallback`.
DWORD errorFromErrno(int error, DWORD fallback);

}  // namespace platform
