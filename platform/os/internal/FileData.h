// Copying what a file holds from one open descriptor to another (CopyFileW, and MoveFileW across
// file systems).
#pragma once

#include "platform/base/WinTypes.h"

namespace platform {

// Copies the content from the current position of `from` to `to`; false with the device's error
// (ERROR_READ_FAULT, ERROR_WRITE_FAULT or the host's reason).
bool copyFileContent(int from, int to);
// Sets the last-write time (100 ns units since 1601) and leaves the last-access time alone.
bool setLastWriteTime(int fd, ULONGLONG fileTime);

}  // namespace platform
