/*
 * Picks the host folder that stands for the device's file system, caches it with the outcome of
 * creating it, and translates paths between it and the device's backslash form. deviceRoot fills
 * the cache under a lock, and the checks and the host-to-device mapping start from its copy. The
 * device-to-host direction is left to ResolvedPath. A reset empties the cached root first, then
 * drops the caches built on it, then runs the registered hooks, with neither of the two locks here
 * held while they run.
 */
#include "platform/os/device/DeviceRoot.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "platform/base/WinError.h"
#include "platform/os/device/DeviceProfile.h"
#include "platform/os/internal/AttributeStore.h"
#include "platform/os/internal/DevicePathInternal.h"
#include "platform/os/internal/FolderIndex.h"
#include "platform/os/internal/OsText.h"
#include "platform/os/internal/PathWalk.h"

namespace fs = std::filesystem;

namespace platform {

namespace {

struct RootState {
    std::mutex mutex;
    std::optional<fs::path> root;
    std::error_code made;  // of the creation of a root that did not exist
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

// Read once per process; a failed read is kept too, as an empty path, which makes
// hostProgramFolder answer that there is no folder.
const fs::path& programPath()
{
    static const fs::path path = [] {
        std::error_code ec;
        fs::path p = fs::read_symlink("/proc/self/exe", ec);
        return ec ? fs::path() : p;
    }();
    return path;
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

// Compares whole components, so /a/bc is not inside /a/b though the text begins alike, while /a/b
// is inside itself. Both paths must already be normalised: a ".." here is just another name.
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
        // The error is stored rather than returned: the root is cached even when it could not be
        // made, and deviceRootProblem reports the cause later.
        fs::create_directories(root, state.made);
        fs::path canonical = fs::weakly_canonical(root, ec);
        state.root = ec ? root.lexically_normal() : canonical;
    }
    return *state.root;
}

std::string deviceRootProblem()
{
    // Must come before the lock below is taken, since deviceRoot locks the same non-recursive
    // mutex.
    const fs::path root = deviceRoot();
    const std::string named = "The device root " + root.string();
    struct stat status {};
    if (::stat(root.c_str(), &status) != 0) {
        std::error_code made;
        {
            std::lock_guard lock(rootState().mutex);
            made = rootState().made;
        }
        return named + " cannot be made: " + (made ? made.message() : std::strerror(errno));
    }
    if (!S_ISDIR(status.st_mode))
        return named + " is not a folder";
    // Making an entry in a folder needs search permission as well as write permission.
    if (::access(root.c_str(), W_OK | X_OK) != 0)
        return named + " is not writable: " + std::strerror(errno);
    if (::access(root.c_str(), R_OK) != 0)
        return named + " is not readable: " + std::strerror(errno);
    return {};
}

fs::path deviceStateFolder()
{
    fs::path folder = deviceRoot() / kStateFolderName;
    // Only the folder itself: a root removed under a program that still runs (a test's device
    // gone while a program it started ends) is not made again by the program's last writes.
    std::error_code ec;
    fs::create_directory(folder, ec);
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
    resetFolderIndex();
    std::vector<std::function<void()>> hooks;
    {
        std::lock_guard lock(resetHooks().mutex);
        // The hooks are copied so that they run without the list's lock: a hook may call
        // onDeviceRootReset without deadlock, and what it adds first runs at the next reset.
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

bool mapDevicePath(LPCWSTR devicePath, fs::path& host)
{
    ResolvedPath resolved;
    if (!resolved.resolve(devicePath))
        return false;
    host = resolved.hostPath();
    return true;
}

bool hostToDevicePath(const fs::path& host, std::u16string& devicePath)
{
    std::error_code ec;
    const fs::path plain = fs::absolute(host, ec).lexically_normal();
    // Links are resolved before the comparison, so a link under the root that points elsewhere
    // counts as where it leads, not where it stands.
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
    // With root /srv/dev, the host path /srv/dev/Windows/x.dll gives the parts Windows and x.dll,
    // hence "\Windows\x.dll". The root itself gives ".", which is skipped, and the empty result
    // becomes "\" below.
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
