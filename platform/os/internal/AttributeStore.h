// The file attributes the host file system has no place for (hidden, system, archive, temporary,
// and read-only of folders), kept per device root in "<root>/.device/attributes": one line per
// path, "XXXXXXXX<TAB>relative/host/path", shared by processes under a lock on
// "attributes.lock". Each change replaces the file atomically and durably (temporary file, sync,
// rename, sync of the folder), so a crash or power loss leaves the old or the new entries.
// A store file that cannot be read (a link, a pipe or anything but a regular file, larger than
// 64 MiB) or a lock file that cannot be locked is reported on stderr and never waited on: no
// attributes are read from it and changes fail, so it is never overwritten. A change that would
// make the file larger than 64 MiB fails as well.
#pragma once

#include <filesystem>

#include "platform/base/WinTypes.h"

namespace platform {

// Attribute bits the store keeps.
constexpr DWORD kStoredAttributeMask = 0x1u | 0x2u | 0x4u | 0x20u | 0x100u;

// The stored bits of a host path under the root (0 when none or outside the root).
DWORD storedAttributes(const std::filesystem::path& host);
// Replaces the stored bits (masked with kStoredAttributeMask); 0 drops the entry. False (and
// nothing changes) when the lock file cannot be locked, or when the entry changes and the store
// cannot be read or written; paths outside the root keep nothing and give true.
bool setStoredAttributes(const std::filesystem::path& host, DWORD bits);
// Drops the entries of the path and of everything below it.
void forgetStoredAttributes(const std::filesystem::path& host);
// Moves the entries of a path (and below it) to a new path.
void moveStoredAttributes(const std::filesystem::path& from, const std::filesystem::path& to);
// Drops the cache (device root reset).
void resetAttributeStore();
// Tests only: how many times this process has looked at the store's file for a newer one.
std::uint64_t attributeStoreLooksForTests();

}  // namespace platform
