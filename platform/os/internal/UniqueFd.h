// A host file descriptor owned by one object and closed with it.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <utility>

namespace platform {

class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) { }
    ~UniqueFd() { reset(); }
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) { }
    UniqueFd& operator=(UniqueFd&& other) noexcept
    {
        if (this != &other)
            reset(other.release());
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    int release() { return std::exchange(fd_, -1); }
    void reset(int fd = -1)
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = fd;
    }
    // Closes now; false when close reports an error (a write that never reached the disk). close
    // is not retried after EINTR: on Linux the descriptor is gone by then.
    bool close() { return fd_ < 0 || ::close(release()) == 0; }
    // A second descriptor of the same open file (close-on-exec); invalid when this one is.
    UniqueFd duplicate() const { return UniqueFd(fd_ >= 0 ? ::fcntl(fd_, F_DUPFD_CLOEXEC, 0) : -1); }

private:
    int fd_ = -1;
};

}  // namespace platform
