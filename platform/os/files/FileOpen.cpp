// CreateFileW: opening and creating files and folder handles.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string_view>

#include "platform/os/device/DeviceRoot.h"
#include "platform/os/files/FileApi.h"
#include "platform/os/internal/AttributeStore.h"
#include "platform/os/internal/FileInfo.h"
#include "platform/os/internal/FileObject.h"
#include "platform/os/internal/OpenFiles.h"
#include "platform/os/internal/PosixError.h"

namespace fs = std::filesystem;

namespace {

struct OpenRequest {
    fs::path host;
    DWORD access;
    DWORD share;
    DWORD disposition;
    DWORD flags;
};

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
    int flags = O_CLOEXEC;
    flags |= write ? (read ? O_RDWR : O_WRONLY) : O_RDONLY;
    return flags;
}

HANDLE finish(int fd, const OpenRequest& r, bool directory, std::uint64_t openId, DWORD lastError)
{
    struct stat st { };
    ::fstat(fd, &st);
    auto object = std::make_shared<platform::FileObject>(
            fd, r.host, r.access, directory, (r.flags & FILE_FLAG_DELETE_ON_CLOSE) != 0, openId, st.st_dev, st.st_ino);
    HANDLE handle = platform::insertHandle(std::move(object));
    if (!handle)
        return INVALID_HANDLE_VALUE;
    SetLastError(lastError);
    return handle;
}

HANDLE openFolder(const OpenRequest& r, const platform::FileInfo& info)
{
    if (!(r.flags & FILE_FLAG_BACKUP_SEMANTICS) || (r.disposition != OPEN_EXISTING && r.disposition != OPEN_ALWAYS)) {
        SetLastError(r.disposition == CREATE_NEW ? ERROR_FILE_EXISTS : ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    const std::uint64_t openId = platform::registerOpen(info.device, info.inode, effectiveAccess(r), r.share);
    if (!openId) {
        SetLastError(ERROR_SHARING_VIOLATION);
        return INVALID_HANDLE_VALUE;
    }
    const int fd = ::open(r.host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        platform::unregisterOpen(openId);
        SetLastError(platform::errorFromErrno(errno, ERROR_ACCESS_DENIED));
        return INVALID_HANDLE_VALUE;
    }
    return finish(fd, r, true, openId, r.disposition == OPEN_ALWAYS ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
}

HANDLE openExistingFile(const OpenRequest& r, const platform::FileInfo& info)
{
    if (r.disposition == CREATE_NEW) {
        SetLastError(ERROR_FILE_EXISTS);
        return INVALID_HANDLE_VALUE;
    }
    const bool replaces = r.disposition == CREATE_ALWAYS || r.disposition == TRUNCATE_EXISTING;
    const bool writes = (r.access & (GENERIC_WRITE | GENERIC_ALL)) || replaces || (r.flags & FILE_FLAG_DELETE_ON_CLOSE);
    if ((info.attributes & FILE_ATTRIBUTE_READONLY) && writes) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    const std::uint64_t openId = platform::registerOpen(info.device, info.inode, effectiveAccess(r), r.share);
    if (!openId) {
        SetLastError(ERROR_SHARING_VIOLATION);
        return INVALID_HANDLE_VALUE;
    }
    int flags = openFlags(r.access);
    if (replaces)
        flags |= O_TRUNC;
    if (replaces && (flags & O_ACCMODE) == O_RDONLY)
        flags = (flags & ~O_ACCMODE) | O_RDWR;  // truncation needs a writable descriptor
    const int fd = ::open(r.host.c_str(), flags);
    if (fd < 0) {
        platform::unregisterOpen(openId);
        SetLastError(platform::errorFromErrno(errno, ERROR_ACCESS_DENIED));
        return INVALID_HANDLE_VALUE;
    }
    if (r.disposition == CREATE_ALWAYS)
        platform::setStoredAttributes(r.host, r.flags & platform::kStoredAttributeMask);
    const DWORD lastError =
            (r.disposition == OPEN_ALWAYS || r.disposition == CREATE_ALWAYS) ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS;
    return finish(fd, r, false, openId, lastError);
}

HANDLE createFile(const OpenRequest& r)
{
    if (r.disposition == OPEN_EXISTING || r.disposition == TRUNCATE_EXISTING) {
        SetLastError(platform::missingPathError(r.host));
        return INVALID_HANDLE_VALUE;
    }
    std::error_code ec;
    if (!fs::is_directory(r.host.parent_path(), ec)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    const int fd = ::open(r.host.c_str(), openFlags(r.access) | O_CREAT | O_EXCL, 0666);
    if (fd < 0) {
        const int error = errno;
        SetLastError(error == EEXIST ? ERROR_FILE_EXISTS : platform::errorFromErrno(error, ERROR_ACCESS_DENIED));
        return INVALID_HANDLE_VALUE;
    }
    struct stat st { };
    ::fstat(fd, &st);
    if (r.flags & FILE_ATTRIBUTE_READONLY)
        ::fchmod(fd, st.st_mode & ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH));
    platform::setStoredAttributes(r.host, r.flags & platform::kStoredAttributeMask & ~FILE_ATTRIBUTE_READONLY);
    const std::uint64_t openId = platform::registerOpen(st.st_dev, st.st_ino, effectiveAccess(r), r.share);
    return finish(fd, r, false, openId, ERROR_SUCCESS);
}

}  // namespace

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
    OpenRequest request {{}, desiredAccess, shareMode, creationDisposition, flagsAndAttributes};
    if (!platform::mapDevicePath(path, request.host))
        return INVALID_HANDLE_VALUE;
    // A path that ends in a separator names a folder: it never opens or creates a file.
    const std::u16string_view text(path);
    const bool namesFolder = text.back() == u'\\' || text.back() == u'/';
    // Another thread or process may create the file between the look and the exclusive create;
    // a disposition that accepts an existing file then opens the one that is there.
    for (int attempt = 0;; ++attempt) {
        platform::FileInfo info;
        if (platform::queryFileInfo(request.host, info)) {
            if (info.directory)
                return openFolder(request, info);
            if (namesFolder) {
                SetLastError(ERROR_INVALID_NAME);
                return INVALID_HANDLE_VALUE;
            }
            return openExistingFile(request, info);
        }
        if (GetLastError() != ERROR_FILE_NOT_FOUND && GetLastError() != ERROR_PATH_NOT_FOUND)
            return INVALID_HANDLE_VALUE;
        if (namesFolder && creationDisposition != OPEN_EXISTING && creationDisposition != TRUNCATE_EXISTING) {
            SetLastError(ERROR_INVALID_NAME);
            return INVALID_HANDLE_VALUE;
        }
        HANDLE file = createFile(request);
        if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS || creationDisposition == CREATE_NEW ||
            attempt == 2)
            return file;
    }
}
