#include "platform/os/process/NamedObjectApi.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/base/Utf8.h"
#include "platform/os/device/DeviceRoot.h"
#include "platform/os/internal/HandleTable.h"
#include "platform/os/internal/HostFile.h"
#include "platform/os/internal/PosixError.h"
#include "platform/os/internal/UniqueFd.h"

namespace {

// One open handle of a named object: its lock file, shared-locked while the handle is open.
class NamedObject : public platform::KernelObject {
public:
    explicit NamedObject(platform::UniqueFd fd) : fd_(std::move(fd)) { }

private:
    platform::UniqueFd fd_;
};

// The lock file of a name: the name's UTF-8 bytes in hexadecimal, so that any name is a file name.
bool lockFileOf(LPCWSTR name, std::filesystem::path& path)
{
    std::string bytes;
    if (!name || !*name || !platform::utf16ToUtf8(name, bytes)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    std::string file;
    for (const unsigned char c : bytes) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", c);
        file += hex;
    }
    const std::filesystem::path folder = platform::deviceStateFolder() / "named";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    path = folder / (file + ".lock");
    return true;
}

HANDLE openNamed(LPCWSTR name, bool create)
{
    std::filesystem::path path;
    if (!lockFileOf(name, path))
        return nullptr;
    std::string reason;
    platform::UniqueFd fd = platform::openStateFile(path, O_RDWR | (create ? O_CREAT : 0), reason);
    if (!fd.valid()) {
        SetLastError(errno == ENOENT ? ERROR_FILE_NOT_FOUND : platform::errorFromErrno(errno, ERROR_ACCESS_DENIED));
        return nullptr;
    }
    // Held by another process when an exclusive lock cannot be had.
    bool held = false;
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK) {
            SetLastError(platform::errorFromErrno(errno, ERROR_ACCESS_DENIED));
            return nullptr;
        }
        held = true;
    }
    if (!held && !create) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;  // the lock goes with the descriptor
    }
    // Keep a shared lock while the handle is open: others see the object, and may hold it too.
    while (::flock(fd.get(), LOCK_SH) != 0) {
        if (errno != EINTR) {
            SetLastError(platform::errorFromErrno(errno, ERROR_ACCESS_DENIED));
            return nullptr;
        }
    }
    HANDLE handle = platform::insertHandle(std::make_shared<NamedObject>(std::move(fd)));
    if (handle)
        SetLastError(held ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

}  // namespace

HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES, BOOL, LPCWSTR name)
{
    return openNamed(name, true);
}

HANDLE OpenMutexW(DWORD, BOOL, LPCWSTR name)
{
    return openNamed(name, false);
}
