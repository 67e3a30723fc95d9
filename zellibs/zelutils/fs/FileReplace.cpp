// The whole-file replacement of the installer's state files.
#include <algorithm>

#include "platform/os/files/FileApi.h"
#include "platform/os/process/HandleApi.h"
#include "zellibs/zelutils/fs/FileFunctions.h"
#include "zellibs/zelutils/fs/PlatformFile.h"
#include "zellibs/zelutils/log/Log.h"

bool replaceWholeFile(const CString& path, const void* bytes, size_t size)
{
    const CString temporary = path + u".tmp";
    HANDLE file = openPlatformFile(temporary, PF_CREATE_ALWAYS | PF_WRITE | PF_DENY_WRITE, nullptr, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        LogPrintf(u"Cannot create %s (error %u)", temporary.GetString(), static_cast<unsigned>(GetLastError()));
        return false;
    }
    const auto* data = static_cast<const unsigned char*>(bytes);
    bool written = true;
    for (size_t done = 0; written && done < size;) {
        const unsigned piece = static_cast<unsigned>(std::min<size_t>(size - done, 1u << 30));
        const int count = writeFile(file, data + done, piece);
        written = count > 0;
        done += written ? static_cast<size_t>(count) : 0;
    }
    const DWORD writeError = GetLastError();
    const bool closed = closePlatformFile(file);
    if (!written || !closed) {
        const DWORD error = written ? GetLastError() : writeError;
        LogPrintf(u"Cannot write %s (error %u)", temporary.GetString(), static_cast<unsigned>(error));
        DeleteFileW(temporary);
        SetLastError(error);
        return false;
    }
    return putWrittenFileInPlace(temporary, path);
}

bool putWrittenFileInPlace(const CString& written, const CString& path)
{
    HANDLE file = openPlatformFile(written, PF_OPEN_EXISTING | PF_WRITE, nullptr, nullptr);
    bool flushed = file != INVALID_HANDLE_VALUE && flushPlatformFile(file);
    DWORD error = GetLastError();
    if (file != INVALID_HANDLE_VALUE && !closePlatformFile(file) && flushed) {
        flushed = false;
        error = GetLastError();
    }
    if (flushed && MoveFileExW(written, path, MOVEFILE_REPLACE_EXISTING))
        return true;
    if (flushed)
        error = GetLastError();
    LogPrintf(u"Cannot %s %s (error %u)", flushed ? u"replace" : u"flush", (flushed ? path : written).GetString(),
              static_cast<unsigned>(error));
    DeleteFileW(written);
    SetLastError(error);
    return false;
}

bool flushFileSystemOf(const CString& folder)
{
    HANDLE handle = CreateFileW(folder, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    const bool flushed = handle != INVALID_HANDLE_VALUE && FlushFileBuffers(handle) == TRUE;
    if (!flushed)
        LogPrintf(u"Cannot flush the files below %s (error %u)", folder.GetString(), static_cast<unsigned>(GetLastError()));
    if (handle != INVALID_HANDLE_VALUE)
        CloseHandle(handle);
    return flushed;
}
