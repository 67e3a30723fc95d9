#include "platform/os/device/DeviceRoot.h"

#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/base/WinError.h"
#include "platform/os/internal/AttributeStore.h"
#include "platform/os/internal/DevicePathInternal.h"
#include "platform/os/internal/DeviceProfile.h"
#include "platform/os/internal/OsText.h"

namespace fs = std::filesystem;

namespace platform {

namespace {

// The longest component the device's file systems store, in UTF-16 units.
constexpr size_t kMaxComponentUnits = 255;
// Symbolic links followed in a chain before the path is refused.
constexpr int kMaxLinkHops = 40;

struct RootState {
    std::mutex mutex;
    std::optional<fs::path> root;
};

RootState& rootState()
{
    static RootState state;
    return state;
}

struct ResetHooks {
    std::mutex mutex;
    std::vector<std::function<void()>> hooks;
};

ResetHooks& resetHooks()
{
    static ResetHooks hooks;
    return hooks;
}

const fs::path& programPath()
{
    static const fs::path path = [] {
        std::error_code ec;
        fs::path p = fs::read_symlink("/proc/self/exe", ec);
        return ec ? fs::path() : p;
    }();
    return path;
}

// Resolves a path whose last component may be a symbolic link (or a chain of them) and tells
// whether the place it finally names lies under `base`. A dangling link is judged by where it
// points, since creating a file through it would create the target.
bool resolvesWithin(fs::path p, const fs::path& base)
{
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        std::error_code ec;
        const fs::file_status st = fs::symlink_status(p, ec);
        if (!fs::is_symlink(st)) {
            const fs::path resolved = fs::weakly_canonical(p, ec);
            return !ec && pathWithin(resolved, base) && !isDeviceStatePath(resolved);
        }
        const fs::path target = fs::read_symlink(p, ec);
        if (ec)
            return false;
        const fs::path next = target.is_absolute() ? target : p.parent_path() / target;
        const fs::path parent = fs::weakly_canonical(next.parent_path(), ec);
        if (ec)
            return false;
        p = parent / next.filename();
    }
    return false;
}

bool isDriveComponent(std::u16string_view part)
{
    return part.size() >= 2 && part[1] == u':' &&
           ((part[0] >= u'A' && part[0] <= u'Z') || (part[0] >= u'a' && part[0] <= u'z'));
}

// Splits at runs of "\" and "/" and checks each component. On refusal sets the error and
// returns false.
bool splitComponents(std::u16string_view text, std::vector<std::string>& parts, std::vector<std::u16string>& wide)
{
    size_t i = 0;
    bool first = true;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == u'\\' || text[i] == u'/'))
            ++i;
        size_t end = i;
        while (end < text.size() && text[end] != u'\\' && text[end] != u'/')
            ++end;
        if (end == i)
            break;
        const std::u16string_view part = text.substr(i, end - i);
        // Only a path that starts with the drive ("C:\x", "c:x") names one; "\C:" is a bad name.
        if (first && i == 0 && isDriveComponent(part)) {
            SetLastError(ERROR_ACCESS_DENIED);
            return false;
        }
        if (part == u"." || part == u"..") {
            SetLastError(ERROR_ACCESS_DENIED);
            return false;
        }
        if (part.size() > kMaxComponentUnits) {
            SetLastError(ERROR_FILENAME_EXCED_RANGE);
            return false;
        }
        for (char16_t unit : part) {
            if (isForbiddenNameUnit(unit)) {
                SetLastError(ERROR_INVALID_NAME);
                return false;
            }
        }
        std::string utf8;
        if (!utf16ToUtf8(part, utf8)) {
            SetLastError(ERROR_INVALID_NAME);
            return false;
        }
        parts.push_back(std::move(utf8));
        wide.emplace_back(part);
        first = false;
        i = end;
    }
    return true;
}

// The entry of `folder` whose name equals `wanted` without regard to case; the smallest such
// name when several do, so the answer does not depend on the listing order.
std::optional<std::string> findNoCase(const fs::path& folder, std::u16string_view wanted)
{
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec)
        return std::nullopt;
    std::optional<std::string> best;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec)
            break;
        const std::string name = it->path().filename().string();
        std::u16string wideName;
        if (!utf8ToUtf16(name, wideName) || !equalNoCase(wideName, wanted))
            continue;
        if (!best || name < *best)
            best = name;
    }
    return best;
}

}  // namespace

bool isForbiddenNameUnit(char16_t unit)
{
    if (unit < 32)
        return true;
    switch (unit) {
    case u'<':
    case u'>':
    case u':':
    case u'"':
    case u'|':
    case u'?':
    case u'*':
        return true;
    default:
        return false;
    }
}

