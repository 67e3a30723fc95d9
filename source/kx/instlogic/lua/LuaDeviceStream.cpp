#include "source/kx/instlogic/lua/LuaDeviceStream.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "platform/base/WinError.h"
#include "platform/os/files/FileApi.h"
#include "platform/os/process/HandleApi.h"
#include "source/kx/core/hal/HalPaths.h"

namespace {

// What a stream holds: the device's handle, closed with the stream.
struct DeviceCookie {
    HANDLE file = INVALID_HANDLE_VALUE;
    bool append = false;  // every write goes to the end of the file
    // A file written anew ("w"): its bytes go to a file of its own in the same folder, which takes
    // the place of `replaces` when the stream closes, so a run killed while a script writes leaves
    // the old file. That file has no name until then (it goes with a killed run) where the host
    // can make such files; its name is `written` once it has one, given in `staging` where the
    // stream has that folder.
    CString replaces;
    CString written;
    CString staging;
    bool unnamed = false;
    bool failed = false;  // a write to it failed: the close keeps the old file
    // Written in place for want of room (see writeInPlace): the file ends where the furthest write
    // ended once the stream closes.
    bool inPlace = false;
    LONGLONG end = 0;
};

// The largest single transfer handed to the device.
constexpr std::size_t kChunk = 1u << 30;

// Copies the source's bytes, from its start, over the start of the file `to`, in place, emptying
// it first when `disposition` is CREATE_ALWAYS (OPEN_EXISTING leaves its bytes past the copy's end).
bool copyOver(HANDLE source, const CString& to, DWORD disposition)
{
    LARGE_INTEGER start {};
    if (!SetFilePointerEx(source, start, nullptr, FILE_BEGIN))
        return false;
    HANDLE target = CreateFileW(to.GetString(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, disposition,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    bool ok = target != INVALID_HANDLE_VALUE;
    std::vector<char> buffer(ok ? 64 * 1024 : 0);
    for (DWORD got = 1; ok && got > 0;) {
        DWORD written = 0;
        ok = ReadFile(source, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr) &&
             (got == 0 || (WriteFile(target, buffer.data(), got, &written, nullptr) && written == got));
    }
    if (target != INVALID_HANDLE_VALUE && !CloseHandle(target))
        ok = false;
    return ok;
}

// Where the device has no room for the new bytes beside the old ones, the file is written in
// place: the new bytes written so far are copied over the old ones, the stream goes on in the file
// itself from the same position, and the close cuts the file where the furthest write ended. Only
// bytes past the old file's end take room; an empty old file makes no room, and is left alone.
bool writeInPlace(DeviceCookie& device)
{
    WIN32_FILE_ATTRIBUTE_DATA old {};
    if (!GetFileAttributesExW(device.replaces.GetString(), GetFileExInfoStandard, &old) ||
        (old.nFileSizeHigh == 0 && old.nFileSizeLow == 0))
        return false;
    LARGE_INTEGER none {};
    LARGE_INTEGER position {};
    LARGE_INTEGER size {};
    const bool placed = SetFilePointerEx(device.file, none, &position, FILE_CURRENT) &&
                        SetFilePointerEx(device.file, none, &size, FILE_END);
    const bool copied = placed && copyOver(device.file, device.replaces, OPEN_EXISTING);
    CloseHandle(device.file);
    device.file = INVALID_HANDLE_VALUE;
    if (!device.unnamed)
        DeleteFileW(device.written.GetString());
    device.written.Empty();
    const CString path = device.replaces;
    device.replaces.Empty();
    if (!copied)
        return false;
    device.inPlace = true;
    device.end = size.QuadPart;
    device.file = CreateFileW(path.GetString(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    return device.file != INVALID_HANDLE_VALUE && SetFilePointerEx(device.file, position, nullptr, FILE_BEGIN);
}

ssize_t readCookie(void* cookie, char* buffer, std::size_t size)
{
    auto* device = static_cast<DeviceCookie*>(cookie);
    DWORD got = 0;
    if (!ReadFile(device->file, buffer, static_cast<DWORD>(std::min(size, kChunk)), &got, nullptr)) {
        errno = EIO;
        return -1;
    }
    return static_cast<ssize_t>(got);
}

ssize_t writeCookie(void* cookie, const char* data, std::size_t size)
{
    auto* device = static_cast<DeviceCookie*>(cookie);
    LARGE_INTEGER none {};
    if (device->append && !SetFilePointerEx(device->file, none, nullptr, FILE_END)) {
        errno = EIO;
        return -1;
    }
    DWORD written = 0;
    const BOOL ok = WriteFile(device->file, data, static_cast<DWORD>(std::min(size, kChunk)), &written, nullptr);
    if (!ok || (written == 0 && size > 0)) {
        const DWORD error = GetLastError();
        if (error == ERROR_DISK_FULL && !device->replaces.IsEmpty() && writeInPlace(*device))
            return writeCookie(cookie, data, size);
        device->failed = true;
        errno = error == ERROR_DISK_FULL ? ENOSPC : EIO;
        return -1;
    }
    LARGE_INTEGER position {};
    if (device->inPlace && SetFilePointerEx(device->file, none, &position, FILE_CURRENT))
        device->end = std::max(device->end, position.QuadPart);
    return static_cast<ssize_t>(written);
}

int seekCookie(void* cookie, off64_t* offset, int whence)
{
    auto* device = static_cast<DeviceCookie*>(cookie);
    const DWORD origin = whence == SEEK_SET ? FILE_BEGIN : whence == SEEK_CUR ? FILE_CURRENT : FILE_END;
    LARGE_INTEGER distance {};
    distance.QuadPart = *offset;
    LARGE_INTEGER position {};
    if (!SetFilePointerEx(device->file, distance, &position, origin)) {
        errno = EINVAL;
        return -1;
    }
    *offset = position.QuadPart;
    return 0;
}

ssize_t readNothing(void*, char*, std::size_t)
{
    return 0;
}

// Gives a file that has no name yet the name `name`, in place of what a killed run may have left
// there.
bool nameUnnamed(HANDLE file, const CString& name)
{
    if (platform::nameUnnamedFile(file, name.GetString()))
        return true;
    return GetLastError() == ERROR_ALREADY_EXISTS && DeleteFileW(name.GetString()) &&
           platform::nameUnnamedFile(file, name.GetString());
}

// Names the written file: in the staging folder where it has one and the file can be named there,
// else `written` beside the file it replaces. `written` holds the name given.
bool nameWritten(DeviceCookie& device)
{
    if (!device.staging.IsEmpty()) {
        const CString staged = stagedFileName(device.staging, u".kxnew");
        if (nameUnnamed(device.file, staged)) {
            device.written = staged;
            return true;
        }
    }
    return nameUnnamed(device.file, device.written);
}

// The written file, closed, in the place of the one it replaces; the written file is gone either
// way.
bool takePlace(const DeviceCookie& device)
{
    if (MoveFileExW(device.written.GetString(), device.replaces.GetString(), MOVEFILE_REPLACE_EXISTING))
        return true;
    bool copied = false;
    if (GetLastError() == ERROR_SHARING_VIOLATION) {
        HANDLE source = CreateFileW(device.written.GetString(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
        if (source != INVALID_HANDLE_VALUE) {
            copied = copyOver(source, device.replaces, CREATE_ALWAYS);
            CloseHandle(source);
        }
    }
    DeleteFileW(device.written.GetString());
    return copied;
}

int closeCookie(void* cookie)
{
    const std::unique_ptr<DeviceCookie> device(static_cast<DeviceCookie*>(cookie));
    if (device->inPlace) {
        LARGE_INTEGER end {};
        end.QuadPart = device->end;
        SetFilePointerEx(device->file, end, nullptr, FILE_BEGIN);
        SetEndOfFile(device->file);
    }
    const bool replacing = !device->replaces.IsEmpty();
    const bool named = replacing && !device->failed && (!device->unnamed || nameWritten(*device));
    bool ok = CloseHandle(device->file);
    if (replacing) {
        if (ok && named) {
            ok = takePlace(*device);
        } else {
            ok = false;
            if (!device->unnamed)
                DeleteFileW(device->written.GetString());
        }
    }
    if (!ok) {
        errno = EIO;
        return -1;
    }
    return 0;
}

// The stream over an open handle; the handle is closed when no stream can be made.
std::FILE* streamOver(std::unique_ptr<DeviceCookie> cookie, const char* mode, DWORD& error)
{
    const cookie_io_functions_t functions {&readCookie, &writeCookie, &seekCookie, &closeCookie};
    std::FILE* stream = fopencookie(cookie.get(), mode, functions);
    if (!stream) {
        CloseHandle(cookie->file);
        if (!cookie->replaces.IsEmpty() && !cookie->unnamed)
            DeleteFileW(cookie->written.GetString());
        error = ERROR_NOT_ENOUGH_MEMORY;
        return nullptr;
    }
    cookie.release();  // closeCookie frees it
    return stream;
}

std::FILE* streamOver(HANDLE file, bool append, const char* mode, DWORD& error)
{
    auto cookie = std::make_unique<DeviceCookie>();
    cookie->file = file;
    cookie->append = append;
    return streamOver(std::move(cookie), mode, error);
}

// A stream that writes the file at `path` anew, beside it until it is closed; null when no file
// can be made beside it (the caller then writes the file in place).
std::FILE* replacingStream(const CString& path, const CString& staging, DWORD access, const char* mode, DWORD& error)
{
    auto cookie = std::make_unique<DeviceCookie>();
    cookie->replaces = path;
    cookie->written = path + u".kxnew";
    cookie->staging = staging;
    cookie->file = platform::createUnnamedFile(path.GetString());
    cookie->unnamed = cookie->file != INVALID_HANDLE_VALUE;
    if (!cookie->unnamed)
        cookie->file = CreateFileW(cookie->written.GetString(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (cookie->file == INVALID_HANDLE_VALUE)
        return nullptr;
    return streamOver(std::move(cookie), mode, error);
}

// How a C library mode opens a device file.
struct OpenWay {
    DWORD access;
    DWORD disposition;
    bool append;
};

bool openWayOf(const char* mode, OpenWay& way)
{
    const char kind = *mode;
    if (kind != 'r' && kind != 'w' && kind != 'a')
        return false;
    ++mode;
    const bool update = *mode == '+';
    if (update)
        ++mode;
    if (std::strspn(mode, "b") != std::strlen(mode))
        return false;
    const DWORD own = kind == 'r' ? GENERIC_READ : GENERIC_WRITE;
    way.access = update ? GENERIC_READ | GENERIC_WRITE : own;
    way.disposition = kind == 'r' ? OPEN_EXISTING : kind == 'w' ? CREATE_ALWAYS : OPEN_ALWAYS;
    way.append = kind == 'a';
    return true;
}

HANDLE createTemporaryFile(CString& path, DWORD access, DWORD flags, DWORD& error)
{
    static std::atomic<unsigned> counter {std::random_device {}()};
    WCHAR folder[MAX_PATH + 1] = {};
    const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
    if (length == 0 || length > MAX_PATH) {
        error = length ? ERROR_FILENAME_EXCED_RANGE : GetLastError();
        return INVALID_HANDLE_VALUE;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        path = CString(folder);
        path.AppendFormat(u"lua_%08x.tmp", counter.fetch_add(1));
        HANDLE file = CreateFileW(path.GetString(), access, 0, nullptr, CREATE_NEW, flags, nullptr);
        if (file != INVALID_HANDLE_VALUE)
            return file;
        error = GetLastError();
        if (error != ERROR_FILE_EXISTS)
            return INVALID_HANDLE_VALUE;
    }
    return INVALID_HANDLE_VALUE;
}

}  // namespace

std::FILE* openDeviceStream(const CString& path, const char* mode, DWORD& error, const CString& stagingFolder)
{
    OpenWay way {};
    if (!openWayOf(mode, way)) {
        error = ERROR_INVALID_PARAMETER;
        return nullptr;
    }
    if (way.disposition == CREATE_ALWAYS) {
        // The file is opened as below but not emptied, so that an open refused there (a folder, a
        // read-only file, one held without sharing) is refused here; the bytes go beside it.
        HANDLE target = CreateFileW(path.GetString(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (target == INVALID_HANDLE_VALUE) {
            error = GetLastError();
            return nullptr;
        }
        CloseHandle(target);
        error = 0;
        if (std::FILE* stream = replacingStream(path, stagingFolder, way.access, mode, error))
            return stream;
        if (error != 0)
            return nullptr;
        // No file beside it (a name too long, say): the file is written in place.
    }
    HANDLE file = CreateFileW(path.GetString(), way.access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              way.disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = GetLastError();
        return nullptr;
    }
    return streamOver(file, way.append, mode, error);
}

std::FILE* openTemporaryDeviceStream(DWORD& error)
{
    CString path;
    HANDLE file = createTemporaryFile(path, GENERIC_READ | GENERIC_WRITE,
                                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, error);
    if (file == INVALID_HANDLE_VALUE)
        return nullptr;
    return streamOver(file, false, "w+b", error);
}

bool makeTemporaryDeviceFile(CString& path, DWORD& error)
{
    HANDLE file = createTemporaryFile(path, GENERIC_WRITE, FILE_ATTRIBUTE_NORMAL, error);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(file);
    return true;
}

std::FILE* openEmptyStream(DWORD& error)
{
    const cookie_io_functions_t functions {&readNothing, nullptr, nullptr, nullptr};
    std::FILE* stream = fopencookie(nullptr, "r", functions);
    if (!stream)
        error = ERROR_NOT_ENOUGH_MEMORY;
    return stream;
}
