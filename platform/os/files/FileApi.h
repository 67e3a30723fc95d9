// The device's file and folder functions: open, read, write, seek, times, attributes, search,
// folders, move, copy, delete, the temporary folder, read-only file mappings and free space.
// Paths are device paths (see platform::mapDevicePath); errors go to SetLastError.
#pragma once

#include <cstdio>

#include "platform/base/WinError.h"
#include "platform/base/WinTypes.h"
#include "platform/os/process/HandleApi.h"

// Access rights.
constexpr DWORD GENERIC_READ = 0x80000000u;
constexpr DWORD GENERIC_WRITE = 0x40000000u;
constexpr DWORD GENERIC_EXECUTE = 0x20000000u;
constexpr DWORD GENERIC_ALL = 0x10000000u;
constexpr DWORD FILE_WRITE_ATTRIBUTES = 0x100u;

// Share modes.
constexpr DWORD FILE_SHARE_READ = 0x1u;
constexpr DWORD FILE_SHARE_WRITE = 0x2u;
constexpr DWORD FILE_SHARE_DELETE = 0x4u;

// Creation dispositions.
constexpr DWORD CREATE_NEW = 1;
constexpr DWORD CREATE_ALWAYS = 2;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD OPEN_ALWAYS = 4;
constexpr DWORD TRUNCATE_EXISTING = 5;

// Attributes.
constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x1u;
constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x2u;
constexpr DWORD FILE_ATTRIBUTE_SYSTEM = 0x4u;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10u;
constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x20u;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80u;
constexpr DWORD FILE_ATTRIBUTE_TEMPORARY = 0x100u;
// A symbolic link made on the host inside the device root: the entry is the link itself, and
// removing it (DeleteFileW, RemoveDirectoryW) removes only the link, never what it points to.
constexpr DWORD FILE_ATTRIBUTE_REPARSE_POINT = 0x400u;

// Flags of CreateFileW's flags-and-attributes word.
constexpr DWORD FILE_FLAG_WRITE_THROUGH = 0x80000000u;
constexpr DWORD FILE_FLAG_OVERLAPPED = 0x40000000u;
constexpr DWORD FILE_FLAG_NO_BUFFERING = 0x20000000u;
constexpr DWORD FILE_FLAG_RANDOM_ACCESS = 0x10000000u;
constexpr DWORD FILE_FLAG_SEQUENTIAL_SCAN = 0x08000000u;
constexpr DWORD FILE_FLAG_DELETE_ON_CLOSE = 0x04000000u;
constexpr DWORD FILE_FLAG_BACKUP_SEMANTICS = 0x02000000u;

// Seek origins.
constexpr DWORD FILE_BEGIN = 0;
constexpr DWORD FILE_CURRENT = 1;
constexpr DWORD FILE_END = 2;

// Error codes of this area that the base list does not hold.
constexpr DWORD ERROR_NEGATIVE_SEEK = 131;

// Page protections and view access of file mappings.
constexpr DWORD PAGE_READONLY = 0x02u;
constexpr DWORD PAGE_READWRITE = 0x04u;
constexpr DWORD PAGE_WRITECOPY = 0x08u;
constexpr DWORD FILE_MAP_COPY = 0x1u;
constexpr DWORD FILE_MAP_WRITE = 0x2u;
constexpr DWORD FILE_MAP_READ = 0x4u;
constexpr DWORD FILE_MAP_ALL_ACCESS = 0xF001Fu;

struct OVERLAPPED {
    ULONG_PTR Internal;
    ULONG_PTR InternalHigh;
    DWORD Offset;
    DWORD OffsetHigh;
    HANDLE hEvent;
};
using LPOVERLAPPED = OVERLAPPED*;

using PULARGE_INTEGER = ULARGE_INTEGER*;
using PLARGE_INTEGER = LARGE_INTEGER*;
using LPFILETIME = FILETIME*;

// A search entry in the device's layout.
struct WIN32_FIND_DATAW {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwOID;
    WCHAR cFileName[MAX_PATH];
};
using LPWIN32_FIND_DATAW = WIN32_FIND_DATAW*;

enum GET_FILEEX_INFO_LEVELS { GetFileExInfoStandard = 0, GetFileExMaxInfoLevel = 1 };

struct WIN32_FILE_ATTRIBUTE_DATA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
};

