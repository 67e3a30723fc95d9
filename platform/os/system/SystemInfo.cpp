// Process and thread ids, memory status, debugger output and the OS version.
#include <pthread.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <mutex>
#include <sstream>
#include <string>

#include "platform/os/device/DeviceProfile.h"
#include "platform/os/internal/OsText.h"
#include "platform/os/system/SystemApi.h"

namespace {

struct DebugSink {
    std::mutex mutex;
    std::function<void(std::u16string_view)> sink;
};

DebugSink& debugSink()
{
    static DebugSink s;
    return s;
}

DWORD clamp32(unsigned long long value)
{
    return static_cast<DWORD>(std::min<unsigned long long>(value, 0xFFFFFFFFull));
}

// "MemTotal:  16308268 kB" in bytes; 0 when the line is missing.
unsigned long long meminfoBytes(const std::string& text, const std::string& key)
{
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        unsigned long long kb = 0;
        if (line.rfind(key + ":", 0) == 0 && std::sscanf(line.c_str() + key.size() + 1, " %llu", &kb) == 1)
            return kb * 1024ULL;
    }
    return 0;
}

// A [Memory] figure in bytes: a negative one is refused for the default.
unsigned long long memoryFigure(const char* key, long long fallback)
{
    return static_cast<unsigned long long>(
            platform::profileInt("Memory", key, fallback, 0, std::numeric_limits<long long>::max()));
}

// The share of physical memory in use, in whole percent rounded up (any use shows): 0 when all of
// it is available, 100 when none is. Figures of up to 64 bits each are multiplied without overflow.
DWORD memoryLoad(unsigned long long total, unsigned long long available)
{
    if (total == 0)
        return 0;
    const unsigned long long used = total - std::min(available, total);
    return static_cast<DWORD>((static_cast<unsigned __int128>(used) * 100 + total - 1) / total);
}

}  // namespace

DWORD GetCurrentProcessId()
{
    return static_cast<DWORD>(::getpid());
}

namespace {

// Asking the kernel for the thread's id is a system call, and the window layer asks on every
// message it sends and the log on every line: each thread keeps its id. A forked child's
// thread has an id of its own: the copy it inherited is dropped there.
thread_local DWORD t_knownThreadId = 0;

void forgetThreadIdInChild()
{
    t_knownThreadId = 0;
}

}  // namespace

DWORD GetCurrentThreadId()
{
    if (t_knownThreadId == 0) {
        static const bool registered = ::pthread_atfork(nullptr, nullptr, forgetThreadIdInChild) == 0;
        if (!registered)
            return static_cast<DWORD>(::gettid());
        t_knownThreadId = static_cast<DWORD>(::gettid());
    }
    return t_knownThreadId;
}

void platform::setCurrentThreadName(const char* name)
{
    if (name == nullptr)
        return;
    char kept[16] = {};
    std::strncpy(kept, name, sizeof(kept) - 1);
    ::pthread_setname_np(::pthread_self(), kept);
}

std::string platform::getCurrentThreadName()
{
    char name[16] = {};
    if (::pthread_getname_np(::pthread_self(), name, sizeof(name)) != 0)
        return std::string();
    return name;
}

void GlobalMemoryStatus(LPMEMORYSTATUS status)
{
    if (!status)
        return;
    unsigned long long totalPhys = 0;
    unsigned long long availPhys = 0;
    const std::string source = platform::profileStringUtf8("Memory", "Source", "profile");
    if (source == "host") {
        std::ifstream in("/proc/meminfo");
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        totalPhys = meminfoBytes(text, "MemTotal");
        availPhys = meminfoBytes(text, "MemAvailable");
    } else {
        totalPhys = memoryFigure("TotalPhys", 268435456LL);
        availPhys = memoryFigure("AvailPhys", 134217728LL);
    }
    availPhys = std::min(availPhys, totalPhys);
    MEMORYSTATUS result {};
    result.dwLength = sizeof(MEMORYSTATUS);
    result.dwMemoryLoad = memoryLoad(totalPhys, availPhys);
    result.dwTotalPhys = clamp32(totalPhys);
    result.dwAvailPhys = clamp32(availPhys);
    result.dwTotalPageFile = clamp32(memoryFigure("TotalPageFile", 0));
    result.dwAvailPageFile = clamp32(memoryFigure("AvailPageFile", 0));
    result.dwTotalVirtual = clamp32(memoryFigure("TotalVirtual", 1073741824LL));
    result.dwAvailVirtual = clamp32(memoryFigure("AvailVirtual", 536870912LL));
    *status = result;
}

BOOL IsDebuggerPresent()
{
    // A tracer shows in the process's status as a non-zero TracerPid.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("TracerPid:", 0) == 0)
            return line.find_first_not_of(" \t0", 10) != std::string::npos ? TRUE : FALSE;
    }
    return FALSE;
}

void OutputDebugStringW(LPCWSTR text)
{
    if (!text)
        return;
    const std::u16string_view view(text);
    std::function<void(std::u16string_view)> sink;
    {
        DebugSink& s = debugSink();
        std::lock_guard lock(s.mutex);
        sink = s.sink;
    }
    if (sink) {
        sink(view);
        return;
    }
    const char* enabled = std::getenv("KX_DEBUG_OUTPUT");
    if (enabled && std::strcmp(enabled, "1") == 0) {
        const std::string utf8 = platform::utf16ToUtf8Lossy(view);
        std::fwrite(utf8.data(), 1, utf8.size(), stderr);
    }
}

BOOL GetVersionExW(LPOSVERSIONINFOW information)
{
    if (!information) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (information->dwOSVersionInfoSize < sizeof(OSVERSIONINFOW)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    const auto number = [](const char* key, DWORD fallback) {
        return static_cast<DWORD>(platform::profileInt("Version", key, fallback, 0, 0xFFFFFFFFLL));
    };
    information->dwMajorVersion = number("Major", 6);
    information->dwMinorVersion = number("Minor", 0);
    information->dwBuildNumber = number("Build", 3122);
    information->dwPlatformId = number("PlatformId", VER_PLATFORM_WIN32_CE);
    const std::u16string csd = platform::profileString("Version", "CSDVersion", u"");
    const size_t units = std::min<size_t>(csd.size(), 127);
    std::fill(std::begin(information->szCSDVersion), std::end(information->szCSDVersion), u'\0');
    std::copy_n(csd.begin(), units, information->szCSDVersion);
    return TRUE;
}

namespace platform {

void setDebugOutputSink(std::function<void(std::u16string_view)> sink)
{
    DebugSink& s = debugSink();
    std::lock_guard lock(s.mutex);
    s.sink = std::move(sink);
}

}  // namespace platform
