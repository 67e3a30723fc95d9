/*
 * Keeps one table of loaded modules, keyed by handle value and guarded by a mutex, beside a table
 * of functions offered by the built-in coredll handle. Loading finds and opens the file before
 * taking the mutex, then compares its device and inode with the table, so that the file's identity
 * and not its name decides whether it is already loaded. Symbol and path queries use the same
 * table. The built-in handle is never in it, and its loads and releases are not counted.
 */
#include "platform/os/process/ModuleApi.h"
#include "platform/base/PathSeparators.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <system_error>
#include <vector>

#include "platform/os/device/DeviceProfile.h"
#include "platform/os/device/DeviceRoot.h"
#include "platform/os/internal/OsText.h"
#include "platform/os/internal/PathWalk.h"
#include "platform/os/system/SystemApi.h"

namespace fs = std::filesystem;

namespace {

// Module handles live in their own range, apart from kernel object handles.
constexpr std::uintptr_t kCoredllHandle = 0x40000000;
constexpr std::uintptr_t kFirstModuleHandle = 0x40010000;
constexpr std::uintptr_t kModuleHandleStep = 0x10000;
constexpr char16_t kCoredllPath[] = u"\\Windows\\coredll.dll";

struct DlCloser {
    void operator()(void* handle) const
    {
        if (handle)
            ::dlclose(handle);
    }
};

struct Module {
    dev_t device = 0;  // the file's identity is the module's
    ino_t inode = 0;
    std::u16string devicePath;
    // The file stays open while the module is loaded: the library was loaded by the descriptor's
    // name in /proc, which must not name another file while the loader remembers it.
    platform::UniqueFd file;
    // Declared after the descriptor and so destroyed before it: dlclose runs while the file is
    // still open.
    std::unique_ptr<void, DlCloser> library;  // null for a module without exports
    unsigned references = 0;
};

struct Modules {
    std::mutex mutex;
    std::uintptr_t next = kFirstModuleHandle;
    std::map<std::uintptr_t, std::shared_ptr<Module>> byHandle;
    std::map<std::string, FARPROC> coredllFunctions;
};

// Both statics are initialised once, even when threads race to the first call. The built-in export
// is in place before a caller gets the reference, so that write needs no lock; later use of the
// members does.
Modules& modules()
{
    static Modules m;
    static const bool builtIns = [] {
        m.coredllFunctions["GetTickCount64"] = reinterpret_cast<FARPROC>(&GetTickCount64);
        return true;
    }();
    (void)builtIns;
    return m;
}

std::uintptr_t valueOf(HMODULE module)
{
    return reinterpret_cast<std::uintptr_t>(module);
}

bool isCoredllName(std::u16string_view name)
{
    const size_t separator = name.find_last_of(platform::kPathSeparators);
    const std::u16string_view file = separator == std::u16string_view::npos ? name : name.substr(separator + 1);
    return platform::equalNoCase(file, u"coredll.dll") || platform::equalNoCase(file, u"coredll");
}

// Reads at offset 0 without moving the file position. A file shorter than four bytes counts as no
// ELF file.
bool isElf(int fd)
{
    char magic[4] = {};
    return ::pread(fd, magic, sizeof magic, 0) == 4 && magic[0] == 0x7F && magic[1] == 'E' && magic[2] == 'L' &&
           magic[3] == 'F';
}

// The module file of a name, opened: a device path as given, a bare name in the program's folder,
// then in "\Windows". False with the error set when nothing is found.
bool locate(std::u16string_view name, platform::UniqueFd& file, struct stat& status, std::u16string& devicePath)
{
    std::vector<std::u16string> candidates;
    const bool bareName = name.find_first_of(platform::kPathSeparators) == std::u16string_view::npos;
    if (!bareName) {
        candidates.emplace_back(name);
    } else {
        WCHAR program[MAX_PATH + 1] = {};
        const DWORD length = GetModuleFileNameW(nullptr, program, MAX_PATH + 1);
        // When the path is cut, the returned length is MAX_PATH + 1 but only MAX_PATH characters
        // precede the terminator, hence the limit. On failure the length is 0, no separator is
        // found and only "\Windows" is searched.
        std::u16string folder(program, std::min<DWORD>(length, MAX_PATH));
        const size_t separator = folder.find_last_of(u'\\');
        if (separator != std::u16string::npos)
            candidates.push_back(folder.substr(0, separator + 1) + std::u16string(name));
        candidates.push_back(u"\\Windows\\" + std::u16string(name));
    }
    for (const std::u16string& candidate : candidates) {
        // A bare name is looked for in the program's own folder first, which may be "\Host".
        std::optional<platform::HostFolderAccess> ownFolder;
        // Two candidates exist only when the program's folder was found; a lone "\Windows"
        // candidate does not get this access.
        if (bareName && &candidate == &candidates.front() && candidates.size() > 1)
            ownFolder.emplace();
        platform::ResolvedPath resolved;
        if (!resolved.resolve(candidate.c_str())) {
            if (candidates.size() == 1)
                return false;  // the one path given was refused: keep its reason
            continue;
        }
        if (!resolved.target().exists() || !S_ISREG(resolved.target().status.st_mode))
            continue;
        // Opened without following a link: one put in the file's place since is refused.
        file.reset(resolved.openTarget(O_RDONLY));
        // A file that was found but cannot be opened ends the search: the next folder is not
        // tried. The status is read again from the descriptor, so that the identity used later is
        // that of the file really opened.
        if (!file.valid() || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
            SetLastError(ERROR_ACCESS_DENIED);
            return false;
        }
        devicePath = candidate;
        platform::hostToDevicePath(resolved.hostPath(), devicePath);
        return true;
    }
    SetLastError(ERROR_MOD_NOT_FOUND);
    return false;
}

bool exportListed(std::string_view name)
{
    std::istringstream list(platform::profileStringUtf8("Modules", "CoredllExports", "GetTickCount64"));
    std::string item;
    while (std::getline(list, item, ',')) {
        // Blanks around an item are dropped: " Foo " gives first 1 and last 3, so three characters
        // are compared, with regard to case. An item of blanks alone is skipped.
        const size_t first = item.find_first_not_of(" \t");
        const size_t last = item.find_last_not_of(" \t");
        if (first != std::string::npos && item.compare(first, last - first + 1, name) == 0)
            return true;
    }
    return false;
}

}  // namespace

