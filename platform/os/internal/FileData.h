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

// True when the file holds a program built for this host (an ELF file): the only programs that
// run as processes of the device.
bool isHostProgram(int fd);
// Gives the file the owner's execute bit where it lacks it: the device knows no execute
// permission, any program file on it can be started. False when the mode cannot be changed.
bool allowStarting(int fd);

}  // namespace platform
