#include "platform/os/internal/RegistryStore.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/base/WinError.h"
#include "platform/os/internal/RegistryFormat.h"

namespace platform {

namespace {

// Closes a descriptor when it goes out of scope.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) { }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int get() const { return fd_; }
    int release()
    {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

std::int64_t nanoseconds(const timespec& t)
{
    return std::int64_t {t.tv_sec} * 1000000000 + t.tv_nsec;
}

bool writeAll(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Writes a whole file under a temporary name, syncs it and renames it into place.
bool replaceFile(const std::filesystem::path& path, const std::filesystem::path& temp, const std::string& text,
                 std::string& error)
{
    FileDescriptor fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644));
    if (fd.get() < 0) {
        error = "cannot create " + temp.string() + ": " + std::strerror(errno);
        return false;
    }
    bool ok = writeAll(fd.get(), text) && ::fsync(fd.get()) == 0;
    ok = ::close(fd.release()) == 0 && ok;
    if (!ok || ::rename(temp.c_str(), path.c_str()) != 0) {
        error = "cannot write " + path.string() + ": " + std::strerror(errno);
        ::unlink(temp.c_str());
        return false;
    }
    FileDescriptor folder(::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() >= 0)
        ::fsync(folder.get());
    return true;
}

}  // namespace

RegistryStore::RegistryStore(std::filesystem::path folder)
    : folder_(std::move(folder)), storePath_(folder_ / "registry.reg"), lockPath_(folder_ / "registry.lock")
{
}

void RegistryStore::report(const std::string& text) const
{
    std::fprintf(stderr, "registry %s: %s\n", storePath_.c_str(), text.c_str());
}

std::uint64_t RegistryStore::readGeneration(int lockFd) const
{
    std::uint64_t generation = 0;
    if (lockFd >= 0 && ::pread(lockFd, &generation, sizeof generation, 0) != sizeof generation)
        generation = 0;
    return generation;
}

bool RegistryStore::statStore(Version& version) const
{
    struct stat st { };
    if (::lstat(storePath_.c_str(), &st) != 0)
        return false;
    version.exists = true;
    version.device = st.st_dev;
    version.inode = st.st_ino;
    version.size = st.st_size;
    version.mtimeNs = nanoseconds(st.st_mtim);
    version.ctimeNs = nanoseconds(st.st_ctim);
    return true;
}

void RegistryStore::refresh(int lockFd)
{
    Version now;
    now.generation = readGeneration(lockFd);
    statStore(now);
    if (!loaded_ || !(now == version_))
        load(lockFd);
}

void RegistryStore::load(int lockFd)
{
    for (RegistryNode& root : roots_)
        root.clear();
    loaded_ = true;
    usable_ = true;
    refusedText_.clear();
    version_ = Version {};
    version_.generation = readGeneration(lockFd);

    FileDescriptor fd(::open(storePath_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (fd.get() < 0) {
        if (errno != ENOENT) {
            report(std::string("cannot be read: ") + std::strerror(errno));
            usable_ = false;
            statStore(version_);
        }
        return;
    }
    struct stat st { };
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<std::uintmax_t>(st.st_size) > kMaxFileBytes) {
        report("not a regular file of at most 256 MiB; the registry reads as empty and refuses changes");
        usable_ = false;
        statStore(version_);
        return;
    }
    version_.exists = true;
    version_.device = st.st_dev;
    version_.inode = st.st_ino;
    version_.size = st.st_size;
    version_.mtimeNs = nanoseconds(st.st_mtim);
    version_.ctimeNs = nanoseconds(st.st_ctim);

    std::string text(static_cast<size_t>(st.st_size), '\0');
    size_t got = 0;
    while (got < text.size()) {
        const ssize_t n = ::read(fd.get(), text.data() + got, text.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            report(std::string("read failed: ") + std::strerror(errno) + "; the registry refuses changes");
            usable_ = false;
            break;
        }
        if (n == 0)
            break;
        got += static_cast<size_t>(n);
    }
    text.resize(got);

    RegistryTextProblems problems;
    readRegistryText(text, roots_, problems);
    for (const std::string& reason : problems.reasons)
        report(reason);
    if (problems.count > problems.reasons.size())
        report(std::to_string(problems.count - problems.reasons.size()) + " more lines refused");
    if (problems.count != 0)
        refusedText_ = std::move(text);
}

bool RegistryStore::save(int lockFd)
{
    std::string error;
    if (!refusedText_.empty()) {
        // Keep the file with the lines that the tree lost before it is replaced.
        const std::filesystem::path bad = folder_ / "registry.reg.bad";
        if (!replaceFile(bad, folder_ / "registry.reg.bad.tmp", refusedText_, error))
            report(error);
        refusedText_.clear();
    }
    if (!replaceFile(storePath_, folder_ / "registry.reg.tmp", writeRegistryText(roots_), error)) {
        report(error);
        return false;
    }
    const std::uint64_t generation = readGeneration(lockFd) + 1;
    if (::pwrite(lockFd, &generation, sizeof generation, 0) != sizeof generation)
        report("cannot count the generation in " + lockPath_.string());
    Version now;
    now.generation = readGeneration(lockFd);
    statStore(now);
    version_ = now;
    return true;
}

LONG RegistryStore::read(const std::function<LONG(const RegistryRoots&)>& query)
{
    std::lock_guard<std::mutex> lock(mutex_);
    FileDescriptor lockFd(::open(lockPath_.c_str(), O_RDONLY | O_CLOEXEC));
    refresh(lockFd.get());
    return query(roots_);
}

LONG RegistryStore::write(const std::function<LONG(RegistryRoots&, bool& changed)>& change)
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);
    FileDescriptor lockFd(::open(lockPath_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644));
    if (lockFd.get() < 0) {
        report("cannot open " + lockPath_.string() + ": " + std::strerror(errno));
        return ERROR_CANTWRITE;
    }
    int rc;
    while ((rc = ::flock(lockFd.get(), LOCK_EX)) != 0 && errno == EINTR) { }
    if (rc != 0) {
        report("cannot lock " + lockPath_.string() + ": " + std::strerror(errno));
        return ERROR_CANTWRITE;
    }
    refresh(lockFd.get());
    if (!usable_)
        return ERROR_BADDB;
    bool changed = false;
    const LONG result = change(roots_, changed);
    if (!changed)
        return result;
    if (result != ERROR_SUCCESS || !save(lockFd.get())) {
        loaded_ = false;  // the tree holds a change the file does not: read the file again
        return result != ERROR_SUCCESS ? result : ERROR_CANTWRITE;
    }
    return ERROR_SUCCESS;
}

}  // namespace platform
