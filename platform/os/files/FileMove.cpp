// MoveFileW: renaming and moving files, folders and links.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "platform/base/PathSeparators.h"
#include "platform/os/files/FileApi.h"
#include "platform/os/internal/AttributeStore.h"
#include "platform/os/internal/CheckBatch.h"
#include "platform/os/internal/DevicePathInternal.h"
#include "platform/os/internal/FileData.h"
#include "platform/os/internal/FileInfo.h"
#include "platform/os/internal/OpenFiles.h"
#include "platform/os/internal/OsText.h"
#include "platform/os/internal/PathWalk.h"
#include "platform/os/internal/PosixError.h"

namespace fs = std::filesystem;

namespace {

// "\Host" may lie on another file system: a file is copied over and the original removed.
bool copyAcrossFileSystems(const platform::WalkEntry& from, int toFolder, const std::string& toName,
                           const platform::FileInfo& info)
{
    // Without blocking: only a regular file is copied over (a FIFO would wait for a writer).
    platform::UniqueFd in(
            ::openat(from.folder.get(), from.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat st { };
    if (!in.valid() || ::fstat(in.get(), &st) != 0) {
        SetLastError(platform::errorFromErrno(errno, ERROR_ACCESS_DENIED));
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    platform::UniqueFd out(::openat(toFolder, toName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                    st.st_mode & 07777));
    if (!out.valid()) {
        SetLastError(platform::errorFromErrno(errno, ERROR_ACCESS_DENIED));
        return false;
    }
    if (!platform::copyFileContent(in.get(), out.get())) {
        ::unlinkat(toFolder, toName.c_str(), 0);
        return false;
    }
    platform::setLastWriteTime(out.get(), info.lastWriteTime);
    if (::unlinkat(from.folder.get(), from.name.c_str(), 0) != 0) {
        SetLastError(platform::errorFromErrno(errno, ERROR_ACCESS_DENIED));
        ::unlinkat(toFolder, toName.c_str(), 0);
        return false;
    }
    return true;
}

// A target that appears between the checks and the rename is kept: the move fails with "already
// exists" instead of replacing it. File systems without the no-replace rename fall back to a
// plain one.
int renameKeepingTarget(const platform::WalkEntry& from, int toFolder, const std::string& toName, bool caseOnly)
{
    if (!caseOnly) {
        if (::renameat2(from.folder.get(), from.name.c_str(), toFolder, toName.c_str(), RENAME_NOREPLACE) == 0)
            return 0;
        if (errno != EINVAL && errno != ENOSYS)
            return -1;
    }
    return ::renameat(from.folder.get(), from.name.c_str(), toFolder, toName.c_str());
}

// The host name of the last component of a device path, as given.
std::string lastComponent(std::u16string_view text)
{
    while (!text.empty() && platform::isPathSeparator(text.back()))
        text.remove_suffix(1);
    const size_t separator = text.find_last_of(platform::kPathSeparators);
    std::string name;
    platform::utf16ToUtf8(separator == std::u16string_view::npos ? text : text.substr(separator + 1), name);
    return name;
}

// Both paths resolved and what the source names; false with the device's error.
bool resolveMove(LPCWSTR existing, LPCWSTR target, platform::ResolvedPath& from, platform::ResolvedPath& to,
                 platform::FileInfo& info)
{
    return from.resolve(existing, platform::ResolvedPath::LastStep::Look) && to.resolve(target) &&
           platform::queryWalkedInfo(from, info);
}

}  // namespace

// The entry moves as itself: a link is moved, never what it points to, and only to a place from
// which its target still lies inside the root (ERROR_ACCESS_DENIED otherwise).
BOOL MoveFileW(LPCWSTR existing, LPCWSTR target)
{
    // Nothing changes the device before the rename: the walks and the store's reads share their
    // checks, and the store's entries read before the rename still hold after it.
    const platform::CheckBatch batch;
    platform::ResolvedPath from;
    platform::ResolvedPath to;
    platform::FileInfo info;
    if (!resolveMove(existing, target, from, to, info))
        return FALSE;
    // The root itself and the "\Host" folder cannot be moved.
    if (from.namesTopFolder()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    const platform::WalkEntry& source = from.named();
    const platform::WalkEntry& place = to.named();
    fs::path toHost = to.hostPath();
    std::string toName = place.name;
    bool caseOnly = false;
    if (place.exists()) {
        // The same entry under a name that differs only in case is a rename of its case.
        if (toHost.lexically_normal() != from.hostPath().lexically_normal()) {
            SetLastError(ERROR_ALREADY_EXISTS);
            return FALSE;
        }
        const std::string newName = lastComponent(target);
        if (newName.empty() || newName == source.name)
            return TRUE;
        toName = newName;
        toHost = toHost.parent_path() / toName;
        caseOnly = true;
    }
    if (!place.folder.valid()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    if (info.directory && platform::pathWithin(toHost.lexically_normal(), from.hostPath().lexically_normal())) {
        SetLastError(ERROR_ACCESS_DENIED);  // a folder cannot move into itself
        return FALSE;
    }
    platform::ResolvedPath moved;
    if (from.followedLink() && !moved.resolveLinkAt(to, source.self.get())) {
        SetLastError(ERROR_ACCESS_DENIED);  // from there the link would lead out of the root
        return FALSE;
    }
    if (platform::openFilesForbid(info.device, info.inode, platform::kDeleteAccess)) {
        SetLastError(ERROR_SHARING_VIOLATION);
        return FALSE;
    }
    if (renameKeepingTarget(source, place.folder.get(), toName, caseOnly) != 0) {
        const int error = errno;
        if (error != EXDEV || info.directory || from.followedLink()) {
            SetLastError(platform::errorFromErrno(error, ERROR_ACCESS_DENIED));
            return FALSE;
        }
        if (!copyAcrossFileSystems(source, place.folder.get(), toName, info))
            return FALSE;
    }
    platform::moveStoredAttributes(from.hostPath(), toHost);
    return TRUE;
}

BOOL MoveFileExW(LPCWSTR existing, LPCWSTR target, DWORD flags)
{
    if ((flags & MOVEFILE_REPLACE_EXISTING) == 0)
        return MoveFileW(existing, target);
    const platform::CheckBatch batch;  // as in MoveFileW
    platform::ResolvedPath from;
    platform::ResolvedPath to;
    platform::FileInfo info;
    if (!resolveMove(existing, target, from, to, info))
        return FALSE;
    const platform::WalkEntry& place = to.named();
    if (!place.exists())
        return MoveFileW(existing, target);
    platform::FileInfo old;
    if (!platform::queryFileInfo(to, old))
        return FALSE;
    // Only a plain file replaces a plain file; links are never followed into a replacement.
    if (info.directory || old.directory || from.followedLink() || to.followedLink() ||
        (old.attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (old.device == info.device && old.inode == info.inode)
        return TRUE;  // the same file under another spelling
    if (platform::openFilesForbid(info.device, info.inode, platform::kDeleteAccess) ||
        platform::openFilesForbid(old.device, old.inode, platform::kDeleteAccess)) {
        SetLastError(ERROR_SHARING_VIOLATION);
        return FALSE;
    }
    const platform::WalkEntry& source = from.named();
    if (::renameat(source.folder.get(), source.name.c_str(), place.folder.get(), place.name.c_str()) != 0) {
        SetLastError(platform::errorFromErrno(errno, ERROR_ACCESS_DENIED));
        return FALSE;
    }
    platform::forgetStoredAttributes(to.hostPath());
    platform::moveStoredAttributes(from.hostPath(), to.hostPath());
    return TRUE;
}
