// Host files the platform keeps for the device in its state folder (registry, attribute store,
// profile, power log): an owning descriptor, whole reads and writes that survive signals, a
// bounded read that neither blocks on a pipe nor follows a link, a replace that a power loss
// cannot tear, and an exclusive lock between processes.
//
// Failures come back as false (or an invalid descriptor) with a reason text for the caller's log
// line; errno is kept as the failing call left it.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/os/internal/UniqueFd.h"

namespace platform {

// Reads from the current position to the end, retrying after signals and short reads. False on
// a read error, and with errno EFBIG when there are more than maxBytes bytes (then `out` holds
// maxBytes + 1 of them).
bool readAll(int fd, std::string& out, std::uintmax_t maxBytes);
// Writes every byte, retrying after signals and short writes. False on a write error.
bool writeAll(int fd, std::string_view data);

// Opens a state file with `flags` (O_RDONLY, O_RDWR | O_CREAT, O_WRONLY | O_CREAT | O_APPEND...)
// and never blocks, never follows a link and never hands a descriptor to a child process; what
// it opened must be a regular file, whose stat data goes to `info` when given. Invalid with the
// reason otherwise; errno is ENOENT only when nothing is there.
UniqueFd openStateFile(const std::filesystem::path& path, int flags, std::string& reason, struct stat* info = nullptr);

// What tells one version of a file from another: it is replaced by a rename (a new inode) or
// written in place (new size or times).
struct FileVersion {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t mtimeNs = 0;
    std::int64_t ctimeNs = 0;
    bool operator==(const FileVersion&) const = default;
};
FileVersion fileVersion(const struct stat& info);
// The version of what is at the path now, without following a link; nothing there: exists false.
FileVersion fileVersion(const std::filesystem::path& path);

// The whole text of a state file of at most maxBytes bytes.
struct StateFileText {
    enum class Status { Read, Missing, Refused };
    Status status = Status::Missing;
    std::string text;      // Read: the file's bytes
    std::string reason;    // Refused: why (a link, not a regular file, too large, a read error)
    struct stat info { };  // Read: the file that was read
};
StateFileText readStateFile(const std::filesystem::path& path, std::uintmax_t maxBytes);

// Replaces the file with `text` so that it holds either the old or the new text whatever
// happens: "<path>.tmp" is created (a stale one from a crash is removed first, a link there is
// never followed), written, synced and renamed over the file, then the folder is synced. The
// temporary file never outlives a failure. The caller holds the lock that guards the file.
bool replaceFileAtomically(const std::filesystem::path& path, std::string_view text, std::string& reason);

// Opens (creating) a lock file as a state file and takes an exclusive lock on it, waiting for
// other holders; the lock is held until the descriptor is closed. Invalid with the reason when
// the file cannot be opened or locked.
UniqueFd lockStateFile(const std::filesystem::path& path, std::string& reason);

// Appends one record to a state file (a log), creating it.
bool appendToStateFile(const std::filesystem::path& path, std::string_view text, std::string& reason);

}  // namespace platform
