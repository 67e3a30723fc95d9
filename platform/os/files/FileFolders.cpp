// Folders, deleting and moving, the temporary folder and free space.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

#include "platform/os/device/DeviceRoot.h"
#include "platform/os/files/FileApi.h"
#include "platform/os/internal/AttributeStore.h"
#include "platform/os/internal/DevicePathInternal.h"
#include "platform/os/internal/DeviceProfile.h"
#include "platform/os/internal/FileInfo.h"
#include "platform/os/internal/OpenFiles.h"
#include "platform/os/internal/OsText.h"
#include "platform/os/internal/PosixError.h"

namespace fs = std::filesystem;

namespace {

// The root itself and the "\Host" folder cannot be removed or moved.
bool isTopFolder(const fs::path& host)
{
    const fs::path normal = host.lexically_normal();
    return normal == platform::deviceRoot() || normal == platform::hostProgramFolder();
}

bool copyAcrossFileSystems(const fs::path& from, const fs::path& to)
{
    std::error_code ec;
    if (!fs::copy_file(from, to, fs::copy_options::none, ec)) {
        SetLastError(platform::errorFromErrno(ec.value(), ERROR_ACCESS_DENIED));
        fs::remove(to, ec);
        return false;
    }
    fs::last_write_time(to, fs::last_write_time(from, ec), ec);
    if (::unlink(from.c_str()) != 0) {
        SetLastError(platform::errorFromErrno(errno, ERROR_ACCESS_DENIED));
        fs::remove(to, ec);
        return false;
    }
    return true;
}

}  // namespace

