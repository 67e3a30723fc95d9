// Device paths resolved and used in one step. A walk starts at the descriptor of the base folder
// (the device root, or the program's folder for "\Host") and opens one component at a time
// relative to the folder before it, never following a link blindly: a link's target is read and
// walked in its turn, and ".." can never climb above the base. The file functions then act on what
// the walk ended on with *at calls on the descriptors it holds, so a link swapped in after the
// walk is never followed out of the root.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/WinTypes.h"
#include "platform/os/device/DeviceRoot.h"
#include "platform/os/internal/UniqueFd.h"

namespace platform {

// A folder's descriptor as a walk hands it out: shared with the folders kept for the next walk
// (see PathWalk.cpp), so that a walk into the same folder opens no second descriptor of it.
class SharedFd {
public:
    SharedFd() = default;
    explicit SharedFd(std::shared_ptr<UniqueFd> fd) : fd_(std::move(fd)) { }

    int get() const { return fd_ ? fd_->get() : -1; }
    bool valid() const { return fd_ && fd_->valid(); }
    // A descriptor of its own (close-on-exec); invalid when this one is.
    UniqueFd duplicate() const { return fd_ ? fd_->duplicate() : UniqueFd(); }

private:
    std::shared_ptr<UniqueFd> fd_;
};

// An entry a walk ended on.
struct WalkEntry {
    SharedFd folder;         // the folder holding it (as `self` is); invalid for the base or a missing folder
    std::string name;        // its host name there: as found on disk, or as given when missing
    UniqueFd self;           // the entry itself (O_PATH, a link not followed; see `found`), or a
                             // folder this process has just made open for reading
    struct stat status { };  // of the entry
    // True when the entry is there. `self` is then valid, but for a plain file a walk that only
    // looked at its end (ResolvedPath::LastStep::Look) found.
    bool found = false;
    dev_t folderDevice = 0;  // of `folder`, when valid
    ino_t folderInode = 0;

    bool exists() const { return found; }
    bool isDirectory() const { return exists() && S_ISDIR(status.st_mode); }
    bool isLink() const { return exists() && S_ISLNK(status.st_mode); }
};

class ResolvedPath {
public:
    // How a walk takes the entry at the end of the path: opened, or only looked at when it is a
    // plain file (for calls that then act on it by its name in its folder: a move, a delete),
    // which spares a descriptor's open and close. A link or a folder there is always opened.
    enum class LastStep { Open, Look };

    // Resolves a device path with the refusals and codes of mapDevicePath (see DeviceRoot.h):
    // ERROR_ACCESS_DENIED also for a link whose target leaves the base, reaches the device's
    // state folder or makes more than 40 hops. Missing components do not fail here.
    bool resolve(LPCWSTR devicePath, LastStep last = LastStep::Open);
    // Resolves the entry `name` of a folder resolved before (a listing's entry).
    bool resolveChild(const ResolvedPath& folder, std::u16string_view name);
    // Resolves where the link `link` (an O_PATH descriptor) would lead if it stood at the place
    // `place` names: false with ERROR_ACCESS_DENIED when its target would then be refused.
    bool resolveLinkAt(const ResolvedPath& place, int link);

    // What the path names, with a link at its end followed (opens, listings, queries).
    const WalkEntry& target() const { return target_; }
    // The entry the path names itself: the link when the path ends in one (delete, move).
    const WalkEntry& named() const { return followedLink_ ? link_ : target_; }
    bool followedLink() const { return followedLink_; }
    // The host path as the device path spells it (links not resolved): for logs, display and
    // the keys of the attribute store.
    const std::filesystem::path& hostPath() const { return hostPath_; }
    // ERROR_FILE_NOT_FOUND for a missing target in an existing folder, else ERROR_PATH_NOT_FOUND.
    DWORD missingError() const;
    // True when the path names the device root or the "\Host" folder itself (not a link to it).
    bool namesTopFolder() const;
    // True when `status` is that of the device root.
    bool isDeviceRoot(const struct stat& status) const;

    // Opens the target: a folder through its own descriptor, anything else by its name in its
    // folder without following a link (ELOOP when a link was put there after the walk). -1 with
    // errno on failure; O_CLOEXEC is added. `opened`, when given, receives the status of what
    // was opened.
    int openTarget(int flags, mode_t mode = 0, struct stat* opened = nullptr) const;

private:
    bool walk(bool fromHost, const std::vector<std::u16string>& components, size_t first,
              const std::string* linkTarget = nullptr, LastStep last = LastStep::Open);

    WalkEntry target_;
    WalkEntry link_;
    bool followedLink_ = false;
    std::filesystem::path hostPath_;
    std::vector<std::u16string> components_;
    bool fromHost_ = false;
    struct stat root_ { };
};

// Tests only: how many walks in this process started at the kept folders of an earlier walk
// rather than at the root.
std::uint64_t chainedWalksForTests();
// Tests only: how many entries walks in this process have looked up on disk.
std::uint64_t diskLooksForTests();
// Tests only: how many times walks in this process have looked at the device root's place to see
// that the kept folders still lead from it.
std::uint64_t rootLooksForTests();

// Notes that this process has just made the folder `entry` names, missing when it was walked to:
// a walk through it opens it for reading, and the index lists it through that descriptor without
// a look for the walk's next name first (which nothing there can have yet).
void noteFolderMade(const WalkEntry& entry);

// The descriptor's own path in /proc, through which a file found by a walk is handed to calls
// that take a path (dlopen, exec, chmod) without its name being looked up again.
std::string descriptorPath(int fd);

}  // namespace platform
