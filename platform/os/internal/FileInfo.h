// What the file functions report about a host file: device attributes, times as FILETIME
// values, size and identity.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>

#include "platform/base/FileTime.h"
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

class ResolvedPath;

// Resolves a device path and queries what it names (a link at its end followed); false with the
// device's error when the path is refused or nothing is there.
bool queryDevicePath(const char16_t* devicePath, ResolvedPath& path, FileInfo& info);
// What is known of the target of a resolved path: a link at its end is followed and marked with
// FILE_ATTRIBUTE_REPARSE_POINT. False for a missing target: ERROR_FILE_NOT_FOUND, or
// ERROR_PATH_NOT_FOUND when the folder above is missing.
bool queryFileInfo(const ResolvedPath& path, FileInfo& info);
// What the walk of a resolved path saw of its target (a link at its end followed), without a
// further look: its kind, identity, size and times (its last write for its creation), and of the
// attributes only a file's read-only bit, not those the store keeps. For the calls that need no
// more (a move, a delete). False for a missing target, as queryFileInfo.
bool queryWalkedInfo(const ResolvedPath& path, FileInfo& info);
// What is known of the entry `name` of a folder descriptor (a link is not followed), or of the
// descriptor itself when `name` is empty. `host` names it for the attribute store. `link`, when
// given, says whether the entry is a link.
bool queryEntryInfo(int folder, const char* name, const std::filesystem::path& host, FileInfo& info,
                    bool* link = nullptr);
bool queryFileInfo(int fd, const std::filesystem::path& host, FileInfo& info);

// Attributes, times and size: the fields that the find data and the attribute data share.
template <typename Data> void fillFileData(Data& data, const FileInfo& info)
{
    data.dwFileAttributes = info.attributes;
    data.ftCreationTime = makeFileTime(info.creationTime);
    data.ftLastAccessTime = makeFileTime(info.lastAccessTime);
    data.ftLastWriteTime = makeFileTime(info.lastWriteTime);
    data.nFileSizeHigh = static_cast<DWORD>(info.size >> 32);
    data.nFileSizeLow = static_cast<DWORD>(info.size & 0xFFFFFFFF);
}

}  // namespace platform
