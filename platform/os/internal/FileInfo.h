// What the file functions report about a host file: device attributes, times as FILETIME
// values, size and identity.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>

#include "platform/base/WinTypes.h"

namespace platform {

struct FileInfo {
    DWORD attributes = 0;
    ULONGLONG creationTime = 0;  // birth time when the file system keeps one, else last write
    ULONGLONG lastAccessTime = 0;
    ULONGLONG lastWriteTime = 0;
    ULONGLONG size = 0;  // 0 for folders
    bool directory = false;
    dev_t device = 0;
    ino_t inode = 0;
};

// The host path of a device path and what is known of the file there; false with the device's
// error when the path is refused or nothing is there.
bool queryDevicePath(const char16_t* devicePath, std::filesystem::path& host, FileInfo& info);

// Symbolic links are followed (the mapping has checked where they lead). False with the device's
// error for a missing path: ERROR_FILE_NOT_FOUND, or ERROR_PATH_NOT_FOUND when the folder above
// is missing.
bool queryFileInfo(const std::filesystem::path& host, FileInfo& info);
bool queryFileInfo(int fd, const std::filesystem::path& host, FileInfo& info);

// The error for a path that does not exist: ERROR_FILE_NOT_FOUND when its folder exists,
// ERROR_PATH_NOT_FOUND otherwise.
DWORD missingPathError(const std::filesystem::path& host);

FILETIME toFileTime(ULONGLONG value);
ULONGLONG fromFileTime(const FILETIME& time);

// Attributes, times and size: the fields that the find data and the attribute data share.
template <typename Data> void fillFileData(Data& data, const FileInfo& info)
{
    data.dwFileAttributes = info.attributes;
    data.ftCreationTime = toFileTime(info.creationTime);
    data.ftLastAccessTime = toFileTime(info.lastAccessTime);
    data.ftLastWriteTime = toFileTime(info.lastWriteTime);
    data.nFileSizeHigh = static_cast<DWORD>(info.size >> 32);
    data.nFileSizeLow = static_cast<DWORD>(info.size & 0xFFFFFFFF);
}

}  // namespace platform
