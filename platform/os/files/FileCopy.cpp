// CopyFileW.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/os/files/FileApi.h"
#include "platform/os/internal/AttributeStore.h"
#include "platform/os/internal/FileData.h"
#include "platform/os/internal/FileInfo.h"
#include "platform/os/internal/OpenFiles.h"
#include "platform/os/internal/PathWalk.h"
#include "platform/os/internal/PosixError.h"

namespace {

// Checks the target of a copy; false with the error set when it may not be written.
bool targetWritable(const platform::ResolvedPath& to, bool failIfExists, const platform::FileInfo& source)
{
    if (!to.target().exists()) {
        if (to.missingError() == ERROR_PATH_NOT_FOUND) {
            SetLastError(ERROR_PATH_NOT_FOUND);
            return false;
        }
        return true;  // a new file
    }
    platform::FileInfo info;
    if (!platform::queryFileInfo(to, info))
        return false;
    if (failIfExists) {
        SetLastError(ERROR_FILE_EXISTS);
        return false;
    }
    if (info.directory || (info.attributes & FILE_ATTRIBUTE_READONLY)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    // Copying a file onto itself would truncate the only copy of its content.
    if ((info.device == source.device && info.inode == source.inode) ||
        platform::openFilesForbid(info.device, info.inode, GENERIC_WRITE)) {
        SetLastError(ERROR_SHARING_VIOLATION);
        return false;
    }
    return true;
}

}  // namespace

// Both files are reached through the folders their paths resolved to, and neither is opened
// through a link put in its place afterwards (that fails with ERROR_ACCESS_DENIED).
BOOL CopyFileW(LPCWSTR existing, LPCWSTR target, BOOL failIfExists)
{
    platform::ResolvedPath from;
    platform::ResolvedPath to;
    if (!from.resolve(existing) || !to.resolve(target))
        return FALSE;
    platform::FileInfo source;
    if (!platform::queryFileInfo(from, source))
        return FALSE;
    if (source.directory) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (platform::openFilesForbid(source.device, source.inode, GENERIC_READ)) {
        SetLastError(ERROR_SHARING_VIOLATION);
        return FALSE;
    }
    if (!targetWritable(to, failIfExists, source))
        return FALSE;
    platform::UniqueFd in(from.openTarget(O_RDONLY));
    if (!in.valid()) {
        SetLastError(platform::errorFromErrno(errno, ERROR_ACCESS_DENIED));
        return FALSE;
    }
    const int folder = to.target().folder.get();
    const char* name = to.target().name.c_str();
    struct stat st { };
    const bool created = ::fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) != 0;
    platform::UniqueFd out(to.openTarget(O_WRONLY | (failIfExists ? O_CREAT | O_EXCL : O_CREAT | O_TRUNC), 0666));
    if (!out.valid()) {
        const int error = errno;
        SetLastError(error == EEXIST ? ERROR_FILE_EXISTS : platform::errorFromErrno(error, ERROR_ACCESS_DENIED));
        return FALSE;
    }
    if (!platform::copyFileContent(in.get(), out.get())) {
        const DWORD error = GetLastError();
        if (created)
            ::unlinkat(folder, name, 0);
        SetLastError(error);
        return FALSE;
    }
    // The copy keeps the source's last-write time and attributes.
    platform::setLastWriteTime(out.get(), source.lastWriteTime);
    if ((source.attributes & FILE_ATTRIBUTE_READONLY) && ::fstat(out.get(), &st) == 0)
        ::fchmod(out.get(), st.st_mode & ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH));
    platform::setStoredAttributes(to.hostPath(), platform::storedAttributes(from.hostPath()));
    return TRUE;
}
