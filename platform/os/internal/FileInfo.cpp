/*
 * Turns host file status into the device's view of a file, by one of two routes. The full route
 * makes a fresh statx call on a descriptor or a folder entry and merges in the attributes kept by
 * the store; the path and descriptor queries all end there. The short route copies the status the
 * path walk already holds and asks neither the host nor the store again. Both report the write
 * time as creation time when no birth time is at hand.
 */
#include "platform/os/internal/FileInfo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>

#include "platform/base/WinError.h"
#include "platform/os/files/FileApi.h"
#include "platform/os/internal/AttributeStore.h"
#include "platform/os/internal/CheckBatch.h"
#include "platform/os/internal/PathWalk.h"
#include "platform/os/internal/PosixError.h"
#include "platform/os/system/SystemApi.h"

namespace fs = std::filesystem;

namespace platform {

namespace {

ULONGLONG fromStatx(const struct statx_timestamp& t)
{
    return fileTimeFromUnixNanoseconds(static_cast<LONGLONG>(t.tv_sec) * 1000000000LL + t.tv_nsec);
}

void fill(const struct statx& st, const fs::path& host, FileInfo& info)
{
    info.directory = S_ISDIR(st.stx_mode);
    info.size = info.directory ? 0 : st.stx_size;
    info.lastWriteTime = fromStatx(st.stx_mtime);
    info.lastAccessTime = fromStatx(st.stx_atime);
    // The host sets STATX_BTIME in the returned mask only when it filled in a birth time, so the
    // mask is tested before the field is used.
    info.creationTime = (st.stx_mask & STATX_BTIME) ? fromStatx(st.stx_btime) : info.lastWriteTime;
    info.device = makedev(st.stx_dev_major, st.stx_dev_minor);
    info.inode = static_cast<ino_t>(st.stx_ino);
    DWORD stored = storedAttributes(host);
    DWORD attributes = 0;
    // A folder keeps a read-only bit from the store, since its host permissions are not consulted;
    // a file's stored bit is masked out and derived from the mode.
    if (info.directory) {
        attributes = FILE_ATTRIBUTE_DIRECTORY | stored;
    } else {
        // A file's read-only bit is its owner-write permission, never the store's.
        attributes = stored & ~FILE_ATTRIBUTE_READONLY;
        if (!(st.stx_mode & S_IWUSR))
            attributes |= FILE_ATTRIBUTE_READONLY;
    }
    // FILE_ATTRIBUTE_NORMAL stands only for the lack of any other attribute, so it is never
    // combined here.
    info.attributes = attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
}

constexpr unsigned kStatxMask = STATX_BASIC_STATS | STATX_BTIME;

}  // namespace

bool queryEntryInfo(int folder, const char* name, const fs::path& host, FileInfo& info, bool* link)
{
    struct statx st { };
    // With an empty name, AT_EMPTY_PATH makes statx describe the descriptor itself; without that
    // flag the call would fail with ENOENT.
    const int flags = AT_SYMLINK_NOFOLLOW | (*name ? 0 : AT_EMPTY_PATH);
    if (::statx(folder, name, flags, kStatxMask, &st) != 0) {
        SetLastError(errorFromErrno(errno, ERROR_ACCESS_DENIED));
        return false;
    }
    // Written only on success: after a failed query the caller's value is unchanged.
    if (link)
        *link = S_ISLNK(st.stx_mode);
    fill(st, host, info);
    return true;
}

// Unlike queryFileInfo, this does not mark a followed link with FILE_ATTRIBUTE_REPARSE_POINT.
bool queryWalkedInfo(const ResolvedPath& path, FileInfo& info)
{
    const WalkEntry& target = path.target();
    if (!target.exists()) {
        SetLastError(path.missingError());
        return false;
    }
    const struct stat& st = target.status;
    const auto nanoseconds = [](const timespec& t) { return static_cast<LONGLONG>(t.tv_sec) * 1000000000LL + t.tv_nsec; };
    info.directory = S_ISDIR(st.st_mode);
    info.size = info.directory ? 0 : static_cast<ULONGLONG>(st.st_size);
    info.lastWriteTime = fileTimeFromUnixNanoseconds(nanoseconds(st.st_mtim));
    info.lastAccessTime = fileTimeFromUnixNanoseconds(nanoseconds(st.st_atim));
    info.creationTime = info.lastWriteTime;
    info.device = st.st_dev;
    info.inode = st.st_ino;
    DWORD attributes = info.directory ? FILE_ATTRIBUTE_DIRECTORY : 0;
    if (!info.directory && !(st.st_mode & S_IWUSR))
        attributes |= FILE_ATTRIBUTE_READONLY;
    info.attributes = attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
    return true;
}

bool queryFileInfo(int fd, const fs::path& host, FileInfo& info)
{
    return queryEntryInfo(fd, "", host, info);
}

bool queryFileInfo(const ResolvedPath& path, FileInfo& info)
{
    if (!path.target().exists()) {
        SetLastError(path.missingError());
        return false;
    }
    // The status comes from the descriptor the walk holds, so an entry swapped in under the same
    // name since is not the one described; the host path serves only to find stored attributes.
    if (!queryFileInfo(path.target().self.get(), path.hostPath(), info))
        return false;
    // The descriptor refers to the link's target, so only the path still knows a link was
    // followed. NORMAL is cleared because it may not stand beside another attribute: a plain file
    // reached by a link reports REPARSE_POINT alone.
    if (path.followedLink())
        info.attributes = (info.attributes & ~FILE_ATTRIBUTE_NORMAL) | FILE_ATTRIBUTE_REPARSE_POINT;
    return true;
}

bool queryDevicePath(const char16_t* devicePath, ResolvedPath& path, FileInfo& info)
{
    const CheckBatch batch;  // nothing changes between the walk and the query
    return path.resolve(devicePath) && queryFileInfo(path, info);
}

}  // namespace platform
