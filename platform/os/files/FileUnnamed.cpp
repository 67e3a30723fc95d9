// Files written without a name and named once whole: O_TMPFILE in the folder, then a link.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/base/PathSeparators.h"
#include "platform/os/files/FileApi.h"
#include "platform/os/internal/AttributeStore.h"
#include "platform/os/internal/CheckBatch.h"
#include "platform/os/internal/FileObject.h"
#include "platform/os/internal/OpenFiles.h"
#include "platform/os/internal/PathWalk.h"
#include "platform/os/internal/PosixError.h"
#include "platform/os/internal/UnnamedFile.h"

namespace {

constexpr DWORD kUnnamedAccess = GENERIC_READ | GENERIC_WRITE;

// Walks `path`, which must name a file in an existing folder: false with the error set otherwise.
bool resolveFileName(LPCWSTR path, platform::ResolvedPath& resolved)
{
    if (!resolved.resolve(path))
        return false;
    const std::u16string_view text(path);
    if (text.empty() || platform::isPathSeparator(text.back()) || resolved.namesTopFolder()) {
        SetLastError(ERROR_INVALID_NAME);
        return false;
    }
    // The file goes into the folder of the entry the path names (a link there is not followed).
    if (!resolved.named().folder.valid()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    return true;
}

// The name is given through the descriptor's path in /proc: without it no file could be named.
bool canNameDescriptors()
{
    static const bool can = ::access("/proc/self/fd", X_OK) == 0;
    return can;
}

}  // namespace

namespace platform {

int openUnnamedIn(int folder)
{
    if (!canNameDescriptors()) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return -1;
    }
    const int fd = ::openat(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (fd < 0) {
        const int error = errno;
        // Older kernels answer EISDIR, file systems without the feature EOPNOTSUPP.
        const bool unsupported = error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
        SetLastError(unsupported ? ERROR_NOT_SUPPORTED : errorFromErrno(error, ERROR_ACCESS_DENIED));
    }
    return fd;
}

// The link is made through the descriptor, never through a name of the file; an entry that
// stands at the name (a file, a link) makes it fail, and nothing is replaced.
bool linkUnnamedAs(int fd, int folder, const std::string& name)
{
    return ::linkat(AT_FDCWD, descriptorPath(fd).c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

// The folder the file goes into is found by a walk that trusts the folder index as last brought up
// to date, without a read of the host's notifications of its own: nothing can see the file until
// nameUnnamedFile walks its path afresh and links it into the folder the path leads to then. Only
// where that walk does not end in a folder that takes the file (one made or replaced since the
// notifications were last read, or a refusal) is the path walked afresh, with their read.
HANDLE createUnnamedFile(LPCWSTR path)
{
    std::optional<ResolvedPath> resolved;
    UniqueFd fd;
    for (const auto notifications : {CheckBatch::Notifications::AsLastRead, CheckBatch::Notifications::Read}) {
        const CheckBatch batch(notifications);
        resolved.emplace();
        if (resolveFileName(path, *resolved))
            fd.reset(openUnnamedIn(resolved->named().folder.get()));
        if (fd.valid())
            break;
    }
    if (!fd.valid())
        return INVALID_HANDLE_VALUE;
    // A new file: no open of another handle can be on it.
    const std::uint64_t openId = registerNewFileOpen(fd.get(), kUnnamedAccess, FILE_SHARE_READ);
    auto object = std::make_shared<FileObject>(fd.release(), resolved->hostPath(), kUnnamedAccess, false, openId, 0, 0);
    object->markUnnamed();
    HANDLE handle = insertHandle(std::move(object));
    if (!handle)
        return INVALID_HANDLE_VALUE;
    SetLastError(ERROR_SUCCESS);
    return handle;
}

BOOL nameUnnamedFile(HANDLE handle, LPCWSTR path)
{
    std::shared_ptr<FileObject> file = lookupHandle<FileObject>(handle);
    if (!file)
        return FALSE;
    // The handle's own record says whether its file still lacks a name: claimed here, so that two
    // calls never both name it, and given back when no name was given.
    if (file->isDirectory() || !file->canWrite() || !file->claimNaming()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const auto unclaim = [&file](DWORD error) {
        file->markUnnamed();
        SetLastError(error);
        return FALSE;
    };
    const CheckBatch batch;
    ResolvedPath resolved;
    if (!resolveFileName(path, resolved))
        return unclaim(GetLastError());
    if (resolved.named().exists())
        return unclaim(ERROR_ALREADY_EXISTS);
    // An entry that appeared at the name since the walk makes it fail.
    if (!linkUnnamedAs(file->fd(), resolved.named().folder.get(), resolved.named().name)) {
        const int error = errno;
        return unclaim(error == EXDEV ? ERROR_NOT_SAME_DEVICE : errorFromErrno(error, ERROR_ACCESS_DENIED));
    }
    // A name made new holds no attributes of a file that stood there before.
    setStoredAttributes(resolved.hostPath(), 0);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

}  // namespace platform
