// Share modes among this process's open file handles: each open records its access and share
// mode per file (device and inode); a new open, a delete or a rename is checked against them.
#pragma once

#include <sys/types.h>

#include <cstdint>

#include "platform/base/WinTypes.h"

namespace platform {

// DELETE access right, asked for by FILE_FLAG_DELETE_ON_CLOSE.
constexpr DWORD kDeleteAccess = 0x00010000u;

// Records an open with the given access and share mode; 0 when an existing open forbids it
// (a sharing violation). Opens without read, write or delete access neither conflict nor
// restrict others.
std::uint64_t registerOpen(dev_t device, ino_t inode, DWORD access, DWORD share);
// Records the open of a new file that no other open can have reached (a file made without a name)
// by its descriptor, which stays open while the record lives: there is nothing to check it
// against, and the file's device and inode are asked of the descriptor only when another open, a
// delete or a rename is checked while it is recorded, so that a file written and closed meanwhile
// costs no look at its status.
std::uint64_t registerNewFileOpen(int fd, DWORD access, DWORD share);
void unregisterOpen(std::uint64_t openId);
// True when an open of the file forbids the access (kDeleteAccess for delete and rename).
bool openFilesForbid(dev_t device, ino_t inode, DWORD access);

}  // namespace platform
