// Folders, deleting, the temporary folder and free space.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>

#include "platform/os/device/DeviceProfile.h"
#include "platform/os/device/DeviceRoot.h"
#include "platform/os/files/FileApi.h"
#include "platform/os/internal/AttributeStore.h"
#include "platform/os/internal/CheckBatch.h"
#include "platform/os/internal/DiskQuota.h"
#include "platform/os/internal/FileInfo.h"
#include "platform/os/internal/OpenFiles.h"
#include "platform/os/internal/OsText.h"
#include "platform/os/internal/PathWalk.h"
#include "platform/os/internal/PosixError.h"

namespace {

// Removes the entry `name` of a folder (a file or a link), and what the device kept of its
// attributes.
BOOL unlinkEntry(const platform::WalkEntry& entry, const platform::ResolvedPath& path)
{
    if (::unlinkat(entry.folder.get(), entry.name.c_str(), 0) != 0) {
        SetLastError(platform::errorFromErrno(errno, ERROR_ACCESS_DENIED));
        return FALSE;
    }
    platform::forgetStoredAttributes(path.hostPath());
    return TRUE;
}

}  // namespace

BOOL CreateDirectoryW(LPCWSTR path, LPSECURITY_ATTRIBUTES)
{
    platform::ResolvedPath resolved;
    if (!resolved.resolve(path))
        return FALSE;
    const platform::WalkEntry& entry = resolved.named();
    if (entry.exists()) {
        SetLastError(ERROR_ALREADY_EXISTS);
        return FALSE;
    }
    if (!entry.folder.valid()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    // mkdirat never follows a link put there since: it fails as an existing entry.
    if (::mkdirat(entry.folder.get(), entry.name.c_str(), 0777) != 0) {
        const int error = errno;
        SetLastError(error == EEXIST ? ERROR_ALREADY_EXISTS : platform::errorFromErrno(error, ERROR_ACCESS_DENIED));
        return FALSE;
    }
    platform::noteFolderMade(entry);
    platform::forgetStoredAttributes(resolved.hostPath());
    return TRUE;
}

BOOL RemoveDirectoryW(LPCWSTR path)
{
    platform::ResolvedPath resolved;
    platform::FileInfo info;
    if (!platform::queryDevicePath(path, resolved, info))
        return FALSE;
    if (!info.directory) {
        SetLastError(ERROR_DIRECTORY);
        return FALSE;
    }
    // The root itself and the "\Host" folder cannot be removed or moved.
    if (resolved.namesTopFolder()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (platform::openFilesForbid(info.device, info.inode, platform::kDeleteAccess)) {
        SetLastError(ERROR_SHARING_VIOLATION);
        return FALSE;
    }
    // A link to a folder goes, not the folder it points to.
    const platform::WalkEntry& entry = resolved.named();
    const bool link = resolved.followedLink();
    if (::unlinkat(entry.folder.get(), entry.name.c_str(), link ? 0 : AT_REMOVEDIR) != 0) {
        const int error = errno;
        SetLastError(error == ENOTDIR  ? ERROR_DIRECTORY
                     : error == EEXIST ? ERROR_DIR_NOT_EMPTY
                                       : platform::errorFromErrno(error, ERROR_ACCESS_DENIED));
        return FALSE;
    }
    platform::forgetStoredAttributes(resolved.hostPath());
    return TRUE;
}

// A link made on the host goes by itself: what it points to (a read-only file, an open file, or
// nothing at all) is neither looked at nor changed. A link to a folder is a folder's business.
BOOL DeleteFileW(LPCWSTR path)
{
    // Nothing changes the device before the entry goes: the walk and the store's reads share
    // their checks, and the store read before still holds after.
    const platform::CheckBatch batch;
    platform::ResolvedPath resolved;
    if (!resolved.resolve(path, platform::ResolvedPath::LastStep::Look))
        return FALSE;
    if (resolved.followedLink()) {
        if (resolved.target().isDirectory()) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        return unlinkEntry(resolved.named(), resolved);
    }
    platform::FileInfo info;
    if (!platform::queryWalkedInfo(resolved, info))
        return FALSE;
    if (info.directory || (info.attributes & FILE_ATTRIBUTE_READONLY)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (platform::openFilesForbid(info.device, info.inode, platform::kDeleteAccess)) {
        SetLastError(ERROR_SHARING_VIOLATION);
        return FALSE;
    }
    return unlinkEntry(resolved.target(), resolved);
}

DWORD GetTempPathW(DWORD bufferUnits, LPWSTR buffer)
{
    static constexpr char16_t kTemp[] = u"\\Temp\\";
    constexpr DWORD kLength = sizeof kTemp / sizeof kTemp[0] - 1;
    platform::ResolvedPath temp;
    if (temp.resolve(kTemp) && !temp.target().exists() && temp.target().folder.valid())
        ::mkdirat(temp.target().folder.get(), temp.target().name.c_str(), 0777);
    if (!buffer || bufferUnits < kLength + 1)
        return kLength + 1;
    std::copy(kTemp, kTemp + kLength + 1, buffer);
    return kLength;
}

BOOL GetDiskFreeSpaceExW(LPCWSTR path, PULARGE_INTEGER freeBytesAvailable, PULARGE_INTEGER totalBytes,
                         PULARGE_INTEGER totalFreeBytes)
{
    platform::ResolvedPath resolved;
    if (!resolved.resolve(path ? path : u"\\"))
        return FALSE;
    if (!resolved.target().exists()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    ULONGLONG freeValue = 0;
    ULONGLONG totalValue = 0;
    ULONGLONG availableValue = 0;
    std::u16string devicePath;
    if (platform::hostToDevicePath(resolved.hostPath(), devicePath) &&
        platform::diskSpaceOfFolder(devicePath, freeValue, totalValue)) {
        availableValue = freeValue;
    } else {
        struct statvfs st { };
        if (::fstatvfs(resolved.target().self.get(), &st) != 0) {
            SetLastError(platform::errorFromErrno(errno, ERROR_ACCESS_DENIED));
            return FALSE;
        }
        availableValue = static_cast<ULONGLONG>(st.f_bavail) * st.f_frsize;
        freeValue = static_cast<ULONGLONG>(st.f_bfree) * st.f_frsize;
        totalValue = static_cast<ULONGLONG>(st.f_blocks) * st.f_frsize;
    }
    if (freeBytesAvailable)
        freeBytesAvailable->QuadPart = availableValue;
    if (totalBytes)
        totalBytes->QuadPart = totalValue;
    if (totalFreeBytes)
        totalFreeBytes->QuadPart = freeValue;
    return TRUE;
}
