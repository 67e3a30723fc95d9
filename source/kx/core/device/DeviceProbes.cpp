/*
 * Answers single questions about the running system through the platform API. Registry, version
 * and text probes report a failed call as an empty optional, and the yes-or-no probes report it as
 * false, so a caller can treat an unreadable mark as one that does not match. No result is kept
 * here; each call asks the system again.
 */
#include "source/kx/core/device/DeviceProbes.h"

#include <vector>

#include "platform/os/files/FileApi.h"
#include "platform/os/process/ModuleApi.h"
#include "platform/os/registry/Registry.h"
#include "platform/os/system/DeviceInfoApi.h"
#include "platform/os/system/SystemApi.h"

namespace deviceprobe {

namespace {

constexpr REGSAM kReadAccess = 0x20019;
// 1,048,576 bytes. registryString refuses a larger reported size before it allocates the buffer.
constexpr unsigned kMaxStringBytes = 1u << 20;

// The export of the device library: reads `length` bytes of a chip register into `buffer`.
using RegisterReadFunction = BOOL (*)(BYTE* buffer, DWORD length, DWORD value);

// Owns one opened key and closes it at the end of the scope, which covers the early returns of the
// readers. It cannot be copied, since two owners would close the same handle twice.
class OpenKey {
public:
    explicit OpenKey(const CString& path, REGSAM access = kReadAccess)
    {
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, access, &key_) != ERROR_SUCCESS)
            key_ = nullptr;
    }
    ~OpenKey()
    {
        if (key_)
            RegCloseKey(key_);
    }
    OpenKey(const OpenKey&) = delete;
    OpenKey& operator=(const OpenKey&) = delete;
    HKEY get() const { return key_; }

private:
    HKEY key_ = nullptr;
};

}  // namespace

bool fileExists(const CString& path)
{
    const DWORD attributes = GetFileAttributesW(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool attributesExist(const CString& path)
{
    return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
}

bool folderExists(const CString& path)
{
    const DWORD attributes = GetFileAttributesW(path);
    // INVALID_FILE_ATTRIBUTES has every bit set, the directory bit included, so without the first
    // test a missing path would count as a folder.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool entryPresent(const CString& path)
{
    WIN32_FIND_DATAW entry {};
    HANDLE search = FindFirstFileW(path, &entry);
    if (search == INVALID_HANDLE_VALUE)
        return false;
    FindClose(search);
    return true;
}

// One unit more than the capacity stays zero, so the text ends inside the buffer even when the
// value fills it without a terminating zero.
std::optional<CString> registryText(const CString& key, const CString& name, unsigned capacity)
{
    OpenKey opened(key);
    if (!opened.get())
        return std::nullopt;
    std::vector<WCHAR> buffer(static_cast<size_t>(capacity) + 1, u'\0');
    DWORD type = 0;
    // The size is in bytes and leaves out the spare unit: capacity 20 offers 40 bytes of a 21-unit
    // buffer. A longer value makes the query fail instead of being cut.
    DWORD size = capacity * static_cast<DWORD>(sizeof(WCHAR));
    if (RegQueryValueExW(opened.get(), name, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &size) !=
        ERROR_SUCCESS)
        return std::nullopt;
    return CString(buffer.data());
}

std::optional<CString> registryString(const CString& key, const CString& name)
{
    OpenKey opened(key);
    if (!opened.get())
        return std::nullopt;
    DWORD type = 0;
    DWORD size = 0;
    // Without a buffer the query only reports the type and the size in bytes, which are checked
    // before anything is allocated.
    if (RegQueryValueExW(opened.get(), name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
        return std::nullopt;
    if ((type != REG_SZ && type != REG_EXPAND_SZ) || size > kMaxStringBytes)
        return std::nullopt;
    std::vector<WCHAR> buffer(size / sizeof(WCHAR) + 2, u'\0');
    if (RegQueryValueExW(opened.get(), name, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &size) !=
        ERROR_SUCCESS)
        return std::nullopt;
    // The second query sets size to the bytes really read, and a stored string may lack its
    // terminating zero. For 11 bytes the zero goes to index 5, which also drops the odd last byte.
    buffer[size / sizeof(WCHAR)] = u'\0';
    return CString(buffer.data());
}

bool registryKeyExists(const CString& key)
{
    // Asks for no access rights, because the key is only opened and no value is read.
    OpenKey opened(key, 0);
    return opened.get() != nullptr;
}

namespace {

std::optional<OSVERSIONINFOW> versionInfo()
{
    OSVERSIONINFOW version {};
    // GetVersionExW fails unless the structure carries its own size.
    version.dwOSVersionInfoSize = sizeof version;
    if (GetVersionExW(&version) != TRUE)
        return std::nullopt;
    return version;
}

std::optional<CString> parameterText(UINT action, UINT bytes)
{
    std::vector<WCHAR> buffer(bytes / sizeof(WCHAR) + 1, u'\0');
    if (SystemParametersInfoW(action, bytes, buffer.data(), 0) != TRUE)
        return std::nullopt;
    buffer.back() = u'\0';
    return CString(buffer.data());
}

}  // namespace

std::optional<int> osVersion()
{
    const auto version = versionInfo();
    if (!version)
        return std::nullopt;
    // Version 5.2 becomes 502 and 7.0 becomes 700, the scale the detection compares against.
    return static_cast<int>(version->dwMajorVersion * 100 + version->dwMinorVersion);
}

std::optional<int> osMajorVersion()
{
    const auto version = versionInfo();
    if (!version)
        return std::nullopt;
    return static_cast<int>(version->dwMajorVersion);
}

std::optional<CString> platformType()
{
    return parameterText(SPI_GETPLATFORMTYPE, 256);
}

std::optional<CString> platformName()
{
    return parameterText(SPI_GETPLATFORMNAME, 512);
}

std::optional<CString> windowsFolder()
{
    WCHAR buffer[MAX_PATH + 1] = {};
    if (SHGetSpecialFolderPath(nullptr, buffer, CSIDL_WINDOWS, FALSE) != TRUE)
        return std::nullopt;
    buffer[MAX_PATH] = u'\0';
    return CString(buffer);
}

int screenWidth()
{
    return GetSystemMetrics(SM_CXSCREEN);
}

int screenHeight()
{
    return GetSystemMetrics(SM_CYSCREEN);
}

bool registerProbe()
{
    HMODULE library = LoadLibraryW(u"\\Windows\\RVAPI.dll");
    if (!library)
        return false;
    const auto read = reinterpret_cast<RegisterReadFunction>(GetProcAddress(library, "RVGetI2CRegister"));
    if (!read) {
        FreeLibrary(library);
        return false;
    }
    // The last byte starts at zero, so a read that leaves the buffer untouched fails the test
    // below. The function's return value is not looked at.
    BYTE buffer[3] = {32, 0, 0};
    read(buffer, 3, 32);
    FreeLibrary(library);
    // Only the top three bits count, and they must be 010: 0x40 to 0x5F pass, 0x60 does not.
    return (buffer[2] & 0xE0) == 0x40;
}

}  // namespace deviceprobe
