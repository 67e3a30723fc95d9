// The device's system functions: the program's path, process and thread ids, ticks and clocks,
// time zone, memory status, debugger output and the OS version.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/base/WinError.h"
#include "platform/base/WinTypes.h"

// The device path of a module: nullptr names the running program, whose path is its device path
// when it lies under the root and "\Host\<file name>" otherwise; a handle of LoadLibraryW names
// that module. Returns the length without the NUL. A too-small buffer receives the first
// size-1 units and a NUL; the call returns size with ERROR_INSUFFICIENT_BUFFER. An unknown
// module: 0 with ERROR_MOD_NOT_FOUND.
DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size);

DWORD GetCurrentProcessId();
DWORD GetCurrentThreadId();  // the kernel's thread id

namespace platform {
// Names the calling thread for debuggers and process listings (at most 15 bytes are kept), and
// reads that name back; the device has no such names, the host's tools show them.
void setCurrentThreadName(const char* name);
std::string getCurrentThreadName();
}  // namespace platform

DWORD GetTickCount();        // milliseconds of a monotonic clock, wrapping at 32 bits
ULONGLONG GetTickCount64();  // the same without wrapping
void Sleep(DWORD milliseconds);

void GetSystemTime(SYSTEMTIME* time);  // UTC with milliseconds
void GetLocalTime(SYSTEMTIME* time);   // UTC moved by the profile's time-zone bias
void GetSystemTimeAsFileTime(FILETIME* time);
// Times before 1601 or after 30827 and fields out of range fail with ERROR_INVALID_PARAMETER.
BOOL FileTimeToSystemTime(const FILETIME* fileTime, SYSTEMTIME* systemTime);
BOOL SystemTimeToFileTime(const SYSTEMTIME* systemTime, FILETIME* fileTime);
// UTC moved by the zone's current bias. A time with the top bit set fails with
// ERROR_INVALID_PARAMETER; a result before 1601 or past the largest time is held at that end.
BOOL FileTimeToLocalFileTime(const FILETIME* utc, FILETIME* local);

struct TIME_ZONE_INFORMATION {
    LONG Bias;
    WCHAR StandardName[32];
    SYSTEMTIME StandardDate;
    LONG StandardBias;
    WCHAR DaylightName[32];
    SYSTEMTIME DaylightDate;
    LONG DaylightBias;
};
using LPTIME_ZONE_INFORMATION = TIME_ZONE_INFORMATION*;

constexpr DWORD TIME_ZONE_ID_UNKNOWN = 0;
constexpr DWORD TIME_ZONE_ID_STANDARD = 1;
constexpr DWORD TIME_ZONE_ID_DAYLIGHT = 2;
constexpr DWORD TIME_ZONE_ID_INVALID = 0xFFFFFFFFu;

// The zone from the device profile; returns its state (TIME_ZONE_ID_*). Biases beyond a day
// (1440 minutes either way) are held at a day. A null argument gives TIME_ZONE_ID_INVALID with
// ERROR_INVALID_PARAMETER.
DWORD GetTimeZoneInformation(LPTIME_ZONE_INFORMATION information);

struct MEMORYSTATUS {
    DWORD dwLength;
    DWORD dwMemoryLoad;
    DWORD dwTotalPhys;
    DWORD dwAvailPhys;
    DWORD dwTotalPageFile;
    DWORD dwAvailPageFile;
    DWORD dwTotalVirtual;
    DWORD dwAvailVirtual;
};
using LPMEMORYSTATUS = MEMORYSTATUS*;

// Physical and virtual memory from the device profile (or the host's /proc/meminfo when the
// profile asks for it), each clamped to 32 bits; a negative figure gives its default.
void GlobalMemoryStatus(LPMEMORYSTATUS status);

// Debugger output: to the sink installed by platform::setDebugOutputSink, else to stderr (as
// UTF-8) when KX_DEBUG_OUTPUT=1, else nowhere.
void OutputDebugStringW(LPCWSTR text);

// Whether a debugger is attached to the process (on Linux: a tracer holds it).
BOOL IsDebuggerPresent();

struct OSVERSIONINFOW {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    WCHAR szCSDVersion[128];
};
using LPOSVERSIONINFOW = OSVERSIONINFOW*;

constexpr DWORD VER_PLATFORM_WIN32_CE = 3;

// The version from the device profile (a number that is negative or past 32 bits gives its
// default). dwOSVersionInfoSize must be at least
// sizeof(OSVERSIONINFOW), else FALSE with ERROR_INSUFFICIENT_BUFFER.
BOOL GetVersionExW(LPOSVERSIONINFOW information);

namespace platform {

// Where OutputDebugStringW goes (tests); an empty function restores the default.
void setDebugOutputSink(std::function<void(std::u16string_view)> sink);

// 100 ns units since 1601 of a point in time given as nanoseconds since 1970 (and back).
ULONGLONG fileTimeFromUnixNanoseconds(LONGLONG nanoseconds);
LONGLONG unixNanosecondsFromFileTime(ULONGLONG fileTime);

}  // namespace platform
