// A file mapped into memory, normally for reading it whole.
#pragma once

#include "platform/base/CString.h"

class MappedFile {
public:
    MappedFile() = default;
    ~MappedFile() { close(); }
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    // The mapping moves with its handles; the source is left closed.
    MappedFile(MappedFile&& other) noexcept { takeFrom(other); }
    MappedFile& operator=(MappedFile&& other) noexcept
    {
        if (this != &other) {
            close();
            takeFrom(other);
        }
        return *this;
    }

    // Opens (or with `create` makes) the file and maps a view of `sizeLow`/`sizeHigh` bytes, 0 and 0
    // meaning the whole file. On failure everything is released and false returned.
    bool open(const CString& path, bool create, bool writable, DWORD sizeLow, DWORD sizeHigh);
    // Unmaps, closes and resets every field; nothing to do unless a mapping is open.
    void close();

    const BYTE* data() const { return static_cast<const BYTE*>(view_); }
    DWORD size() const { return size_; }
    bool isValid() const { return valid_; }
    bool wasCreated() const { return created_; }

private:
    void takeFrom(MappedFile& other) noexcept;

    HANDLE file_ = INVALID_HANDLE_VALUE;
    HANDLE mapping_ = nullptr;
    void* view_ = nullptr;
    DWORD size_ = 0;
    bool valid_ = false;
    bool created_ = false;
};
