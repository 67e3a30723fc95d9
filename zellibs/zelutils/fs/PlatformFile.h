// Thin file access over the device's file functions: open from one flag word, read, write, seek,
// flush, close, file status with times in seconds since 1970, and path splitting and joining.
// The unit platform_file (platform_file.cpp).
#pragma once

#include <cstdint>

#include "platform/base/CString.h"

// Open flag word. Exactly one of the disposition bits 0x1 to 0x10 is expected.
constexpr unsigned PF_OPEN_EXISTING = 0x1;
constexpr unsigned PF_CREATE_NEW = 0x2;
constexpr unsigned PF_OPEN_ALWAYS = 0x4;
constexpr unsigned PF_CREATE_ALWAYS = 0x8;
constexpr unsigned PF_TRUNCATE_EXISTING = 0x10;  // needs PF_WRITE
constexpr unsigned PF_READ = 0x20;
constexpr unsigned PF_WRITE = 0x40;
constexpr unsigned PF_DENY_READ = 0x100;
constexpr unsigned PF_DENY_WRITE = 0x200;
constexpr unsigned PF_OVERLAPPED = 0x400;
constexpr unsigned PF_TEMPORARY = 0x800;
constexpr unsigned PF_HIDDEN = 0x1000;
constexpr unsigned PF_DELETE_ON_CLOSE = 0x2000;
constexpr unsigned PF_WRITE_ATTRIBUTES = 0x4000;
constexpr unsigned PF_SHARE_DELETE = 0x8000;
constexpr unsigned PF_FOLDER = 0x20000;

// Error class of openPlatformFile.
constexpr int PF_ERROR_NONE = 0;
constexpr int PF_ERROR_OTHER = -1;  // also "path not found"
constexpr int PF_ERROR_SHARING = -2;
constexpr int PF_ERROR_EXISTS = -3;
constexpr int PF_ERROR_NOT_FOUND = -4;
constexpr int PF_ERROR_ACCESS_DENIED = -5;

// The handle, or INVALID_HANDLE_VALUE. `created` (may be null) is true after a successful
// PF_CREATE_NEW or PF_CREATE_ALWAYS, or a PF_OPEN_ALWAYS that made the file. `errorClass` (may be
// null) receives one of the PF_ERROR_ values. No disposition bit gives the invalid handle at once.
HANDLE openPlatformFile(const CString& path, unsigned flags, bool* created, int* errorClass);
// Bytes read; 0 at the end of the file; -1 on an error or an invalid handle.
int readFile(HANDLE file, void* buffer, unsigned size);
// Bytes written; -1 on an error or an invalid handle.
int writeFile(HANDLE file, const void* bytes, unsigned size);
// Origins for seekFile.
constexpr int PF_SEEK_SET = 0;
constexpr int PF_SEEK_CUR = 1;
constexpr int PF_SEEK_END = 2;
// The new position; -1 for an invalid handle or a failed seek (never confused with position 0).
int64_t seekFile(HANDLE file, int origin, int64_t offset);
bool flushPlatformFile(HANDLE file);
bool closePlatformFile(HANDLE file);

struct FileStatus {
    int64_t size = 0;
    uint8_t isFolder = 0;
    uint8_t reserved = 0;       // always 0
    int64_t lastWriteTime = 0;  // seconds since 1970-01-01 UTC
    int64_t lastAccessTime = 0;
    int64_t creationTime = 0;
    void clear() { *this = FileStatus(); }
};
// False for an invalid handle, a null record or a failure of the device.
bool getFileStatus(HANDLE file, FileStatus* status);
// Sets the last-access and last-write times (seconds since 1970); the creation time is kept.
bool writeFileTimes(HANDLE file, int64_t lastAccess, int64_t lastWrite);

// Device file times (100 ns since 1601) and seconds since 1970.
int64_t fileTimeToUnixTime(int64_t fileTime);
int64_t unixTimeToFileTime(int64_t seconds);

// Size of the file a directory search finds under that path; -1 for an empty path or no match.
int64_t fileSizeByPath(const CString& path);

// Splits a path into drive ("C:"), folder ("/a/b/", with "/" separators and its trailing one),
// name (without extension) and extension (".x"). Any output may be null.
void splitPath(const CString& path, CString* drive, CString* folder, CString* name, CString* extension);
// Joins the pieces with "\" so that it undoes splitPath; any input may be null.
void makePath(CString& out, const WCHAR* drive, const WCHAR* folder, const WCHAR* name, const WCHAR* extension);
// The drive and folder of `path` joined with `newName`; only the new name when the path is empty.
void replaceFileName(const CString& path, const CString& newName, CString& out);
