// CreateFileW: opening and creating files and folder handles.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string_view>

#include "platform/base/PathSeparators.h"
#include "platform/os/files/FileApi.h"
#include "platform/os/internal/AttributeStore.h"
#include "platform/os/internal/CheckBatch.h"
#include "platform/os/internal/FileInfo.h"
#include "platform/os/internal/FileObject.h"
#include "platform/os/internal/OpenFiles.h"
#include "platform/os/internal/PathWalk.h"
#include "platform/os/internal/PosixError.h"

namespace {

struct OpenRequest {
    DWORD access;
    DWORD share;
    DWORD disposition;
    DWORD flags;
};

// What an attempt to open gave: a handle, a failure with the error set, or a sign that the file
// changed between the walk and its use, so that the path is resolved once more.
enum class Outcome { opened, failed, changed };

struct Attempt {
    Outcome outcome;
    HANDLE handle = INVALID_HANDLE_VALUE;
};

Attempt failed(DWORD error)
{
    SetLastError(error);
    return {Outcome::failed};
}

// A failed open: a link found where the walk saw none (ELOOP under O_NOFOLLOW) is never followed.
Attempt openFailed(int error)
{
    if (error == ELOOP)
        return {Outcome::changed};
    return failed(platform::errorFromErrno(error, ERROR_ACCESS_DENIED));
}

DWORD effectiveAccess(const OpenRequest& r)
{
    DWORD access = r.access;
    if (r.flags & FILE_FLAG_DELETE_ON_CLOSE)
        access |= platform::kDeleteAccess;
    return access;
}

int openFlags(DWORD access)
{
    const bool read = access & (GENERIC_READ | GENERIC_ALL);
    const bool write = access & (GENERIC_WRITE | GENERIC_ALL);
    return write ? (read ? O_RDWR : O_WRONLY) : O_RDONLY;
}

// `st`: the status of `fd`, taken when it was opened.
Attempt finish(platform::UniqueFd fd, const struct stat& st, const OpenRequest& r, const platform::ResolvedPath& path,
               bool directory, std::uint64_t openId, DWORD lastError)
{
    const bool deleteOnClose = (r.flags & FILE_FLAG_DELETE_ON_CLOSE) != 0;
    auto object = std::make_shared<platform::FileObject>(
            fd.release(), path.hostPath(), r.access, directory, openId, st.st_dev, st.st_ino,
            deleteOnClose ? path.target().folder.duplicate() : platform::UniqueFd(),
            deleteOnClose ? path.target().name : std::string());
    HANDLE handle = platform::insertHandle(std::move(object));
    if (!handle)
        return {Outcome::failed};
    SetLastError(lastError);
    return {Outcome::opened, handle};
}

// Opens what the walk found and checks that it is still the file examined; the share-mode record
// is dropped on any failure.
Attempt openChecked(const platform::ResolvedPath& path, int flags, const platform::FileInfo& info, std::uint64_t openId,
                    platform::UniqueFd& fd, struct stat& st)
{
    fd.reset(path.openTarget(flags, 0, &st));
    if (fd.valid() && st.st_dev == info.device && st.st_ino == info.inode)
        return {Outcome::opened};
    const int error = errno;
    platform::unregisterOpen(openId);
    return fd.valid() ? Attempt {Outcome::changed} : openFailed(error);
}

Attempt openFolder(const OpenRequest& r, const platform::ResolvedPath& path, const platform::FileInfo& info)
{
    if (!(r.flags & FILE_FLAG_BACKUP_SEMANTICS) || (r.disposition != OPEN_EXISTING && r.disposition != OPEN_ALWAYS))
        return failed(r.disposition == CREATE_NEW ? ERROR_FILE_EXISTS : ERROR_ACCESS_DENIED);
    const std::uint64_t openId = platform::registerOpen(info.device, info.inode, effectiveAccess(r), r.share);
    if (!openId)
        return failed(ERROR_SHARING_VIOLATION);
    platform::UniqueFd fd;
    struct stat st { };
    const Attempt opened = openChecked(path, O_RDONLY | O_DIRECTORY, info, openId, fd, st);
    if (opened.outcome != Outcome::opened)
        return opened;
    return finish(std::move(fd), st, r, path, true, openId,
                  r.disposition == OPEN_ALWAYS ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
}

Attempt openExistingFile(const OpenRequest& r, const platform::ResolvedPath& path, const platform::FileInfo& info)
{
    if (r.disposition == CREATE_NEW)
        return failed(ERROR_FILE_EXISTS);
    const bool replaces = r.disposition == CREATE_ALWAYS || r.disposition == TRUNCATE_EXISTING;
    const bool writes = (r.access & (GENERIC_WRITE | GENERIC_ALL)) || replaces || (r.flags & FILE_FLAG_DELETE_ON_CLOSE);
    if ((info.attributes & FILE_ATTRIBUTE_READONLY) && writes)
        return failed(ERROR_ACCESS_DENIED);
    const std::uint64_t openId = platform::registerOpen(info.device, info.inode, effectiveAccess(r), r.share);
    if (!openId)
        return failed(ERROR_SHARING_VIOLATION);
    int flags = openFlags(r.access);
    if (replaces && (flags & O_ACCMODE) == O_RDONLY)
        flags = (flags & ~O_ACCMODE) | O_RDWR;  // truncation needs a writable descriptor
    platform::UniqueFd fd;
    struct stat st { };
    const Attempt opened = openChecked(path, flags, info, openId, fd, st);
    if (opened.outcome != Outcome::opened)
        return opened;
    // Truncated only once it is known to be the file examined.
    if (replaces && ::ftruncate(fd.get(), 0) != 0) {
        const int error = errno;
        platform::unregisterOpen(openId);
        return failed(platform::errorFromErrno(error, ERROR_ACCESS_DENIED));
    }
    if (r.disposition == CREATE_ALWAYS)
        platform::setStoredAttributes(path.hostPath(), r.flags & platform::kStoredAttributeMask);
    const DWORD lastError =
            (r.disposition == OPEN_ALWAYS || r.disposition == CREATE_ALWAYS) ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS;
    return finish(std::move(fd), st, r, path, false, openId, lastError);
}

// Creates the file exclusively in the folder the walk found; an entry that appeared there since
// (a file or a link) makes the caller look again.
Attempt createFile(const OpenRequest& r, const platform::ResolvedPath& path)
{
    if (r.disposition == OPEN_EXISTING || r.disposition == TRUNCATE_EXISTING)
        return failed(path.missingError());
    if (!path.target().folder.valid())
        return failed(ERROR_PATH_NOT_FOUND);
    struct stat st { };
    platform::UniqueFd fd(path.openTarget(openFlags(r.access) | O_CREAT | O_EXCL, 0666, &st));
    if (!fd.valid()) {
        const int error = errno;
        if (error == EEXIST)
            return r.disposition == CREATE_NEW ? failed(ERROR_FILE_EXISTS) : Attempt {Outcome::changed};
        return openFailed(error);
    }
    if (r.flags & FILE_ATTRIBUTE_READONLY)
        ::fchmod(fd.get(), st.st_mode & ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH));
    platform::setStoredAttributes(path.hostPath(), r.flags & platform::kStoredAttributeMask & ~FILE_ATTRIBUTE_READONLY);
    const std::uint64_t openId = platform::registerOpen(st.st_dev, st.st_ino, effectiveAccess(r), r.share);
    return finish(std::move(fd), st, r, path, false, openId, ERROR_SUCCESS);
}

Attempt openResolved(const OpenRequest& r, const platform::ResolvedPath& path, bool namesFolder)
{
    platform::FileInfo info;
    if (platform::queryFileInfo(path, info)) {
        if (info.directory)
            return openFolder(r, path, info);
        if (namesFolder)
            return failed(ERROR_INVALID_NAME);
        return openExistingFile(r, path, info);
    }
    if (GetLastError() != ERROR_FILE_NOT_FOUND && GetLastError() != ERROR_PATH_NOT_FOUND)
        return {Outcome::failed};
    if (namesFolder && r.disposition != OPEN_EXISTING && r.disposition != TRUNCATE_EXISTING)
        return failed(ERROR_INVALID_NAME);
    return createFile(r, path);
}

}  // namespace

