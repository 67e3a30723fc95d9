#include "platform/os/internal/DevicePathParts.h"

#include <limits.h>

#include <algorithm>
#include <mutex>

#include "platform/base/PathSeparators.h"
#include "platform/base/WinError.h"
#include "platform/os/device/DeviceRoot.h"
#include "platform/os/internal/DevicePathInternal.h"
#include "platform/os/internal/OsText.h"

namespace platform {

namespace {

// The longest component the device's file systems store, in UTF-16 units.
constexpr size_t kMaxComponentUnits = 255;
// The longest name the host stores, in bytes of its UTF-8 form: a device name of up to 255 units
// may need up to 765 bytes.
constexpr size_t kMaxHostNameBytes = NAME_MAX;

bool isDriveComponent(std::u16string_view part)
{
    return part.size() >= 2 && part[1] == u':' &&
           ((part[0] >= u'A' && part[0] <= u'Z') || (part[0] >= u'a' && part[0] <= u'z'));
}

// Paths typed on the command line that may name the program's host folder, split.
struct TypedHostPaths {
    std::mutex mutex;
    std::vector<std::vector<std::u16string>> paths;
};

TypedHostPaths& typedHostPaths()
{
    static TypedHostPaths typed;
    return typed;
}

thread_local int t_hostFolderAccess = 0;

// True when `path` is the typed path `typed`, lies below it, or names a file beside it whose name
// begins with the typed name (what a writer makes on its way: "admin.xml.tmp").
bool reachedFromTyped(const std::vector<std::u16string>& path, const std::vector<std::u16string>& typed)
{
    const size_t last = typed.size() - 1;
    if (path.size() < typed.size() ||
        !std::equal(typed.begin(), typed.begin() + static_cast<std::ptrdiff_t>(last), path.begin(),
                    [](const std::u16string& a, const std::u16string& b) { return equalNoCase(a, b); }))
        return false;
    const std::u16string_view name = path[last];
    return name.size() >= typed[last].size() && equalNoCase(name.substr(0, typed[last].size()), typed[last]) &&
           (name.size() == typed[last].size() || path.size() == typed.size());
}

}  // namespace

DWORD splitDevicePath(std::u16string_view text, std::vector<std::u16string>& parts)
{
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && isPathSeparator(text[i]))
            ++i;
        size_t end = i;
        while (end < text.size() && text[end] != u'\\' && text[end] != u'/')
            ++end;
        if (end == i)
            break;
        const std::u16string_view part = text.substr(i, end - i);
        // Only a path that starts with the drive ("C:\x", "c:x") names one; "\C:" is a bad name.
        if (parts.empty() && i == 0 && isDriveComponent(part))
            return ERROR_ACCESS_DENIED;
        if (part == u"." || part == u"..")
            return ERROR_ACCESS_DENIED;
        if (part.size() > kMaxComponentUnits)
            return ERROR_FILENAME_EXCED_RANGE;
        for (char16_t unit : part) {
            if (isForbiddenNameUnit(unit))
                return ERROR_INVALID_NAME;
        }
        std::string utf8;
        if (!utf16ToUtf8(part, utf8))
            return ERROR_INVALID_NAME;
        // A name the host cannot hold can be neither found nor made: refused as too long before
        // any lookup, so that the answer never depends on what the lookups before it have seen.
        if (utf8.size() > kMaxHostNameBytes)
            return ERROR_FILENAME_EXCED_RANGE;
        parts.emplace_back(part);
        i = end;
    }
    return ERROR_SUCCESS;
}

bool mayReachHostFolder(const std::vector<std::u16string>& components)
{
    if (t_hostFolderAccess > 0)
        return true;
    TypedHostPaths& typed = typedHostPaths();
    std::lock_guard lock(typed.mutex);
    return std::any_of(typed.paths.begin(), typed.paths.end(), [&](const std::vector<std::u16string>& allowed) {
        return reachedFromTyped(components, allowed);
    });
}

HostFolderAccess::HostFolderAccess()
{
    ++t_hostFolderAccess;
}

HostFolderAccess::~HostFolderAccess()
{
    --t_hostFolderAccess;
}

void allowHostPathFromCommandLine(std::u16string_view devicePath)
{
    std::vector<std::u16string> parts;
    if (splitDevicePath(devicePath, parts) != ERROR_SUCCESS || parts.empty() || !equalNoCase(parts[0], u"Host"))
        return;
    TypedHostPaths& typed = typedHostPaths();
    std::lock_guard lock(typed.mutex);
    typed.paths.push_back(std::move(parts));
}

void forgetHostPathsForTests()
{
    TypedHostPaths& typed = typedHostPaths();
    std::lock_guard lock(typed.mutex);
    typed.paths.clear();
}

}  // namespace platform
