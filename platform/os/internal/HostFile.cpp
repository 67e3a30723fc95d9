#include "platform/os/internal/HostFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>

namespace platform {

namespace {

constexpr std::size_t kReadPiece = std::size_t {1} << 16;

std::string failure(const char* what, const std::filesystem::path& path, int error)
{
    return std::string(what) + " " + path.string() + ": " + std::strerror(error);
}

}  // namespace

FileVersion fileVersion(const struct stat& info)
{
    const auto nanoseconds = [](const timespec& t) { return std::int64_t {t.tv_sec} * 1000000000 + t.tv_nsec; };
    return FileVersion {
            true, info.st_dev, info.st_ino, info.st_size, nanoseconds(info.st_mtim), nanoseconds(info.st_ctim)};
}

FileVersion fileVersion(const std::filesystem::path& path)
{
    struct stat st { };
    return ::lstat(path.c_str(), &st) == 0 ? fileVersion(st) : FileVersion {};
}

bool readAll(int fd, std::string& out, std::uintmax_t maxBytes)
{
    // One byte past the bound tells a file at the bound from a larger one.
    const std::uintmax_t wanted = maxBytes < std::numeric_limits<std::uintmax_t>::max() ? maxBytes + 1 : maxBytes;
    out.clear();
    while (out.size() < wanted) {
        const std::size_t room = std::max(out.capacity() - out.size(), kReadPiece);
        const auto piece = static_cast<std::size_t>(std::min<std::uintmax_t>(room, wanted - out.size()));
        const std::size_t had = out.size();
        out.resize(had + piece);
        const ssize_t n = ::read(fd, out.data() + had, piece);
        out.resize(had + static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
        if (n == 0)
            return true;
        if (n < 0 && errno != EINTR)
            return false;
    }
    errno = EFBIG;
    return false;
}

bool writeAll(int fd, std::string_view data)
{
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0) {
            errno = EIO;  // never for files; a device that takes nothing would loop for ever
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

UniqueFd openStateFile(const std::filesystem::path& path, int flags, std::string& reason, struct stat* info)
{
    // O_NONBLOCK: opening a pipe waits for its other end; O_NOCTTY: a terminal never becomes ours.
    UniqueFd fd(::open(path.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644));
    if (!fd.valid()) {
        const int error = errno;
        reason = error == ELOOP                      ? path.string() + " is a symbolic link"
                 : error == ENXIO || error == EISDIR ? path.string() + " is not a regular file"
                                                     : failure("cannot open", path, error);
        errno = error;
        return fd;
    }
    struct stat st { };
    if (::fstat(fd.get(), &st) != 0) {
        const int error = errno;
        reason = failure("cannot inspect", path, error);
        fd.close();
        errno = error;
        return fd;
    }
    if (!S_ISREG(st.st_mode)) {
        reason = path.string() + " is not a regular file";
        fd.close();
        errno = EINVAL;
        return fd;
    }
    if (info)
        *info = st;
    return fd;
}

StateFileText readStateFile(const std::filesystem::path& path, std::uintmax_t maxBytes)
{
    StateFileText result;
    UniqueFd fd = openStateFile(path, O_RDONLY, result.reason, &result.info);
    if (!fd.valid()) {
        result.status = errno == ENOENT ? StateFileText::Status::Missing : StateFileText::Status::Refused;
        return result;
    }
    result.status = StateFileText::Status::Refused;
    const auto tooLarge = [&] { return path.string() + " is larger than " + std::to_string(maxBytes) + " bytes"; };
    if (static_cast<std::uintmax_t>(result.info.st_size) > maxBytes) {
        result.reason = tooLarge();
        return result;
    }
    result.text.reserve(static_cast<std::size_t>(result.info.st_size) + 1);
    if (!readAll(fd.get(), result.text, maxBytes)) {
        // A file that grew past the bound since it was inspected is refused as well.
        result.reason = errno == EFBIG ? tooLarge() : failure("cannot read", path, errno);
        result.text.clear();
        return result;
    }
    result.status = StateFileText::Status::Read;
    return result;
}

bool replaceFileAtomically(const std::filesystem::path& path, std::string_view text, std::string& reason)
{
    std::filesystem::path temp = path;
    temp += ".tmp";
    // Under the caller's lock nobody else writes the temporary name: what is there was left by a
    // crash. unlink removes a link itself, never its target.
    ::unlink(temp.c_str());
    UniqueFd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0644));
    if (!fd.valid()) {
        reason = failure("cannot create", temp, errno);
        return false;
    }
    bool ok = writeAll(fd.get(), text) && ::fsync(fd.get()) == 0;
    ok = fd.close() && ok;
    if (!ok || ::rename(temp.c_str(), path.c_str()) != 0) {
        reason = failure(ok ? "cannot rename over" : "cannot write", ok ? path : temp, errno);
        ::unlink(temp.c_str());
        return false;
    }
    // The rename itself lives in the folder: without this a power loss may bring the old file back.
    UniqueFd folder(::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.valid() || ::fsync(folder.get()) != 0) {
        // The new text is in place and seen by every reader: the change is not undone for this.
        std::fprintf(stderr, "%s\n", failure("cannot sync the folder of", path, errno).c_str());
    }
    return true;
}

UniqueFd lockStateFile(const std::filesystem::path& path, std::string& reason)
{
    UniqueFd fd = openStateFile(path, O_RDWR | O_CREAT, reason);
    if (!fd.valid())
        return fd;
    int rc;
    while ((rc = ::flock(fd.get(), LOCK_EX)) != 0 && errno == EINTR) { }
    if (rc != 0) {
        reason = failure("cannot lock", path, errno);
        fd.close();
    }
    return fd;
}

bool appendToStateFile(const std::filesystem::path& path, std::string_view text, std::string& reason)
{
    UniqueFd fd = openStateFile(path, O_WRONLY | O_CREAT | O_APPEND, reason);
    if (!fd.valid())
        return false;
    if (!writeAll(fd.get(), text) || !fd.close()) {
        reason = failure("cannot write", path, errno);
        return false;
    }
    return true;
}

}  // namespace platform
