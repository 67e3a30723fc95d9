/*
 * Answers questions about the screen, the platform and the special folders from the device
 * profile, with built-in defaults. An installed provider takes over all screen metrics, and since
 * the work area is built through GetSystemMetrics, it follows the provider as well. Folder queries
 * go from profile or default through trimming and a length check to optional creation, and only
 * then reach the caller's buffer. The provider and one stored parameter value are shared by the
 * whole process, both atomically.
 */
#include "platform/os/system/DeviceInfoApi.h"

#include <atomic>
#include <cstring>
#include <string>

#include "platform/base/PathSeparators.h"
#include "platform/os/device/DeviceProfile.h"
#include "platform/os/files/FileApi.h"

namespace {

std::u16string defaultSpecialFolder(int folder)
{
    switch (folder) {
    case CSIDL_PROGRAMS:
        return u"\\Windows\\Start Menu\\Programs";
    case CSIDL_PERSONAL:
        return u"\\My Documents";
    case CSIDL_FAVORITES:
        return u"\\Windows\\Favorites";
    case CSIDL_STARTUP:
        return u"\\Windows\\StartUp";
    case CSIDL_RECENT:
        return u"\\Windows\\Recent";
    case CSIDL_STARTMENU:
        return u"\\Windows\\Start Menu";
    case CSIDL_DESKTOPDIRECTORY:
        return u"\\Windows\\Desktop";
    case CSIDL_FONTS:
        return u"\\Windows\\Fonts";
    case CSIDL_APPDATA:
        return u"\\Application Data";
    case CSIDL_WINDOWS:
        return u"\\Windows";
    case CSIDL_PROGRAM_FILES:
        return u"\\Program Files";
    default:
        // Empty marks an id without a default; SHGetSpecialFolderPath refuses it unless the
        // profile supplies a folder.
        return std::u16string();
    }
}

// Lets a caller set the error and return FALSE in one statement.
BOOL fail(DWORD error)
{
    SetLastError(error);
    return FALSE;
}

// Creates the folder and its missing parents.
bool createFolderChain(const std::u16string& folder)
{
    // Starting at 1 skips the leading separator, so no empty prefix is tried. The pass at `pos ==
    // size` handles the full path: "\A\B" gives "\A", then "\A\B".
    for (size_t pos = 1; pos <= folder.size(); ++pos) {
        if (pos < folder.size() && folder[pos] != u'\\' && folder[pos] != u'/')
            continue;
        const std::u16string prefix = folder.substr(0, pos);
        const DWORD attributes = GetFileAttributesW(prefix.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES)
            continue;
        // Stops at the first failure; parents created up to then remain.
        if (CreateDirectoryW(prefix.c_str(), nullptr) != TRUE)
            return false;
    }
    return true;
}

}  // namespace

namespace {
std::atomic<platform::SystemMetricsProvider> metricsProvider {nullptr};
}  // namespace

void platform::setSystemMetricsProvider(SystemMetricsProvider provider)
{
    metricsProvider.store(provider);
}

int GetSystemMetrics(int index)
{
    // Loaded once, so the pointer tested is the one called even if another thread replaces it
    // meanwhile.
    if (auto provider = metricsProvider.load())
        return provider(index);
    // Screen coordinates of the device's drawing calls are 16-bit signed numbers.
    constexpr long long kLargestScreenSide = 32767;
    switch (index) {
    case SM_CXSCREEN:
        return static_cast<int>(platform::profileInt("Screen", "Width", 480, 1, kLargestScreenSide));
    case SM_CYSCREEN:
        return static_cast<int>(platform::profileInt("Screen", "Height", 640, 1, kLargestScreenSide));
    default:
        return 0;
    }
}

BOOL SystemParametersInfoW(UINT action, UINT uiParam, PVOID pvParam, UINT)
{
    // Handled ahead of the null check below, because here a null `pvParam` is a valid request to
    // store `uiParam`.
    if (action == SPI_VALUE65) {
        static std::atomic<UINT> value {0};
        if (pvParam)
            *static_cast<UINT*>(pvParam) = value.load();
        else
            value = uiParam;
        return TRUE;
    }
    if (!pvParam)
        return fail(ERROR_INVALID_PARAMETER);
    if (action == SPI_GETWORKAREA) {
        *static_cast<RECT*>(pvParam) = RECT {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        return TRUE;
    }
    std::u16string text;
    if (action == SPI_GETPLATFORMTYPE)
        text = platform::profileString("System", "PlatformType", u"PocketPC");
    else if (action == SPI_GETPLATFORMNAME)
        text = platform::profileString("System", "PlatformName", u"");
    else
        return fail(ERROR_INVALID_PARAMETER);
    // Counted in bytes with the NUL: "PocketPC" needs (8 + 1) * 2 = 18, so a `uiParam` of 16 fails
    // and nothing is copied.
    const size_t bytes = (text.size() + 1) * sizeof(WCHAR);
    if (bytes > uiParam)
        return fail(ERROR_INSUFFICIENT_BUFFER);
    std::memcpy(pvParam, text.c_str(), bytes);
    return TRUE;
}

BOOL SHGetSpecialFolderPath(HWND, LPWSTR path, int folder, BOOL create)
{
    if (!path)
        return fail(ERROR_INVALID_PARAMETER);
    // The key is the id in decimal, so CSIDL_WINDOWS (0x24) is looked up as "36".
    const std::u16string folderPath =
            platform::profileString("SpecialFolders", std::to_string(folder), defaultSpecialFolder(folder));
    if (folderPath.empty())
        return fail(ERROR_INVALID_PARAMETER);
    std::u16string trimmed = folderPath;
    // Stops at one character, so a folder of just "\" survives.
    while (trimmed.size() > 1 && platform::isPathSeparator(trimmed.back()))
        trimmed.pop_back();
    // Equal to MAX_PATH is already too long, since the NUL needs a unit.
    if (trimmed.size() >= MAX_PATH)
        return fail(ERROR_FILENAME_EXCED_RANGE);
    // Returns without fail() so that the error left by the folder creation stands; `path` is still
    // untouched.
    if (create && !createFolderChain(trimmed))
        return FALSE;
    std::memcpy(path, trimmed.c_str(), (trimmed.size() + 1) * sizeof(WCHAR));
    return TRUE;
}
