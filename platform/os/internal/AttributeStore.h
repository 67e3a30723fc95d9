// The file attributes the host file system has no place for (hidden, system, archive, temporary,
// and read-only of folders), kept per device root in "<root>/.device/attributes": one line per
// path, "XXXXXXXX<TAB>relative/host/path", written atomically, shared by processes under a lock.
#pragma once

#include <filesystem>

#include "platform/base/WinTypes.h"

namespace platform {

// Attribute bits the store keeps.
constexpr DWORD kStoredAttributeMask = 0x1u | 0x2u | 0x4u | 0x20u | 0x100u;

// The stored bits of a host path under the root (0 when none or outside the root).
DWORD storedAttributes(const std::filesystem::path& host);
// Replaces the stored bits (masked with kStoredAttributeMask); 0 drops the entry. False when the
// store cannot be written; paths outside the root keep nothing and give true.
bool setStoredAttributes(const std::filesystem::path& host, DWORD bits);
// Drops the entries of the path and of everything below it.
void forgetStoredAttributes(const std::filesystem::path& host);
// Moves the entries of a path (and below it) to a new path.
void moveStoredAttributes(const std::filesystem::path& from, const std::filesystem::path& to);
// Drops the cache (device root reset).
void resetAttributeStore();

}  // namespace platform
