// The module cache: one entry per loaded name with its handle and reference count.
#include "zellibs/zelutils/log/LoadedModule.h"

#include <atomic>
#include <mutex>
#include <vector>

#include "platform/os/process/ModuleApi.h"
#include "platform/os/system/SystemApi.h"
#include "zellibs/zelutils/log/Log.h"
#include "zellibs/zelutils/log/MessageReporter.h"
#include "zellibs/zelutils/log/TextTranslator.h"

namespace {

// An entry is added only after a successful load, with a count of 1, and is erased when its last
// reference is released.
struct CachedModule {
    CString name;
    HMODULE handle;
    int references;
};

// Stands outside ModuleCache so that it can still be read once the cache is destroyed.
std::atomic<bool> g_cacheGone {false};

// Lives until the end of the process; modules released during the exit clean-up after it is gone
// are left to the process's end.
struct ModuleCache {
    std::mutex lock;
    std::vector<CachedModule> entries;

    ~ModuleCache() { g_cacheGone.store(true); }

    // The caller holds the lock, and keeps it while using the returned pointer: adding or erasing
    // an entry can move the others.
    CachedModule* byName(const CString& name)
    {
        for (CachedModule& entry : entries) {
            if (entry.name == name)
                return &entry;
        }
        return nullptr;
    }
};

// The cache is built on first use. Null means it has been destroyed at exit, so each caller checks
// before locking.
ModuleCache* moduleCache()
{
    if (g_cacheGone.load())
        return nullptr;
    static ModuleCache cache;
    return &cache;
}

void logMemoryStatus()
{
    MEMORYSTATUS status {};
    status.dwLength = sizeof status;
    GlobalMemoryStatus(&status);
    LogPrintfA("Total Memory: %u bytes, Free Memory: %u bytes, Total VM: %u bytes, Free VM: %u bytes",
               status.dwTotalPhys, status.dwAvailPhys, status.dwTotalVirtual, status.dwAvailVirtual);
}

// The error code only chooses the advice: a module that was not found suggests reinstalling, any
// other error a restart.
void showLoadFailure(const CString& name, DWORD error)
{
    TextTranslator* translator = getTextTranslator();
    CString message = translator->translateA("Could not load module ");
    message += name;
    message += translator->translateA(".\r\n\r\n");
    message += translator->translateA(error == ERROR_MOD_NOT_FOUND
                                              ? "Application reinstall may be needed. "
                                              : "Save your work and quit application. Restarting device may be "
                                                "needed as well. ");
    message += translator->translateA("If the problem persists, collect application log files and contact support.");
    getMessageReporter()->showWarning(message);
}

}  // namespace

HMODULE loadModule(const CString& name, bool quiet)
{
    ModuleCache* cache = moduleCache();
    if (!cache)
        return nullptr;
    DWORD error = 0;
    {
        // Held across the search and the load, so two threads asking for the same name get one
        // entry with two references instead of two entries. The block ends before the failure is
        // reported, so the lock is not held while the warning is shown.
        std::lock_guard<std::mutex> guard(cache->lock);
        if (CachedModule* cached = cache->byName(name); cached && cached->handle) {
            ++cached->references;
            return cached->handle;
        }
        DWORD start = GetTickCount();
        HMODULE module = LoadLibraryW(name.GetString());
        // Read straight after the load, before the logging below can change it.
        error = GetLastError();
        // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10
        // gives 32 ms.
        DWORD elapsed = GetTickCount() - start;
        LogPrintfA("load %ls  %ums @%p", name.GetString(), elapsed, static_cast<void*>(module));
        if (module) {
            cache->entries.push_back({name, module, 1});
            return module;
        }
    }
    LogPrintfA("Could not load library %ls err code = %d", name.GetString(), static_cast<int>(error));
    logMemoryStatus();
    if (!quiet)
        showLoadFailure(name, error);
    // Logging and the warning may have changed the last error, so the load's own code is put back
    // for the caller.
    SetLastError(error);
    return nullptr;
}

void releaseModule(HMODULE module)
{
    ModuleCache* cache = moduleCache();
    if (!cache || !module)
        return;
    std::lock_guard<std::mutex> guard(cache->lock);
    for (auto it = cache->entries.begin(); it != cache->entries.end(); ++it) {
        if (it->handle != module)
            continue;
        // After two loads of a name the first release lowers the count from 2 to 1, and the second
        // erases the entry and frees the module. A handle that no entry holds is ignored.
        if (it->references > 1) {
            --it->references;
        } else {
            cache->entries.erase(it);
            FreeLibrary(module);
        }
        return;
    }
}

int moduleReferenceCount(const CString& name)
{
    ModuleCache* cache = moduleCache();
    if (!cache)
        return 0;
    std::lock_guard<std::mutex> guard(cache->lock);
    const CachedModule* cached = cache->byName(name);
    return cached ? cached->references : 0;
}

// A failed load shows the warning and leaves the handle null; the object stays usable, and
// getFunction then returns null.
LoadedModule::LoadedModule(const CString& name) : name_(name), handle_(loadModule(name, false)) { }

LoadedModule::~LoadedModule()
{
    if (handle_)
        releaseModule(handle_);
}

FARPROC LoadedModule::getFunction(const CString& functionName) const
{
    FARPROC address = nullptr;
    // Logged when there is no module to search, as GetProcAddressW is not called then.
    DWORD error = ERROR_INVALID_HANDLE;
    if (handle_) {
        address = GetProcAddressW(handle_, functionName.GetString());
        error = GetLastError();
    }
    if (!address)
        LogPrintfA("Missing function '%ls' in %ls. Error code: %d", functionName.GetString(), name_.GetString(),
                   static_cast<int>(error));
    return address;
}
