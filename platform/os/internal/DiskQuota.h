// The free space a device profile gives its folders ([DiskSpace] keys), and what the writes of this
// process have taken of it, so that a full card or a full flash disk can be emulated: a write that
// would grow the files under a key's folder past its free bytes fails with ERROR_DISK_FULL.
// Deleting or truncating files gives nothing back; paths no key covers use the host's figures.
#pragma once

#include <filesystem>
#include <string>

#include "platform/base/WinTypes.h"

namespace platform {

// The [DiskSpace] key whose folder holds the device path, longest folder first: its free bytes
// (less what this process has written there) and total bytes. False when no key covers the path.
bool diskSpaceOfFolder(const std::u16string& devicePath, ULONGLONG& freeBytes, ULONGLONG& totalBytes);
// True when the profile gives any folder its free space: without a [DiskSpace] key no write takes
// anything from a quota, and a writer need not look at its file's size or place.
bool diskSpaceKeysDefined();
// Takes `growth` bytes from the free space of the key covering the host path; false, with nothing
// taken, when fewer are left. True at once for paths no key covers and for no growth; `covered`
// (when given) tells whether a key covers the path.
bool reserveDiskSpace(const std::filesystem::path& host, ULONGLONG growth, bool* covered = nullptr);

}  // namespace platform
