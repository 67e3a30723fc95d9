#include "platform/os/internal/FileData.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <vector>

#include "platform/base/WinError.h"
#include "platform/os/internal/HostFile.h"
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
    if (written.tv_nsec < 0) {
        written.tv_nsec += 1000000000L;
        written.tv_sec -= 1;
    }
    const struct timespec times[2] = {{0, UTIME_OMIT}, written};
    return ::futimens(fd, times) == 0;
}

}  // namespace platform