// Opening. Errors: ERROR_FILE_NOT_FOUND (missing file in an existing folder),
// ERROR_PATH_NOT_FOUND (missing folder), ERROR_ACCESS_DENIED (a folder opened as a file, write
// access to a read-only file, a path leaving the root), ERROR_SHARING_VIOLATION (share modes of
// this process's open handles), ERROR_FILE_EXISTS (CREATE_NEW on an existing file). OPEN_ALWAYS
// and CREATE_ALWAYS leave ERROR_ALREADY_EXISTS when the file existed, else 0. A folder handle needs
// FILE_FLAG_BACKUP_SEMANTICS; a path ending in a separator names a folder, so it opens or creates
// no file (ERROR_INVALID_NAME). The template handle is ignored; overlapped operation is not offered
// (the flag is accepted and ignored, a non-null OVERLAPPED fails with ERROR_INVALID_PARAMETER).
HANDLE CreateFileW(LPCWSTR path, DWORD desiredAccess, DWORD shareMode, LPSECURITY_ATTRIBUTES security,
                   DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE templateFile);

namespace platform {

// A file with no name yet, open for reading and writing, in the folder where `path` would be; it
// goes with its handle unless nameUnnamedFile gives it a name first, so a file written this way is
// never seen half written, and a killed program leaves nothing behind. The folder is walked as
// CreateFileW walks it (its errors); ERROR_NOT_SUPPORTED where the host cannot make such a file
// (its file system) or name it (no /proc).
HANDLE createUnnamedFile(LPCWSTR path);
// Gives a file of createUnnamedFile the name `path`, in one step and only where nothing stands:
// ERROR_ALREADY_EXISTS when an entry of that name (in any case, a link too) is there;
// ERROR_NOT_SAME_DEVICE when the folder is on another file system than the file;
// ERROR_INVALID_PARAMETER for a handle of a file that has a name. The handle stays open.
BOOL nameUnnamedFile(HANDLE file, LPCWSTR path);

}  // namespace platform

// A C stream on a device file, read only (mode "r" or "rb"; any other mode fails with
// ERROR_INVALID_PARAMETER). The path is walked as CreateFileW walks it: a path or link leaving the
// root gives ERROR_ACCESS_DENIED, a folder too. Null on failure, with the error set and errno.
FILE* _wfopen(LPCWSTR path, LPCWSTR mode);

// Reading at the end of the file succeeds with 0 bytes read.
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead, LPOVERLAPPED overlapped);
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD bytesToWrite, LPDWORD bytesWritten, LPOVERLAPPED overlapped);
// The new position's low word (high word through distanceHigh when given). Failure:
// INVALID_SET_FILE_POINTER with the error set (ERROR_NEGATIVE_SEEK for a position before 0);
// a successful result that equals INVALID_SET_FILE_POINTER leaves the last error 0.
DWORD SetFilePointer(HANDLE file, LONG distance, PLONG distanceHigh, DWORD moveMethod);
BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, LARGE_INTEGER* newPosition, DWORD moveMethod);
BOOL SetEndOfFile(HANDLE file);
// The size's low word; the high word through sizeHigh when given. INVALID_FILE_SIZE with the
// error set on failure (0 as last error when the size's low word is all ones).
DWORD GetFileSize(HANDLE file, LPDWORD sizeHigh);
// A folder's handle (FILE_FLAG_BACKUP_SEMANTICS) flushes its whole file system, as a volume's does.
BOOL FlushFileBuffers(HANDLE file);
// Times as 100 ns units since 1601 (UTC). The creation time is the file system's birth time when
// it keeps one, else the last-write time; SetFileTime cannot change it (it is ignored).
BOOL GetFileTime(HANDLE file, LPFILETIME creation, LPFILETIME lastAccess, LPFILETIME lastWrite);
BOOL SetFileTime(HANDLE file, const FILETIME* creation, const FILETIME* lastAccess, const FILETIME* lastWrite);

// Attributes: INVALID_FILE_ATTRIBUTES with ERROR_FILE_NOT_FOUND / ERROR_PATH_NOT_FOUND for a
// missing path. Read-only follows the owner-write permission of files; hidden, system, archive
// and temporary are kept by the device (see LIMITS.md). A file without any reports
// FILE_ATTRIBUTE_NORMAL.
DWORD GetFileAttributesW(LPCWSTR path);
// FILE_ATTRIBUTE_NORMAL alone clears all attributes; the folder bit is ignored.
BOOL SetFileAttributesW(LPCWSTR path, DWORD attributes);
BOOL GetFileAttributesExW(LPCWSTR path, GET_FILEEX_INFO_LEVELS level, LPVOID information);

