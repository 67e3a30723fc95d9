// CopyFileW.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/os/device/DeviceRoot.h"
#include "platform/os/files/FileApi.h"
#include "platform/os/internal/AttributeStore.h"
#include "platform/os/internal/FileInfo.h"
#include "platform/os/internal/OpenFiles.h"
#include "platform/os/internal/PosixError.h"
#include "platform/os/system/SystemApi.h"

namespace fs = std::filesystem;

namespace {

// RAII for a descriptor.
struct Descriptor {
    int fd = -1;
    explicit Descriptor(int value) : fd(value) { }
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
};

bool copyContent(int from, int to)
{
    std::vector<char> buffer(1 << 16);
    for (;;) {
        const ssize_t got = ::read(from, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            SetLastError(platform::errorFromErrno(errno, ERROR_READ_FAULT));
            return false;
        }
        if (got == 0)
            return true;
        ssize_t done = 0;
        while (done < got) {
            const ssize_t put = ::write(to, buffer.data() + done, static_cast<size_t>(got - done));
            if (put < 0 && errno == EINTR)
                continue;
            if (put < 0) {
                SetLastError(platform::errorFromErrno(errno, ERROR_WRITE_FAULT));
                return false;
            }
            done += put;
        }
    }
}

// Checks the target of a copy; false with the error set when it may not be written.
bool targetWritable(const fs::path& to, bool failIfExists, const platform::FileInfo& source)
{
    platform::FileInfo info;
    if (!platform::queryFileInfo(to, info)) {
        if (GetLastError() == ERROR_PATH_NOT_FOUND)
            return false;
        return true;  // a new file
    }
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

BOOL CopyFileW(LPCWSTR existing, LPCWSTR target, BOOL failIfExists)
{
    fs::path from;
    fs::path to;
    if (!platform::mapDevicePath(existing, from) || !platform::mapDevicePath(target, to))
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
    Descriptor in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.fd < 0) {
        SetLastError(platform::errorFromErrno(errno, ERROR_ACCESS_DENIED));
        return FALSE;
    }
    const int createFlags = failIfExists ? O_CREAT | O_EXCL : O_CREAT | O_TRUNC;
    bool created = false;
    Descriptor out(-1);
    {
        struct stat st { };
        created = ::stat(to.c_str(), &st) != 0;
        out.fd = ::open(to.c_str(), O_WRONLY | O_CLOEXEC | createFlags, 0666);
    }
    if (out.fd < 0) {
        const int error = errno;
        SetLastError(error == EEXIST ? ERROR_FILE_EXISTS : platform::errorFromErrno(error, ERROR_ACCESS_DENIED));
        return FALSE;
    }
    if (!copyContent(in.fd, out.fd)) {
        const DWORD error = GetLastError();
        if (created)
            ::unlink(to.c_str());
        SetLastError(error);
        return FALSE;
    }
    // The copy keeps the source's last-write time and attributes.
    const LONGLONG ns = platform::unixNanosecondsFromFileTime(source.lastWriteTime);
    const struct timespec times[2] = {{0, UTIME_OMIT},
                                      {static_cast<time_t>(ns / 1000000000LL), static_cast<long>(ns % 1000000000LL)}};
    ::futimens(out.fd, times);
    if (source.attributes & FILE_ATTRIBUTE_READONLY) {
        struct stat st { };
        if (::fstat(out.fd, &st) == 0)
            ::fchmod(out.fd, st.st_mode & ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH));
    }
    platform::setStoredAttributes(to, platform::storedAttributes(from));
    return TRUE;
}
