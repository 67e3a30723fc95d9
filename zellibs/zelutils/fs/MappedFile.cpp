#include "zellibs/zelutils/fs/MappedFile.h"

#include <algorithm>
#include <utility>

#include "platform/os/files/FileApi.h"
#include "platform/os/process/HandleApi.h"
#include "zellibs/zelutils/log/Log.h"

bool MappedFile::open(const CString& path, bool create, bool writable, DWORD sizeLow, DWORD sizeHigh)
{
    close();
    const DWORD access = GENERIC_READ | (writable ? GENERIC_WRITE : 0);
    file_ = CreateFileW(path.GetString(), access, FILE_SHARE_READ, nullptr, create ? OPEN_ALWAYS : OPEN_EXISTING,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file_ == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        // A missing file is an answer the caller reports in its own words.
        if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND)
            LogPrintf(u"Could not open %s to map it (error %u)", path.GetString(), error);
        return false;
    }
    created_ = create && GetLastError() != ERROR_ALREADY_EXISTS;
    const uint64_t requested = (static_cast<uint64_t>(sizeHigh) << 32) | sizeLow;
    if (writable && requested != 0) {
        LARGE_INTEGER end;
        end.QuadPart = static_cast<LONGLONG>(requested);
        SetFilePointerEx(file_, end, nullptr, FILE_BEGIN);
    }
    // The size is taken first and the mapping made of exactly that size, so the view always holds
    // as many bytes as readers are told, even when the file grows or shrinks meanwhile (a file that
    // shrank below it cannot be mapped and fails here).
    DWORD high = 0;
    SetLastError(ERROR_SUCCESS);
    const DWORD low = GetFileSize(file_, &high);
    const bool sized = low != INVALID_FILE_SIZE || GetLastError() == ERROR_SUCCESS;
    const uint64_t mapped = requested != 0 ? requested : (static_cast<uint64_t>(high) << 32) | low;
    if (sized) {
        mapping_ = CreateFileMappingW(file_, nullptr, writable ? PAGE_READWRITE : PAGE_READONLY,
                                      static_cast<DWORD>(mapped >> 32), static_cast<DWORD>(mapped), nullptr);
        if (mapping_ == INVALID_HANDLE_VALUE)
            mapping_ = nullptr;
    }
    if (mapping_)
        view_ = MapViewOfFile(mapping_, writable ? FILE_MAP_WRITE : FILE_MAP_READ, 0, 0, 0);
    if (!view_) {
        const DWORD error = GetLastError();
        LogPrintf(u"Could not map %s (error %u)", path.GetString(), error);
        close();
        SetLastError(error);
        return false;
    }
    size_ = static_cast<DWORD>(std::min<uint64_t>(mapped, 0xFFFFFFFFu));
    valid_ = true;
    return true;
}

void MappedFile::close()
{
    if (view_)
        UnmapViewOfFile(view_);
    if (mapping_)
        CloseHandle(mapping_);
    if (file_ != INVALID_HANDLE_VALUE)
        CloseHandle(file_);
    file_ = INVALID_HANDLE_VALUE;
    mapping_ = nullptr;
    view_ = nullptr;
    size_ = 0;
    valid_ = false;
    created_ = false;
}

void MappedFile::takeFrom(MappedFile& other) noexcept
{
    file_ = std::exchange(other.file_, INVALID_HANDLE_VALUE);
    mapping_ = std::exchange(other.mapping_, nullptr);
    view_ = std::exchange(other.view_, nullptr);
    size_ = std::exchange(other.size_, 0);
    valid_ = std::exchange(other.valid_, false);
    created_ = std::exchange(other.created_, false);
}