// The path is walked, then the file is opened or created through the folder the walk ended in.
// When the entry changes in between (another thread or process creates the file, or puts a link
// in its place), the path is walked again, so a new link is judged like any other; a file that
// keeps changing gives ERROR_ACCESS_DENIED.
HANDLE CreateFileW(LPCWSTR path, DWORD desiredAccess, DWORD shareMode, LPSECURITY_ATTRIBUTES, DWORD creationDisposition,
                   DWORD flagsAndAttributes, HANDLE)
{
    if (creationDisposition < CREATE_NEW || creationDisposition > TRUNCATE_EXISTING) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    if (creationDisposition == TRUNCATE_EXISTING && !(desiredAccess & (GENERIC_WRITE | GENERIC_ALL))) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    const OpenRequest request {desiredAccess, shareMode, creationDisposition, flagsAndAttributes};
    for (int attempt = 0; attempt < 3; ++attempt) {
        // An attempt changes the device only at its end (the create): its walk and the store's
        // reads share their checks. Another attempt looks afresh.
        const platform::CheckBatch batch;
        platform::ResolvedPath resolved;
        if (!resolved.resolve(path))
            return INVALID_HANDLE_VALUE;
        // A path that ends in a separator names a folder: it never opens or creates a file.
        const std::u16string_view text(path);
        const bool namesFolder = platform::isPathSeparator(text.back());
        const Attempt result = openResolved(request, resolved, namesFolder);
        if (result.outcome == Outcome::opened)
            return result.handle;
        if (result.outcome == Outcome::failed)
            return INVALID_HANDLE_VALUE;
    }
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
}