HMODULE LoadLibraryW(LPCWSTR name)
{
    if (!name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const std::u16string_view text(name);
    if (text.empty()) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    if (isCoredllName(text))
        return reinterpret_cast<HMODULE>(kCoredllHandle);
    platform::UniqueFd file;
    struct stat status { };
    std::u16string devicePath;
    if (!locate(text, file, status, devicePath))
        return nullptr;

    Modules& m = modules();
    // Held from the search to the insertion, so that two threads loading the same file cannot both
    // miss it and add two entries.
    std::lock_guard lock(m.mutex);
    for (auto& [handle, module] : m.byHandle) {
        // Another path or a hard link to the same file gives the existing handle, and the module
        // keeps the device path of its first load.
        if (module->device == status.st_dev && module->inode == status.st_ino) {
            ++module->references;
            return reinterpret_cast<HMODULE>(handle);
        }
    }
    auto module = std::make_shared<Module>();
    module->device = status.st_dev;
    module->inode = status.st_ino;
    module->devicePath = devicePath;
    module->references = 1;
    if (isElf(file.get())) {
        // Loaded from the descriptor, never by the path's name again.
        module->library.reset(::dlopen(platform::descriptorPath(file.get()).c_str(), RTLD_NOW | RTLD_LOCAL));
        if (!module->library) {
            SetLastError(ERROR_BAD_EXE_FORMAT);
            return nullptr;
        }
        module->file = std::move(file);
    }
    // The next value only moves on, so a handle just freed is not the next one given out; the loop
    // steps over values still in use.
    std::uintptr_t value = m.next;
    while (m.byHandle.count(value))
        value += kModuleHandleStep;
    m.next = value + kModuleHandleStep;
    m.byHandle.emplace(value, std::move(module));
    return reinterpret_cast<HMODULE>(value);
}

BOOL FreeLibrary(HMODULE module)
{
    if (valueOf(module) == kCoredllHandle)
        return TRUE;
    // Outlives the lock below because dlclose may run the library's termination code, which can
    // call functions here that take the mutex.
    std::shared_ptr<Module> released;
    Modules& m = modules();
    {
        std::lock_guard lock(m.mutex);
        const auto it = m.byHandle.find(valueOf(module));
        if (it == m.byHandle.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        if (--it->second->references == 0) {
            released = std::move(it->second);
            m.byHandle.erase(it);
        }
    }
    return TRUE;  // the library is unloaded here, outside the lock, when this was the last reference
}

FARPROC GetProcAddress(HMODULE module, LPCSTR name)
{
    // Lookups by ordinal (a name pointer below 0x10000) find nothing: no module exports ordinals.
    const bool byOrdinal = reinterpret_cast<std::uintptr_t>(name) <= 0xFFFF;
    Modules& m = modules();
    // Held through dlsym, so that no other thread can drop the last reference and close the
    // library during the lookup.
    std::lock_guard lock(m.mutex);
    if (valueOf(module) == kCoredllHandle) {
        // The name must be both listed in the profile and registered. The ordinal test comes first
        // because exportListed reads the name as text.
        if (!byOrdinal && exportListed(name)) {
            const auto it = m.coredllFunctions.find(name);
            if (it != m.coredllFunctions.end())
                return it->second;
        }
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    const auto it = m.byHandle.find(valueOf(module));
    if (it == m.byHandle.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    void* symbol = (!byOrdinal && it->second->library) ? ::dlsym(it->second->library.get(), name) : nullptr;
    if (!symbol) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<FARPROC>(symbol);
}

FARPROC GetProcAddressW(HMODULE module, LPCWSTR name)
{
    // A value up to 0xFFFF, null included, is passed on as it is; converting it would read text
    // from that address.
    if (reinterpret_cast<std::uintptr_t>(name) <= 0xFFFF)
        return GetProcAddress(module, reinterpret_cast<LPCSTR>(name));
    std::string narrow;
    if (!platform::utf16ToUtf8(name, narrow)) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    return GetProcAddress(module, narrow.c_str());
}

namespace platform {

void registerCoredllExport(std::string_view name, FARPROC function)
{
    Modules& m = modules();
    std::lock_guard lock(m.mutex);
    if (function)
        m.coredllFunctions[std::string(name)] = function;
    else
        m.coredllFunctions.erase(std::string(name));
}

// Leaves the last error alone for an unknown handle; GetModuleFileNameW sets its own. It takes the
// mutex, so it must not be called with the mutex held.
bool modulePath(HMODULE module, std::u16string& devicePath)
{
    if (valueOf(module) == kCoredllHandle) {
        devicePath = kCoredllPath;
        return true;
    }
    Modules& m = modules();
    std::lock_guard lock(m.mutex);
    const auto it = m.byHandle.find(valueOf(module));
    if (it == m.byHandle.end())
        return false;
    devicePath = it->second->devicePath;
    return true;
}

}  // namespace platform

DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size)
{
    std::u16string path;
    if (module) {
        if (!platform::modulePath(module, path)) {
            SetLastError(ERROR_MOD_NOT_FOUND);
            return 0;
        }
    } else {
        std::error_code ec;
        const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
        if (ec || !platform::hostToDevicePath(exe, path)) {
            SetLastError(ERROR_MOD_NOT_FOUND);
            return 0;
        }
    }
    if (!buffer || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // The terminator needs a place too. A path of 10 characters with size 10 is cut to 9 and
    // returns 10, the size itself; with size 11 it fits and returns 10, less than the size.
    if (path.size() >= size) {
        std::copy_n(path.begin(), size - 1, buffer);
        buffer[size - 1] = 0;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    std::copy(path.begin(), path.end(), buffer);
    buffer[path.size()] = 0;
    return static_cast<DWORD>(path.size());
}
