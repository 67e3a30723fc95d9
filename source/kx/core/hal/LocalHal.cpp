// LocalHal: files and folders.
#include "source/kx/core/hal/LocalHal.h"

#include <vector>

#include "platform/base/FileTime.h"
#include "platform/os/files/FileApi.h"
#include "source/kx/core/hal/LocalFindEnumerator.h"
#include "source/kx/core/hal/LocalHandles.h"
#include "zellibs/zelutils/fs/PlatformFile.h"

using localhal::toHalFile;
using localhal::toHandle;

namespace {

constexpr DWORD kOpenForRead = PF_OPEN_EXISTING | PF_READ;                         // 33
constexpr DWORD kOpenForWrite = PF_CREATE_ALWAYS | PF_WRITE;                       // 72
// Opening only an existing file makes setting times on a missing path fail rather than create it.
constexpr DWORD kOpenForTimes = PF_OPEN_EXISTING | PF_READ | PF_WRITE_ATTRIBUTES;  // 16417

// Operations on the handle -1 fail with the device's code for it, as closeFile does.
bool noFile()
{
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
}

// The device access's handle of a file just opened; a file the table has no room for is closed.
HalFileHandle halFileOf(HANDLE file)
{
    if (file == INVALID_HANDLE_VALUE)
        return HAL_NO_FILE;
    const HalFileHandle handle = toHalFile(file);
    if (handle == HAL_NO_FILE) {
        closePlatformFile(file);
        // Set after the close, which could otherwise replace this code with its own.
        SetLastError(ERROR_TOO_MANY_OPEN_FILES);
    }
    return handle;
}

}  // namespace

bool LocalHal::copyFile(const CString& source, const CString& destination, bool failIfExists)
{
    return CopyFileW(source, destination, failIfExists ? TRUE : FALSE) == TRUE;
}

bool LocalHal::moveFile(const CString& source, const CString& destination)
{
    return MoveFileW(source, destination) == TRUE;
}

bool LocalHal::moveFileEx(const CString& source, const CString& destination, DWORD)
{
    return moveFile(source, destination);
}

bool LocalHal::moveFileReplacing(const CString& source, const CString& destination)
{
    // The replace flag is what sets this apart from moveFile: a file already at the destination is
    // overwritten.
    return MoveFileExW(source, destination, MOVEFILE_REPLACE_EXISTING) == TRUE;
}

