// Files written without a name in a folder and linked under a name once whole (O_TMPFILE): what
// createUnnamedFile and CopyFileW build on.
#pragma once

#include <string>

#include "platform/base/WinTypes.h"

namespace platform {

// A new file without a name in the folder (a descriptor, O_PATH will do), open for reading and
// writing (close-on-exec); -1 with the device's error set: ERROR_NOT_SUPPORTED where the host
// cannot make such a file (its kernel, its file system) or could not name it (no /proc).
int openUnnamedIn(int folder);
// Links the file of the descriptor as `name` in the folder, only where no entry of that name
// stands (nothing is replaced); false with errno as linkat left it (EEXIST when one stands).
bool linkUnnamedAs(int fd, int folder, const std::string& name);

}  // namespace platform
