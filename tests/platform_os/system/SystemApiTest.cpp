/*
 * Checks the time, version, memory, program path, id and debug output calls of the system layer.
 * Where a result depends on the device, a test first makes a TempDeviceRoot, writes profile text
 * into it if the defaults won't do, and then calls the function. The conversion tests need no
 * device and compare raw 64-bit file times. The debug sink and the keyboard value outlast a single
 * call, so the tests that change them put them back.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <thread>

#include "common/TempDeviceRoot.h"
#include "platform/os/system/DeviceInfoApi.h"
#include "platform/os/system/SystemApi.h"

namespace {

// Joins the two halves into one count of 100 ns ticks. The cast comes before the shift because
// shifting a 32-bit DWORD by 32 is undefined.
ULONGLONG value(const FILETIME& t)
{
    return (static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
}

// Leaves out wDayOfWeek: the tables give 0 there, while the conversion back fills in the real
// weekday, which is checked separately.
bool same(const SYSTEMTIME& a, const SYSTEMTIME& b)
{
    return a.wYear == b.wYear && a.wMonth == b.wMonth && a.wDay == b.wDay && a.wHour == b.wHour &&
           a.wMinute == b.wMinute && a.wSecond == b.wSecond && a.wMilliseconds == b.wMilliseconds;
}

}  // namespace

TEST(SystemTime, FileTimesAndSystemTimesConvertBothWays)
{
    // The third number of a time is the weekday, 0 in each row, so the conversion has to ignore
    // it: 1601 goes in as a Sunday and comes back as 1, Monday. The 2038 row is 2^31 seconds after
    // 1970: (11644473600 + 2147483648) * 10^7 = 137919572480000000.
    struct Case {
        SYSTEMTIME time;
        ULONGLONG fileTime;
        WORD dayOfWeek;
    } cases[] = {
            {{1601, 1, 0, 1, 0, 0, 0, 0}, 0, 1},                      // a Monday
            {{1970, 1, 0, 1, 0, 0, 0, 0}, 116444736000000000ULL, 4},  // a Thursday
            {{2000, 2, 0, 29, 23, 59, 59, 999}, 125963423999990000ULL, 2},
            {{2038, 1, 0, 19, 3, 14, 8, 0}, 137919572480000000ULL, 2},
            {{30827, 12, 0, 31, 23, 59, 59, 999}, 0x7FFF35F4F06C58F0ULL, 5},
    };
    for (const auto& c : cases) {
        FILETIME ft {};
        ASSERT_TRUE(SystemTimeToFileTime(&c.time, &ft)) << c.time.wYear;
        EXPECT_EQ(value(ft), c.fileTime) << c.time.wYear;
        SYSTEMTIME back {};
        ASSERT_TRUE(FileTimeToSystemTime(&ft, &back));
        EXPECT_TRUE(same(back, c.time)) << c.time.wYear;
        EXPECT_EQ(back.wDayOfWeek, c.dayOfWeek) << c.time.wYear;
    }
}

TEST(SystemTime, RefusesTimesOutOfRange)
{
    // Each row breaks one field: 1600 lies before the first file time, 2001 has no 29 February,
    // and hour 24 or millisecond 1000 is one past the last.
    const SYSTEMTIME bad[] = {
            {1600, 12, 0, 31, 0, 0, 0, 0}, {2001, 2, 0, 29, 0, 0, 0, 0},   {2000, 13, 0, 1, 0, 0, 0, 0},
            {2000, 1, 0, 0, 0, 0, 0, 0},   {2000, 1, 0, 1, 24, 0, 0, 0},   {2000, 1, 0, 1, 0, 60, 0, 0},
            {2000, 1, 0, 1, 0, 0, 60, 0},  {2000, 1, 0, 1, 0, 0, 0, 1000},
    };
    for (const auto& st : bad) {
        FILETIME ft {};
        // Cleared for each row, so that the error of the row before can't pass for this one's.
        SetLastError(0);
        EXPECT_FALSE(SystemTimeToFileTime(&st, &ft)) << st.wYear << "-" << st.wMonth << "-" << st.wDay;
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
    const FILETIME tooLate {0, 0x80000000u};
    SYSTEMTIME st {};
    EXPECT_FALSE(FileTimeToSystemTime(&tooLate, &st));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(SystemTime, ClocksAgreeAndTicksMoveForward)
{
    TempDeviceRoot device;
    FILETIME now {};
    GetSystemTimeAsFileTime(&now);
    SYSTEMTIME utc {};
    GetSystemTime(&utc);
    FILETIME fromUtc {};
    ASSERT_TRUE(SystemTimeToFileTime(&utc, &fromUtc));
    const ULONGLONG a = value(fromUtc);
    const ULONGLONG b = value(now);
    // Unsigned subtraction would wrap if the larger were taken from the smaller. The later reading
    // can be the smaller one, because SYSTEMTIME holds whole milliseconds and drops the finer
    // ticks.
    EXPECT_LT(a > b ? a - b : b - a, 10000000u);  // within a second
    EXPECT_GE(utc.wYear, 2024);

    const ULONGLONG before = GetTickCount64();
    const DWORD tickBefore = GetTickCount();
    Sleep(20);
    EXPECT_GE(GetTickCount64() - before, 20u);
    // The 32-bit count wraps after about 49.7 days; the cast keeps the difference right across the
    // wrap, e.g. 10 - 0xFFFFFFF6 gives 20.
    EXPECT_GE(static_cast<DWORD>(GetTickCount() - tickBefore), 20u);
    EXPECT_EQ(static_cast<DWORD>(GetTickCount64()) - GetTickCount(), 0u);
}

TEST(SystemTime, LocalTimeFollowsTheProfilesZone)
{
    TempDeviceRoot device;
    TIME_ZONE_INFORMATION tz {};
    EXPECT_EQ(GetTimeZoneInformation(&tz), TIME_ZONE_ID_UNKNOWN);
    EXPECT_EQ(tz.Bias, 0);
    EXPECT_EQ(std::u16string(tz.StandardName), u"UTC");

    // Bias is UTC minus local time in minutes, so zones east of Greenwich are negative. State=2
    // picks daylight time, where both biases add up: -60 + -60 = -120.
    device.profile("[TimeZone]\nBias=-60\nStandardName=W. Europe Standard Time\nDaylightName=W. Europe Daylight Time\n"
                   "DaylightBias=-60\nState=2\n");
    EXPECT_EQ(GetTimeZoneInformation(&tz), TIME_ZONE_ID_DAYLIGHT);
    EXPECT_EQ(tz.Bias, -60);
    EXPECT_EQ(tz.DaylightBias, -60);
    EXPECT_EQ(std::u16string(tz.DaylightName), u"W. Europe Daylight Time");
    // This tick count falls in November 2014, when Western Europe keeps standard time; the two
    // hours expected below show that State decides, not the date.
    const FILETIME utc {0, 0x01D00000u};
    FILETIME local {};
    ASSERT_TRUE(FileTimeToLocalFileTime(&utc, &local));
    EXPECT_EQ(value(local) - value(utc), 2ULL * 60 * 60 * 10000000ULL);  // two hours ahead of UTC

    SYSTEMTIME st {};
    GetLocalTime(&st);
    SYSTEMTIME u {};
    GetSystemTime(&u);
    // Adding 24 first keeps the remainder from going negative past midnight: local 1 and UTC 23
    // give (1 + 24 - 23) % 24 = 2.
    EXPECT_EQ((st.wHour + 24 - u.wHour) % 24, 2);
    EXPECT_EQ(GetTimeZoneInformation(nullptr), TIME_ZONE_ID_INVALID);
}

TEST(SystemInfo, VersionAndMemoryComeFromTheProfile)
{
    TempDeviceRoot device;
    OSVERSIONINFOW version {};
    version.dwOSVersionInfoSize = sizeof version;
    ASSERT_TRUE(GetVersionExW(&version));
    EXPECT_EQ(version.dwMajorVersion, 6u);
    EXPECT_EQ(version.dwMinorVersion, 0u);
    EXPECT_EQ(version.dwBuildNumber, 3122u);
    EXPECT_EQ(version.dwPlatformId, VER_PLATFORM_WIN32_CE);
    version.dwOSVersionInfoSize = 4;
    EXPECT_FALSE(GetVersionExW(&version));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);

    MEMORYSTATUS memory {};
    GlobalMemoryStatus(&memory);
    EXPECT_EQ(memory.dwLength, sizeof memory);
    EXPECT_EQ(memory.dwTotalPhys, 256u << 20);
    EXPECT_EQ(memory.dwAvailPhys, 128u << 20);
    EXPECT_EQ(memory.dwMemoryLoad, 50u);

    // Numbers may be hexadecimal or decimal: 0x5A is 90, and both memory figures are the same 8
    // GiB written in the two ways.
    device.profile("[Version]\nMajor=5\nMinor=2\nBuild=0x5A\nCSDVersion=Pro\n[Memory]\nTotalPhys="
                   "0x200000000\nAvailPhys=8589934592\n");
    version.dwOSVersionInfoSize = sizeof version;
    ASSERT_TRUE(GetVersionExW(&version));
    EXPECT_EQ(version.dwMajorVersion, 5u);
    EXPECT_EQ(version.dwMinorVersion, 2u);
    EXPECT_EQ(version.dwBuildNumber, 90u);
    EXPECT_EQ(std::u16string(version.szCSDVersion), u"Pro");
    GlobalMemoryStatus(&memory);
    EXPECT_EQ(memory.dwTotalPhys, 0xFFFFFFFFu);  // 8 GiB clamped to 32 bits
    EXPECT_EQ(memory.dwAvailPhys, 0xFFFFFFFFu);

    device.profile("[Memory]\nSource=host\n");
    GlobalMemoryStatus(&memory);
    EXPECT_GT(memory.dwTotalPhys, 0u);
}

// The load is the share of physical memory in use, rounded up: none in use is 0 % however large the
// figures (their product by 100 passes 64 bits), any use shows, all in use is 100 %.
TEST(SystemInfo, MemoryLoadIsTheShareOfPhysicalMemoryInUse)
{
    // The figures are text so that they reach the profile exactly as written. For 3 and 1, two of
    // three bytes are in use, 66.7 %, which becomes 67.
    struct Case {
        const char* total;
        const char* available;
        DWORD load;
    } cases[] = {
            {"0", "0", 0},
            {"1", "1", 0},
            {"1000000000000000000", "1000000000000000000", 0},
            {"0x7FFFFFFFFFFFFFFF", "0x7FFFFFFFFFFFFFFF", 0},
            {"0x7FFFFFFFFFFFFFFF", "0x7FFFFFFFFFFFFFFE", 1},
            {"0x7FFFFFFFFFFFFFFF", "1", 100},
            {"0x7FFFFFFFFFFFFFFF", "0", 100},
            {"0x200000000", "0x100000000", 50},
            {"3", "1", 67},
            {"100", "101", 0},  // more available than there is: all of it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.total) + " " + c.available);
        TempDeviceRoot device;
        device.profile(std::string("[Memory]\nTotalPhys=") + c.total + "\nAvailPhys=" + c.available + "\n");
        MEMORYSTATUS memory {};
        GlobalMemoryStatus(&memory);
        EXPECT_EQ(memory.dwMemoryLoad, c.load);
    }
}

TEST(SystemInfo, ProgramPathIsSeenUnderHostOutsideTheRoot)
{
    TempDeviceRoot device;
    const std::string name = std::filesystem::read_symlink("/proc/self/exe").filename().string();
    // The program lies outside the temporary root, so only its file name follows \Host\. Widening
    // char by char is right for ASCII names only.
    const std::u16string expected = u"\\Host\\" + std::u16string(name.begin(), name.end());
    WCHAR path[MAX_PATH] = {};
    EXPECT_EQ(GetModuleFileNameW(nullptr, path, MAX_PATH), expected.size());
    EXPECT_EQ(std::u16string(path), expected);

    WCHAR small[5] = {u'x', u'x', u'x', u'x', u'x'};
    SetLastError(0);
    EXPECT_EQ(GetModuleFileNameW(nullptr, small, 5), 5u);  // cut, and the size is returned
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(std::u16string(small), u"\\Hos");
    EXPECT_EQ(GetModuleFileNameW(reinterpret_cast<HMODULE>(0x1234), path, MAX_PATH), 0u);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

TEST(SystemInfo, ProgramUnderTheRootHasItsDevicePath)
{
    // Point the root at the folder above the program: the program then lies under the root.
    TempDeviceRoot device;
    // With the program at /a/b/t the root becomes /a and the expected device path \b\t.
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe");
    ::setenv("KX_DEVICE_ROOT", exe.parent_path().parent_path().c_str(), 1);
    platform::resetDeviceRootForTests();
    const std::string tail = exe.parent_path().filename().string() + "\\" + exe.filename().string();
    WCHAR path[MAX_PATH] = {};
    ASSERT_GT(GetModuleFileNameW(nullptr, path, MAX_PATH), 0u);
    EXPECT_EQ(std::u16string(path), u"\\" + std::u16string(tail.begin(), tail.end()));
    std::filesystem::path host;
    EXPECT_TRUE(platform::mapDevicePath(u"\\Host", host));
    EXPECT_EQ(host, exe.parent_path().parent_path() / "Host");  // no longer the program's folder
}

TEST(SystemInfo, IdsAndDebugOutput)
{
    EXPECT_EQ(GetCurrentProcessId(), static_cast<DWORD>(::getpid()));
    EXPECT_EQ(GetCurrentThreadId(), static_cast<DWORD>(::getpid()));  // the main thread's id is the process id
    DWORD other = 0;
    // join() ends the thread before its id is read here, so the two threads never touch the
    // variable at once.
    std::thread([&] { other = GetCurrentThreadId(); }).join();
    EXPECT_NE(other, GetCurrentThreadId());

    std::u16string seen;
    // The sink holds seen by reference, so it must be taken out before seen goes out of scope.
    platform::setDebugOutputSink([&](std::u16string_view text) { seen += text; });
    OutputDebugStringW(u"line one\r\n");
    OutputDebugStringW(nullptr);
    EXPECT_EQ(seen, u"line one\r\n");
    platform::setDebugOutputSink({});
    OutputDebugStringW(u"to stderr only with KX_DEBUG_OUTPUT=1\r\n");
    EXPECT_EQ(seen, u"line one\r\n");
}

TEST(SystemInfo, TheKeyboardsDeviceValueIsKeptUntilPutBack)
{
    UINT before = 1234;
    ASSERT_TRUE(SystemParametersInfoW(SPI_VALUE65, 0, &before, 0));
    EXPECT_NE(1234u, before);
    // With a null pointer this action stores its second argument; with a buffer it reads the
    // value. The first value is stored again below, since 248 would otherwise remain.
    ASSERT_TRUE(SystemParametersInfoW(SPI_VALUE65, 248, nullptr, 0));
    UINT now = 0;
    ASSERT_TRUE(SystemParametersInfoW(SPI_VALUE65, 0, &now, 0));
    EXPECT_EQ(248u, now);
    ASSERT_TRUE(SystemParametersInfoW(SPI_VALUE65, before, nullptr, 0));
    ASSERT_TRUE(SystemParametersInfoW(SPI_VALUE65, 0, &now, 0));
    EXPECT_EQ(before, now);
    // Other actions still need their buffer.
    EXPECT_FALSE(SystemParametersInfoW(SPI_GETWORKAREA, 0, nullptr, 0));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
}