bool LocalHal::deleteFile(const CString& path)
{
    if (DeleteFileW(path) == TRUE)
        return true;
    const DWORD error = GetLastError();
    // A file that is already gone, or whose folder is, counts as deleted, so repeating a deletion
    // succeeds. The error has to be read directly after DeleteFileW, before another call changes
    // it.
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

bool LocalHal::getOpenFileSize(HalFileHandle file, std::uint64_t& size)
{
    if (file == HAL_NO_FILE)
        return noFile();
    FileStatus status;
    // A negative size is refused before the cast, which would turn it into a huge unsigned number.
    // `size` keeps its old value on failure.
    if (!getFileStatus(toHandle(file), &status) || status.size < 0)
        return false;
    size = static_cast<std::uint64_t>(status.size);
    return true;
}

bool LocalHal::getFileSize(const CString& path, std::uint64_t& size)
{
    // The directory search is never made for an empty path; its failure still has a cause.
    if (path.IsEmpty())
        SetLastError(ERROR_PATH_NOT_FOUND);
    const int64_t found = fileSizeByPath(path);
    // On failure this stores -1 as 0xFFFFFFFFFFFFFFFF, so callers must look at the result before
    // using `size`.
    size = static_cast<std::uint64_t>(found);
    return found != -1;
}

bool LocalHal::getFileTimes(const CString& path, std::uint64_t* creation, std::uint64_t* lastAccess,
                            std::uint64_t* lastWrite)
{
    // Works on the platform handle directly, so reading times takes no place in the handle table.
    // The file is closed before the status result is tested, which covers both outcomes, and the
    // outputs are written only on success.
    HANDLE file = openPlatformFile(path, kOpenForRead, nullptr, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    FileStatus status;
    const bool read = getFileStatus(file, &status);
    closePlatformFile(file);
    if (!read)
        return false;
    if (creation)
        *creation = static_cast<std::uint64_t>(unixTimeToFileTime(status.creationTime));
    if (lastAccess)
        *lastAccess = static_cast<std::uint64_t>(unixTimeToFileTime(status.lastAccessTime));
    if (lastWrite)
        *lastWrite = static_cast<std::uint64_t>(unixTimeToFileTime(status.lastWriteTime));
    return true;
}

bool LocalHal::setFileTimes(const CString& path, const std::uint64_t* creation, const std::uint64_t* lastAccess,
                            const std::uint64_t* lastWrite)
{
    const HalFileHandle file = openFileWithFlags(path, kOpenForTimes, nullptr);
    if (file == HAL_NO_FILE)
        return false;
    const bool set = setOpenFileTimes(file, creation, lastAccess, lastWrite);
    // closeFile may change the last error, so the cause of a failed set is saved before it and put
    // back afterwards.
    const DWORD error = GetLastError();
    closeFile(file);
    if (!set)
        SetLastError(error);
    return set;
}

bool LocalHal::setOpenFileTimes(HalFileHandle file, const std::uint64_t* creation, const std::uint64_t* lastAccess,
                                const std::uint64_t* lastWrite)
{
    FILETIME times[3];
    // An entry left null tells SetFileTime to leave that time as it is, so a caller can change the
    // last write time alone. The others point into `times`, which has to outlive the call.
    const FILETIME* given[3] = {nullptr, nullptr, nullptr};
    const std::uint64_t* values[3] = {creation, lastAccess, lastWrite};
    for (int i = 0; i < 3; ++i) {
        if (values[i]) {
            times[i] = platform::makeFileTime(*values[i]);
            given[i] = &times[i];
        }
    }
    return SetFileTime(toHandle(file), given[0], given[1], given[2]) == TRUE;
}

bool LocalHal::createDirectory(const CString& path)
{
    return CreateDirectoryW(path, nullptr) == TRUE;
}

bool LocalHal::removeDirectory(const CString& path)
{
    return RemoveDirectoryW(path) == TRUE;
}

HalFileHandle LocalHal::openFileWithFlags(const CString& path, DWORD flags, bool* created)
{
    // The named and unnamed opens of this class all pass through halFileOf, so a full handle table
    // is handled in one place.
    return halFileOf(openPlatformFile(path, flags, created, nullptr));
}

HalFileHandle LocalHal::openForRead(const CString& path)
{
    return openFileWithFlags(path, kOpenForRead, nullptr);
}

HalFileHandle LocalHal::openForWrite(const CString& path)
{
    return openFileWithFlags(path, kOpenForWrite, nullptr);
}

HalFileHandle LocalHal::openUnnamedForWrite(const CString& path)
{
    // The file gets its name later through nameOpenFile, which needs the handle still open: write
    // first, then name, then close.
    return halFileOf(platform::createUnnamedFile(path));
}

bool LocalHal::nameOpenFile(HalFileHandle file, const CString& path)
{
    if (file == HAL_NO_FILE)
        return noFile();
    return platform::nameUnnamedFile(toHandle(file), path) == TRUE;
}

std::int32_t LocalHal::read(HalFileHandle file, void* buffer, DWORD count)
{
    if (file == HAL_NO_FILE) {
        // Called only to set the last error; its false would convert to 0, which reads as an empty
        // transfer, so -1 is returned separately.
        noFile();
        return -1;
    }
    // A count past the signed range could not be reported back.
    if (count > 0x7FFFFFFFu)
        count = 0x7FFFFFFFu;
    return readFile(toHandle(file), buffer, count);
}

std::int32_t LocalHal::write(HalFileHandle file, const void* data, DWORD count)
{
    if (file == HAL_NO_FILE) {
        noFile();
        return -1;
    }
    // The same limit as in read: of a 3 GB request at most 2147483647 bytes are written by one
    // call, and the caller has to continue from the returned count.
    if (count > 0x7FFFFFFFu)
        count = 0x7FFFFFFFu;
    return writeFile(toHandle(file), data, count);
}

bool LocalHal::closeFile(HalFileHandle file)
{
    if (file == HAL_NO_FILE)
        return noFile();
    return closePlatformFile(toHandle(file));
}

bool LocalHal::seek(HalFileHandle file, int origin, DWORD distanceLow, LONG distanceHigh, std::uint64_t* newPosition)
{
    if (file == HAL_NO_FILE)
        return noFile();
    // The two halves form one signed 64-bit distance. To go back 16 bytes, high is -1 and low is
    // 0xFFFFFFF0, which together make -16.
    const auto distance = static_cast<int64_t>(
            (static_cast<std::uint64_t>(static_cast<std::uint32_t>(distanceHigh)) << 32) | distanceLow);
    const int64_t position = seekFile(toHandle(file), origin, distance);
    // On failure `newPosition` is left untouched; it may also be null when the caller has no use
    // for it.
    if (position < 0)
        return false;
    if (newPosition)
        *newPosition = static_cast<std::uint64_t>(position);
    return true;
}

bool LocalHal::setFileForEveryone(const CString&, bool)
{
    return true;
}

bool LocalHal::findFirst(const CString& folder, std::shared_ptr<HalFindEnumerator>& enumerator)
{
    enumerator.reset();
    auto listing = std::make_shared<LocalFindEnumerator>(folder);
    // The listing is handed over already standing on its first entry, so callers read that entry
    // before calling next(). A folder with nothing to list and one that cannot be listed both give
    // false and a null enumerator.
    if (!listing->next())
        return false;
    enumerator = std::move(listing);
    return true;
}

bool LocalHal::exists(const CString& path, bool* isFolder)
{
    const DWORD attributes = GetFileAttributesW(path);
    if (isFolder)
        *isFolder = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    return attributes != INVALID_FILE_ATTRIBUTES;
}
