// CopyFileW.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/os/files/FileApi.h"
#include "platform/os/internal/AttributeStore.h"
#include "platform/os/internal/FileData.h"
#include "platform/os/internal/FileInfo.h"
#include "platform/os/internal/OpenFiles.h"
#include "platform/os/internal/PathWalk.h"
#include "platform/os/internal/PosixError.h"
#include "platform/os/internal/UnnamedFile.h"

namespace {

// The name a copy has beside its target between being whole and taking the target's place: the
// next copy onto that target takes a leftover of a killed copy over.
constexpr char kCopySuffix[] = ".copying";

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

// The new file while it is written: without a name in the target's folder, or, where the host
// cannot make such a file, under the temporary name (a leftover of that name is replaced).
class CopyFile {
public:
    CopyFile(int folder, std::string name) : folder_(folder), name_(std::move(name)), temporary_(name_ + kCopySuffix)
    {
    }
    ~CopyFile()
    {
        if (named_)
            ::unlinkat(folder_, temporary_.c_str(), 0);
    }
    CopyFile(const CopyFile&) = delete;
    CopyFile& operator=(const CopyFile&) = delete;

    // False with the device's error.
    bool open()
    {
        fd_.reset(platform::openUnnamedIn(folder_));
        if (fd_.valid() || GetLastError() != ERROR_NOT_SUPPORTED)
            return fd_.valid();
        ::unlinkat(folder_, temporary_.c_str(), 0);
        fd_.reset(::openat(folder_, temporary_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!fd_.valid()) {
            SetLastError(platform::errorFromErrno(errno, ERROR_ACCESS_DENIED));
            return false;
        }
        named_ = true;
        return true;
    }
    int fd() const { return fd_.get(); }

    // Gives the whole file the target's name: in one step that fails where an entry stands
    // (ERROR_FILE_EXISTS) when `replace` is false, else in one step that replaces what stands.
    bool place(bool replace)
    {
        if (!named_ && platform::linkUnnamedAs(fd_.get(), folder_, name_))
            return true;
        if (!named_ && (errno != EEXIST || !replace))
            return failed();
        if (!named_) {
            // The file goes in under its temporary name and takes the target's place from there.
            ::unlinkat(folder_, temporary_.c_str(), 0);
            if (!platform::linkUnnamedAs(fd_.get(), folder_, temporary_))
                return failed();
            named_ = true;
        }
        const bool placed = replace ? ::renameat(folder_, temporary_.c_str(), folder_, name_.c_str()) == 0
                                    : ::linkat(folder_, temporary_.c_str(), folder_, name_.c_str(), 0) == 0;
        if (!placed)
            return failed();
        named_ = !replace;  // a link leaves the temporary name to remove
        return true;
    }

private:
    static bool failed()
    {
        const int error = errno;
        SetLastError(error == EEXIST ? ERROR_FILE_EXISTS : platform::errorFromErrno(error, ERROR_ACCESS_DENIED));
        return false;
    }

    int folder_;
    std::string name_;
    std::string temporary_;
    platform::UniqueFd fd_;
    bool named_ = false;  // the file stands under its temporary name
};

}  // namespace

// Both files are reached through the folders their paths resolved to, and neither is opened
// through a link put in its place afterwards (that fails with ERROR_ACCESS_DENIED). The copy is
// written beside the target and takes its place only when whole, with the source's time and
// permissions: a copy that fails or is killed leaves the target as it was.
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
    struct stat st { };
    if (!in.valid() || ::fstat(in.get(), &st) != 0) {
        SetLastError(platform::errorFromErrno(errno, ERROR_ACCESS_DENIED));
        return FALSE;
    }
    CopyFile out(to.target().folder.get(), to.target().name);
    if (!out.open())
        return FALSE;
    if (!platform::copyFileContent(in.get(), out.fd()))
        return FALSE;
    // The copy keeps the source's last-write time, its permissions (read-only and, for a program,
    // the execute bits) and attributes; a program can be started in any case.
    platform::setLastWriteTime(out.fd(), source.lastWriteTime);
    ::fchmod(out.fd(), st.st_mode & 0777);
    if (platform::isHostProgram(out.fd()))
        platform::allowStarting(out.fd());
    if (!out.place(!failIfExists))
        return FALSE;
    platform::setStoredAttributes(to.hostPath(), platform::storedAttributes(from.hostPath()));
    return TRUE;
}
