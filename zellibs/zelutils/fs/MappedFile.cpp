#include "zellibs/zelutils/fs/MappedFile.h"

#include <algorithm>

#include "platform/os/files/FileApi.h"
#include "platform/os/process/HandleTable.h"

bool MappedFile::open(const CString& path, bool create, bool writable, DWORD sizeLow, DWORD sizeHigh)
{
    close();
    const DWORD access = GENERIC_READ | (writable ? GENERIC_WRITE : 0);
    file_ = CreateFileW(path.GetString(), access, FILE_SHARE_READ, nullptr, create ? OPEN_ALWAYS : OPEN_EXISTING,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file_ == INVALID_HANDLE_VALUE)
        return false;
    created_ = create && GetLastError() != ERROR_ALREADY_EXISTS;
    const uint64_t requested = (static_cast<uint64_t>(sizeHigh) << 32) | sizeLow;
    if (writable && requested != 0) {
        LARGE_INTEGER end;
        end.QuadPart = static_cast<LONGLONG>(requested);
        SetFilePointerEx(file_, end, nullptr, FILE_BEGIN);
    }
    mapping_ = CreateFileMappingW(file_, nullptr, writable ? PAGE_READWRITE : PAGE_READONLY, sizeHigh, sizeLow,
                                  nullptr);
    if (mapping_ == INVALID_HANDLE_VALUE)
        mapping_ = nullptr;
    if (mapping_)
        view_ = MapViewOfFile(mapping_, writable ? FILE_MAP_WRITE : FILE_MAP_READ, 0, 0, 0);
    DWORD high = 0;
    SetLastError(ERROR_SUCCESS);
    const DWORD low = view_ ? GetFileSize(file_, &high) : INVALID_FILE_SIZE;
    if (!view_ || (low == INVALID_FILE_SIZE && GetLastError() != ERROR_SUCCESS)) {
        DWORD error = GetLastError();
        valid_ = true;   // let close() release what was made
        close();
        SetLastError(error);
        return false;
    }
    // The size readers may use: never more than the view holds when only part of the file is mapped.
    uint64_t size = (static_cast<uint64_t>(high) << 32) | low;
    if (requested != 0)
        size = std::min(size, requested);
    size_ = static_cast<DWORD>(std::min<uint64_t>(size, 0xFFFFFFFFu));
    valid_ = true;
    return true;
}

void MappedFile::close()
{
    if (!valid_) {
        if (file_ != INVALID_HANDLE_VALUE)
            CloseHandle(file_);
        file_ = INVALID_HANDLE_VALUE;
        return;
    }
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
