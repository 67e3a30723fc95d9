// The whole-file replacement of the installer's state files.
#include <algorithm>

#include "platform/os/files/FileApi.h"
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
    const bool flushed = written && flushPlatformFile(file);
    const bool closed = closePlatformFile(file);
    if (!written || !flushed || !closed) {
        LogPrintf(u"Cannot write %s (error %u)", temporary.GetString(),
                  static_cast<unsigned>(written ? GetLastError() : writeError));
        DeleteFileW(temporary);
        return false;
    }
    if (!MoveFileExW(temporary, path, MOVEFILE_REPLACE_EXISTING)) {
        const DWORD error = GetLastError();
        LogPrintf(u"Cannot replace %s (error %u)", path.GetString(), static_cast<unsigned>(error));
        DeleteFileW(temporary);
        SetLastError(error);
        return false;
    }
    return true;
}
