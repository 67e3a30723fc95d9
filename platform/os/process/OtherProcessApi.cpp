/*
 * Wraps a process file descriptor in a waitable object and puts it in the handle table. A wait
 * polls the descriptor and consumes nothing, so once the process has ended, later waits succeed at
 * once.
 */
#include "platform/os/process/OtherProcessApi.h"

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "platform/os/internal/HandleTable.h"
#include "platform/os/internal/PosixError.h"
#include "platform/os/internal/UniqueFd.h"
#include "platform/os/internal/WaitableObject.h"

namespace {

// Another process, seen through a process file descriptor, which becomes readable when it ends.
class OtherProcess : public platform::WaitableObject {
public:
    explicit OtherProcess(platform::UniqueFd fd) : fd_(std::move(fd)) { }

    DWORD waitFor(DWORD milliseconds) override
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        for (;;) {
            int timeout = -1;
            if (milliseconds != INFINITE) {
                // The time left is worked out anew each round, so a signal does not restart the
                // wait: interrupted after 300 of 1000 ms, the next poll gets about 700. Past the
                // deadline the timeout is 0, and one last poll still notices a process that has
                // ended.
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        deadline - std::chrono::steady_clock::now());
                timeout = left.count() > 0 ? static_cast<int>(left.count()) : 0;
            }
            pollfd entry {fd_.get(), POLLIN, 0};
            const int ready = ::poll(&entry, 1, timeout);
            if (ready > 0)
                return WAIT_OBJECT_0;
            if (ready == 0)
                return WAIT_TIMEOUT;
            if (errno != EINTR)
                return WAIT_FAILED;
        }
    }

private:
    platform::UniqueFd fd_;
};

}  // namespace

HANDLE OpenProcess(DWORD, BOOL, DWORD processId)
{
    // A larger id would turn negative as a pid_t.
    if (processId == 0 || processId > 0x7FFFFFFF) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const long fd = ::syscall(SYS_pidfd_open, static_cast<pid_t>(processId), 0u);
    if (fd < 0) {
        SetLastError(errno == ESRCH || errno == EINVAL ? ERROR_INVALID_PARAMETER
                                                       : platform::errorFromErrno(errno, ERROR_ACCESS_DENIED));
        return nullptr;
    }
    // Owned from here on, so the descriptor is not left open when no handle can be made.
    platform::UniqueFd owned(static_cast<int>(fd));
    HANDLE handle = platform::insertHandle(std::make_shared<OtherProcess>(std::move(owned)));
    if (handle)
        SetLastError(ERROR_SUCCESS);
    return handle;
}
