// File attributes by path.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/os/files/FileApi.h"
#include "platform/os/internal/AttributeStore.h"
#include "platform/os/internal/FileInfo.h"
#include "platform/os/internal/PathWalk.h"
#include "platform/os/internal/PosixError.h"

// Reads and changes attributes through one path walk, which yields both the resolved entry and its
// info. Queries answer from that info alone. A change splits in two: a file's read-only bit goes
// into its host permissions, and the remaining bits go into the attribute store.
DWORD GetFileAttributesW(LPCWSTR path)
{
    platform::ResolvedPath resolved;
    platform::FileInfo info;
    if (!platform::queryDevicePath(path, resolved, info))
        return INVALID_FILE_ATTRIBUTES;
    return info.attributes;
}

BOOL SetFileAttributesW(LPCWSTR path, DWORD attributes)
{
    platform::ResolvedPath resolved;
    platform::FileInfo info;
    if (!platform::queryDevicePath(path, resolved, info))
        return FALSE;
    // These two bits are dropped, not refused, so FILE_ATTRIBUTE_NORMAL alone stores 0 and makes a
    // read-only file writable.
    attributes &= ~(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_NORMAL);
    if (!info.directory) {
        // A file's read-only bit lives in its permissions so that host tools see it too. It is
        // changed on the very file the walk found, through its descriptor.
        const struct stat& st = resolved.target().status;
        const auto writeBits = static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
        mode_t mode = st.st_mode & 07777;
        // Setting turns 0644 into 0444; clearing turns 0444 into 0664 and 0400 into 0600, as the
        // group gains write only where it can read.
        if (attributes & FILE_ATTRIBUTE_READONLY)
            mode &= ~writeBits;
        else if (!(mode & S_IWUSR))
            mode |= S_IWUSR | ((mode & S_IRGRP) ? S_IWGRP : 0);
        const std::string self = platform::descriptorPath(resolved.target().self.get());
        // Unchanged permissions skip chmod, which only the owner or a privileged process may call.
        if (mode != (st.st_mode & 07777) && ::chmod(self.c_str(), mode) != 0) {
            SetLastError(platform::errorFromErrno(errno, ERROR_ACCESS_DENIED));
            return FALSE;
        }
        // A folder skips this block, so its read-only bit is stored.
        attributes &= ~FILE_ATTRIBUTE_READONLY;
    }
    if (!platform::setStoredAttributes(resolved.hostPath(), attributes)) {
        SetLastError(ERROR_WRITE_FAULT);
        return FALSE;
    }
    return TRUE;
}

BOOL GetFileAttributesExW(LPCWSTR path, GET_FILEEX_INFO_LEVELS level, LPVOID information)
{
    if (level != GetFileExInfoStandard || !information) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    platform::ResolvedPath resolved;
    platform::FileInfo info;
    if (!platform::queryDevicePath(path, resolved, info))
        return FALSE;
    WIN32_FILE_ATTRIBUTE_DATA data {};
    platform::fillFileData(data, info);
    // The caller's buffer is written only on success.
    std::memcpy(information, &data, sizeof data);
    return TRUE;
}