// Search: "*" and "?" match without regard to case in the last component; "." and ".." are not
// listed. No match: INVALID_HANDLE_VALUE with ERROR_FILE_NOT_FOUND (ERROR_PATH_NOT_FOUND when the
// folder is missing). The end of the listing: FALSE with ERROR_NO_MORE_FILES.
HANDLE FindFirstFileW(LPCWSTR pattern, LPWIN32_FIND_DATAW data);
BOOL FindNextFileW(HANDLE search, LPWIN32_FIND_DATAW data);
BOOL FindClose(HANDLE search);

// Folders: ERROR_ALREADY_EXISTS when the path exists, ERROR_PATH_NOT_FOUND when the parent is
// missing; removing a folder that is not empty fails with ERROR_DIR_NOT_EMPTY.
BOOL CreateDirectoryW(LPCWSTR path, LPSECURITY_ATTRIBUTES security);
BOOL RemoveDirectoryW(LPCWSTR path);
// Deleting a read-only file fails with ERROR_ACCESS_DENIED; a file open without
// FILE_SHARE_DELETE with ERROR_SHARING_VIOLATION; a folder with ERROR_ACCESS_DENIED.
BOOL DeleteFileW(LPCWSTR path);
// Moves or renames a file or folder; fails with ERROR_ALREADY_EXISTS when the target exists.
BOOL MoveFileW(LPCWSTR existing, LPCWSTR target);
// MoveFileW, or with MOVEFILE_REPLACE_EXISTING a file that takes the place of an existing file in
// one step: a reader sees the old file or the new one, never a mix. Replacing a folder or a
// read-only file fails with ERROR_ACCESS_DENIED, a file open without FILE_SHARE_DELETE with
// ERROR_SHARING_VIOLATION; moving a folder this way with ERROR_ACCESS_DENIED.
constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x1;
BOOL MoveFileExW(LPCWSTR existing, LPCWSTR target, DWORD flags);
// Copies the content, times and attributes; failIfExists and an existing target give
// ERROR_FILE_EXISTS; a read-only target is not replaced (ERROR_ACCESS_DENIED). The copy is written
// beside the target and takes its place in one step once whole (a reader, and a running program,
// sees the old file or the new one), so a failed or killed copy leaves the target as it was. It
// keeps the source's permissions: a program's copy can be started.
BOOL CopyFileW(LPCWSTR existing, LPCWSTR target, BOOL failIfExists);

// "\Temp\" (created on first use). Returns the length without the NUL; when the buffer is too
// small, the length needed with the NUL and the buffer untouched.
DWORD GetTempPathW(DWORD bufferUnits, LPWSTR buffer);

// Read-only mappings of a whole file or a part of it. The content is copied into memory when the
// mapping is made, so a view stays readable when the file shrinks or is deleted afterwards.
// Writable mappings fail with ERROR_NOT_SUPPORTED; an empty file or a maximum size beyond the
// file with ERROR_INVALID_PARAMETER. Mappings without a file and named mappings are not offered
// (ERROR_NOT_SUPPORTED).
HANDLE CreateFileMappingW(HANDLE file, LPSECURITY_ATTRIBUTES security, DWORD protect, DWORD maximumSizeHigh,
                          DWORD maximumSizeLow, LPCWSTR name);
// FILE_MAP_READ only (FILE_MAP_WRITE: ERROR_ACCESS_DENIED). bytes 0 maps to the end; an offset or
// size beyond the mapping fails with ERROR_INVALID_PARAMETER. The view outlives the mapping
// handle until UnmapViewOfFile.
LPVOID MapViewOfFile(HANDLE mapping, DWORD desiredAccess, DWORD offsetHigh, DWORD offsetLow, SIZE_T bytes);
BOOL UnmapViewOfFile(LPCVOID baseAddress);

// Free and total bytes of the store holding the path, from the host file system unless the
// profile's [DiskSpace] section names the path's folder (see DeviceProfile.h).
BOOL GetDiskFreeSpaceExW(LPCWSTR path, PULARGE_INTEGER freeBytesAvailable, PULARGE_INTEGER totalBytes,
                         PULARGE_INTEGER totalFreeBytes);