BOOL CreateDirectoryW(LPCWSTR path, LPSECURITY_ATTRIBUTES)
{
    fs::path host;
    if (!platform::mapDevicePath(path, host))
        return FALSE;
    std::error_code ec;
    if (fs::exists(fs::symlink_status(host, ec))) {
        SetLastError(ERROR_ALREADY_EXISTS);
        return FALSE;
    }
    if (!fs::is_directory(host.parent_path(), ec)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    if (::mkdir(host.c_str(), 0777) != 0) {
        SetLastError(platform::errorFromErrno(errno, ERROR_ACCESS_DENIED));
        return FALSE;
    }
    platform::forgetStoredAttributes(host);
    return TRUE;
}

BOOL RemoveDirectoryW(LPCWSTR path)
{
    fs::path host;
    platform::FileInfo info;
    if (!platform::queryDevicePath(path, host, info))
        return FALSE;
    if (!info.directory) {
        SetLastError(ERROR_DIRECTORY);
        return FALSE;
    }
    if (isTopFolder(host)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (platform::openFilesForbid(info.device, info.inode, platform::kDeleteAccess)) {
        SetLastError(ERROR_SHARING_VIOLATION);
        return FALSE;
    }
    // A link to a folder goes, not the folder it points to.
    const bool link = (info.attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    if ((link ? ::unlink(host.c_str()) : ::rmdir(host.c_str())) != 0) {
        const int error = errno;
        SetLastError(error == ENOTDIR  ? ERROR_DIRECTORY
                     : error == EEXIST ? ERROR_DIR_NOT_EMPTY
                                       : platform::errorFromErrno(error, ERROR_ACCESS_DENIED));
        return FALSE;
    }
    platform::forgetStoredAttributes(host);
    return TRUE;
}

namespace {

// Removes a file or a link and what the device kept of its attributes.
BOOL unlinkEntry(const fs::path& host)
{
    if (::unlink(host.c_str()) != 0) {
        SetLastError(platform::errorFromErrno(errno, ERROR_ACCESS_DENIED));
        return FALSE;
    }
    platform::forgetStoredAttributes(host);
    return TRUE;
}

// A link made on the host goes by itself: what it points to (a read-only file, an open file, or
// nothing at all) is neither looked at nor changed. A link to a folder is a folder's business.
BOOL deleteLink(const fs::path& host)
{
    std::error_code ec;
    if (fs::is_directory(fs::status(host, ec))) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return unlinkEntry(host);
}

}  // namespace

BOOL DeleteFileW(LPCWSTR path)
{
    fs::path host;
    if (!platform::mapDevicePath(path, host))
        return FALSE;
    std::error_code ec;
    if (fs::is_symlink(fs::symlink_status(host, ec)))
        return deleteLink(host);
    platform::FileInfo info;
    if (!platform::queryFileInfo(host, info))
        return FALSE;
    if (info.directory || (info.attributes & FILE_ATTRIBUTE_READONLY)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (platform::openFilesForbid(info.device, info.inode, platform::kDeleteAccess)) {
        SetLastError(ERROR_SHARING_VIOLATION);
        return FALSE;
    }
    return unlinkEntry(host);
}

namespace {

// A target that appears between the check above and the rename is kept: the move fails with
// "already exists" instead of replacing it. File systems without the no-replace rename fall back
// to a plain one.
int renameKeepingTarget(const fs::path& from, const fs::path& to, bool caseOnly)
{
    if (!caseOnly) {
        if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
            return 0;
        if (errno != EINVAL && errno != ENOSYS)
            return -1;
    }
    return std::rename(from.c_str(), to.c_str());
}

}  // namespace

BOOL MoveFileW(LPCWSTR existing, LPCWSTR target)
{
    fs::path from;
    fs::path to;
    if (!platform::mapDevicePath(existing, from) || !platform::mapDevicePath(target, to))
        return FALSE;
    platform::FileInfo info;
    if (!platform::queryFileInfo(from, info))
        return FALSE;
    if (isTopFolder(from)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    std::error_code ec;
    bool caseOnly = false;
    if (fs::exists(fs::symlink_status(to, ec))) {
        // The same entry under a name that differs only in case is a rename of its case.
        if (to.lexically_normal() != from.lexically_normal()) {
            SetLastError(ERROR_ALREADY_EXISTS);
            return FALSE;
        }
        std::string newName;
        const std::u16string_view text(target);
        const size_t separator = text.find_last_of(u"\\/");
        platform::utf16ToUtf8(separator == std::u16string_view::npos ? text : text.substr(separator + 1), newName);
        if (!newName.empty())
            to = to.parent_path() / newName;
        if (to == from)
            return TRUE;
        caseOnly = true;
    }
    if (!fs::is_directory(to.parent_path(), ec)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    if (info.directory && platform::pathWithin(to.lexically_normal(), from.lexically_normal())) {
        SetLastError(ERROR_ACCESS_DENIED);  // a folder cannot move into itself
        return FALSE;
    }
    if (platform::openFilesForbid(info.device, info.inode, platform::kDeleteAccess)) {
        SetLastError(ERROR_SHARING_VIOLATION);
        return FALSE;
    }
    if (renameKeepingTarget(from, to, caseOnly) != 0) {
        const int error = errno;
        // "\Host" may lie on another file system: files are copied over, folders cannot move.
        if (error != EXDEV || info.directory || !copyAcrossFileSystems(from, to)) {
            if (error != EXDEV || info.directory)
                SetLastError(platform::errorFromErrno(error, ERROR_ACCESS_DENIED));
            return FALSE;
        }
    }
    platform::moveStoredAttributes(from, to);
    return TRUE;
}

DWORD GetTempPathW(DWORD bufferUnits, LPWSTR buffer)
{
    static constexpr char16_t kTemp[] = u"\\Temp\\";
    constexpr DWORD kLength = sizeof kTemp / sizeof kTemp[0] - 1;
    fs::path host;
    if (platform::mapDevicePath(kTemp, host)) {
        std::error_code ec;
        fs::create_directories(host, ec);
    }
    if (!buffer || bufferUnits < kLength + 1)
        return kLength + 1;
    std::copy(kTemp, kTemp + kLength + 1, buffer);
    return kLength;
}

namespace {

// The [DiskSpace] key whose folder holds the path, longest folder first.
bool profileDiskSpace(const std::u16string& devicePath, ULONGLONG& freeBytes, ULONGLONG& totalBytes)
{
    const std::u16string folded = platform::foldCase(devicePath);
    size_t bestLength = 0;
    bool found = false;
    for (const std::string& key : platform::profileKeys("DiskSpace")) {
        std::u16string wideKey;
        if (!platform::utf8ToUtf16(key, wideKey))
            continue;
        for (char16_t& unit : wideKey)
            if (unit == u'/')
                unit = u'\\';
        while (wideKey.size() > 1 && wideKey.back() == u'\\')
            wideKey.pop_back();
        if (wideKey.empty() || wideKey[0] != u'\\')
            wideKey.insert(wideKey.begin(), u'\\');
        const std::u16string foldedKey = platform::foldCase(wideKey);
        const bool covers = foldedKey == u"\\" || folded == foldedKey ||
                            (folded.size() > foldedKey.size() && folded.compare(0, foldedKey.size(), foldedKey) == 0 &&
                             folded[foldedKey.size()] == u'\\');
        if (!covers || (found && foldedKey.size() <= bestLength))
            continue;
        unsigned long long freeValue = 0;
        unsigned long long totalValue = 0;
        const std::string value = platform::profileStringUtf8("DiskSpace", key, "");
        if (std::sscanf(value.c_str(), " %llu , %llu", &freeValue, &totalValue) != 2)
            continue;
        freeBytes = freeValue;
        totalBytes = totalValue;
        bestLength = foldedKey.size();
        found = true;
    }
    return found;
}

}  // namespace

BOOL GetDiskFreeSpaceExW(LPCWSTR path, PULARGE_INTEGER freeBytesAvailable, PULARGE_INTEGER totalBytes,
                         PULARGE_INTEGER totalFreeBytes)
{
    fs::path host;
    if (!platform::mapDevicePath(path ? path : u"\\", host))
        return FALSE;
    std::error_code ec;
    if (!fs::exists(host, ec)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    ULONGLONG freeValue = 0;
    ULONGLONG totalValue = 0;
    ULONGLONG availableValue = 0;
    std::u16string devicePath;
    if (platform::hostToDevicePath(host, devicePath) && profileDiskSpace(devicePath, freeValue, totalValue)) {
        availableValue = freeValue;
    } else {
        struct statvfs st { };
        if (::statvfs(host.c_str(), &st) != 0) {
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
