/*
 * Works on open descriptors for the file calls: copying content in blocks, setting the write time,
 * recognising an ELF program by its first bytes and granting the owner's execute bit. The
 * functions share no state and leave the descriptors they are given open. Only the copy sets the
 * last error; the others report failure by their result alone.
 */
#include "platform/os/internal/FileData.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/base/WinError.h"
#include "platform/os/internal/HostFile.h"
#include "platform/os/internal/PathWalk.h"
#include "platform/os/internal/PosixError.h"
#include "platform/os/system/SystemApi.h"

namespace platform {

bool copyFileContent(int from, int to)
{
    std::vector<char> buffer(1 << 16);
    for (;;) {
        const ssize_t got = ::read(from, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            SetLastError(errorFromErrno(errno, ERROR_READ_FAULT));
            return false;
        }
        if (got == 0)
            return true;
        // A failure here leaves the blocks already written in the target; removing them is up to
        // the caller.
        if (!writeAll(to, std::string_view(buffer.data(), static_cast<size_t>(got)))) {
            SetLastError(errorFromErrno(errno, ERROR_WRITE_FAULT));
            return false;
        }
    }
}

bool setLastWriteTime(int fd, ULONGLONG fileTime)
{
    const LONGLONG ns = unixNanosecondsFromFileTime(fileTime);
    struct timespec written {
        static_cast<time_t>(ns / 1000000000LL), static_cast<long>(ns % 1000000000LL)
    };
    // Division truncates towards zero, so a time before 1970 leaves a negative remainder, which
    // futimens refuses. For -1 ns, 0 s and -1 ns become -1 s and 999999999 ns.
    if (written.tv_nsec < 0) {
        written.tv_nsec += 1000000000L;
        written.tv_sec -= 1;
    }
    const struct timespec times[2] = {{0, UTIME_OMIT}, written};
    return ::futimens(fd, times) == 0;
}

bool isHostProgram(int fd)
{
    char magic[4] = {};
    ssize_t got = ::pread(fd, magic, sizeof magic, 0);
    if (got < 0 && errno == EBADF) {
        // Open for writing only: the file is read through a descriptor of its own.
        const UniqueFd reader(::open(descriptorPath(fd).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
        got = reader.valid() ? ::pread(reader.get(), magic, sizeof magic, 0) : -1;
    }
    // A file shorter than four bytes fails the length test. The literal is split because E is a
    // hex digit and would otherwise join the \x7f escape.
    return got == 4 && std::memcmp(magic, "\x7f" "ELF", 4) == 0;
}

bool allowStarting(int fd)
{
    struct stat info { };
    if (::fstat(fd, &info) != 0)
        return false;
    // The mask drops the file type bits from st_mode and keeps the other permissions; fchmod is
    // skipped when the bit is already set.
    return (info.st_mode & S_IXUSR) != 0 || ::fchmod(fd, (info.st_mode & 07777) | S_IXUSR) == 0;
}

}  // namespace platform