bool pathWithin(const fs::path& path, const fs::path& base)
{
    auto p = path.begin();
    for (auto b = base.begin(); b != base.end(); ++b, ++p) {
        if (b->empty() && std::next(b) == base.end())
            break;  // a trailing separator of the base
        if (p == path.end() || *p != *b)
            return false;
    }
    return true;
}

fs::path deviceRoot()
{
    RootState& state = rootState();
    std::lock_guard lock(state.mutex);
    if (!state.root) {
        const char* env = std::getenv("KX_DEVICE_ROOT");
        std::error_code ec;
        fs::path root = (env && *env) ? fs::path(env) : fs::path("device");
        root = fs::absolute(root, ec);
        fs::create_directories(root, ec);
        fs::path canonical = fs::weakly_canonical(root, ec);
        state.root = ec ? root.lexically_normal() : canonical;
    }
    return *state.root;
}

bool isDeviceStatePath(const fs::path& host)
{
    return pathWithin(host, deviceRoot() / kStateFolderName);
}

fs::path deviceStateFolder()
{
    fs::path folder = deviceRoot() / kStateFolderName;
    std::error_code ec;
    fs::create_directories(folder, ec);
    return folder;
}

void resetDeviceRootForTests()
{
    {
        RootState& state = rootState();
        std::lock_guard lock(state.mutex);
        state.root.reset();
    }
    resetProfileCache();
    resetAttributeStore();
    std::vector<std::function<void()>> hooks;
    {
        std::lock_guard lock(resetHooks().mutex);
        hooks = resetHooks().hooks;
    }
    for (const auto& hook : hooks)
        hook();
}

void onDeviceRootReset(std::function<void()> hook)
{
    if (!hook)
        return;
    std::lock_guard lock(resetHooks().mutex);
    resetHooks().hooks.push_back(std::move(hook));
}

fs::path hostProgramFolder()
{
    const fs::path& exe = programPath();
    if (exe.empty() || pathWithin(exe, deviceRoot()))
        return {};
    return exe.parent_path();
}

bool hostPathStaysInside(const fs::path& host)
{
    if (resolvesWithin(host, deviceRoot()))
        return true;
    const fs::path hostFolder = hostProgramFolder();
    return !hostFolder.empty() && resolvesWithin(host, hostFolder);
}

// Length limits: the device refuses a path of more than MAX_PATH units or a name of more than 255
// units with ERROR_FILENAME_EXCED_RANGE; the same answer is given here.
bool mapDevicePath(LPCWSTR devicePath, fs::path& host)
{
    if (!devicePath) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    const std::u16string_view text(devicePath);
    if (text.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    if (text.size() > MAX_PATH) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return false;
    }
    std::vector<std::string> parts;
    std::vector<std::u16string> wide;
    if (!splitComponents(text, parts, wide))
        return false;

    size_t first = 0;
    fs::path base = deviceRoot();
    if (!wide.empty() && equalNoCase(wide[0], u"Host")) {
        fs::path hostFolder = hostProgramFolder();
        if (!hostFolder.empty()) {
            base = std::move(hostFolder);
            first = 1;
        }
    }

    fs::path current = base;
    bool existing = true;
    for (size_t i = first; i < parts.size(); ++i) {
        std::string name = parts[i];
        std::error_code ec;
        if (existing && !fs::exists(fs::symlink_status(current / name, ec))) {
            if (auto match = findNoCase(current, wide[i]))
                name = std::move(*match);
        }
        current /= name;
        if (!existing)
            continue;
        const fs::file_status linkStatus = fs::symlink_status(current, ec);
        if (fs::is_symlink(linkStatus) && !resolvesWithin(current, base)) {
            SetLastError(ERROR_ACCESS_DENIED);
            return false;
        }
        existing = fs::is_directory(fs::status(current, ec));
    }
    if (!resolvesWithin(current, base)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    host = std::move(current);
    return true;
}

bool hostToDevicePath(const fs::path& host, std::u16string& devicePath)
{
    std::error_code ec;
    const fs::path plain = fs::absolute(host, ec).lexically_normal();
    fs::path absolute = fs::weakly_canonical(plain, ec);
    if (ec)
        absolute = plain;
    const fs::path root = deviceRoot();
    fs::path base;
    std::u16string prefix;
    if (pathWithin(absolute, root)) {
        base = root;
    } else {
        base = hostProgramFolder();
        if (base.empty() || !pathWithin(absolute, base)) {
            SetLastError(ERROR_ACCESS_DENIED);
            return false;
        }
        prefix = u"\\Host";
    }
    std::u16string result = prefix;
    for (const fs::path& part : absolute.lexically_relative(base)) {
        if (part.empty() || part == ".")
            continue;
        std::u16string wideName;
        if (!utf8ToUtf16(part.string(), wideName)) {
            SetLastError(ERROR_INVALID_NAME);
            return false;
        }
        result += u'\\';
        result += wideName;
    }
    devicePath = result.empty() ? u"\\" : result;
    return true;
}

}  // namespace platform
