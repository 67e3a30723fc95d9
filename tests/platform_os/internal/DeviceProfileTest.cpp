/*
 * Checks how the text of .device/profile.ini turns into the values the device reports, both
 * through the platform::profile functions and through the system calls that draw on them. A test
 * makes a temporary device root, puts a profile in it and then asks for values. The parsed profile
 * is kept after its first use, so the file has to be in place before the first question, or the
 * cache has to be reset. Tables whose rows need different profiles therefore make a new root for
 * each row.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <string>

#include "common/TempDeviceRoot.h"
#include "platform/base/CodePage.h"
#include "platform/os/device/DeviceProfile.h"
#include "platform/os/system/DeviceInfoApi.h"
#include "platform/os/system/LocaleApi.h"
#include "platform/os/system/SystemApi.h"

TEST(DeviceProfile, DefaultsWithoutAProfileFile)
{
    TempDeviceRoot device;
    // With no profile written, the answer is the default the caller passes; the code pages below
    // take no default and fall back to 1252 and 437.
    EXPECT_EQ(platform::profileString("System", "PlatformType", u"PocketPC"), u"PocketPC");
    EXPECT_EQ(platform::profileInt("Version", "Build", 3122), 3122);
    EXPECT_EQ(platform::profileAnsiCodePage(), 1252u);
    EXPECT_EQ(platform::profileOemCodePage(), 437u);
    EXPECT_EQ(GetACP(), 1252u);
    EXPECT_EQ(GetOEMCP(), 437u);
    EXPECT_TRUE(platform::profileKeys("Screen").empty());
}

TEST(DeviceProfile, ReadsSectionsKeysAndNumbers)
{
    TempDeviceRoot device;
    // The text opens with a UTF-8 byte order mark, which must not spoil the first line. Section
    // and key names are written in one case and asked for in another, and blanks around a key and
    // its value are dropped.
    device.profile("\xEF\xBB\xBF; a handheld with a Greek user\n"
                   "[system]\n"
                   "  AnsiCodePage = 1253 \n"
                   "OemCodePage=737\n"
                   "UserLanguage=0x0408\n"
                   "# a comment\n"
                   "[Screen]\nWidth=240\nHeight=320\nWidth=480\nName=\xCE\x9F\xCE\xB8\xCF\x8C\xCE\xBD\xCE\xB7\n"
                   "Bad=12abc\nNegative=-5\n"
                   "no equals sign\n");
    EXPECT_EQ(platform::profileInt("SYSTEM", "ansicodepage", 0), 1253);
    EXPECT_EQ(platform::profileInt("System", "UserLanguage", 0), 0x0408);
    EXPECT_EQ(platform::profileInt("Screen", "Width", 0), 480);  // a later key wins
    // Digits followed by other text are no number at all: the answer is the default 7, not the
    // leading 12.
    EXPECT_EQ(platform::profileInt("Screen", "Bad", 7), 7);
    EXPECT_EQ(platform::profileInt("Screen", "Negative", 0), -5);
    EXPECT_EQ(platform::profileString("Screen", "Name", u""), u"\u039F\u03B8\u03CC\u03BD\u03B7");
    EXPECT_EQ(platform::profileString("Screen", "Missing", u"fallback"), u"fallback");
    // Keys keep their written case and the order of their first appearance. Width is written twice
    // but listed once, in its first place, though its value comes from the later line; the line
    // without an equals sign adds no key.
    EXPECT_EQ(platform::profileKeys("screen"),
              (std::vector<std::string> {"Width", "Height", "Name", "Bad", "Negative"}));
    EXPECT_EQ(GetACP(), 1253u);
    EXPECT_EQ(GetOEMCP(), 737u);
}

TEST(DeviceProfile, IsReadOnceUntilTheRootIsReset)
{
    TempDeviceRoot device;
    device.profile("[Version]\nMajor=5\n");
    EXPECT_EQ(platform::profileInt("Version", "Major", 6), 5);
    // The file now says 7, yet the next answer is still 5, because it comes from the profile
    // already parsed. Only after the reset is the file read again.
    device.write(".device/profile.ini", "[Version]\nMajor=7\n");
    EXPECT_EQ(platform::profileInt("Version", "Major", 6), 5);
    platform::resetDeviceRootForTests();
    EXPECT_EQ(platform::profileInt("Version", "Major", 6), 7);
}

TEST(DeviceProfile, NumbersOutOfRangeFallBackToTheDefault)
{
    TempDeviceRoot device;
    // Values must fit a signed 64-bit number: -9223372036854775808 is the lowest taken, and one
    // less gives the default. Hexadecimal may fill all 64 bits and is taken as a bit pattern, so
    // sixteen F digits give -1, while eight give 4294967295 and are not sign-extended.
    device.profile("[N]\n"
                   "Huge=99999999999999999999\n"
                   "HugeHex=0x10000000000000000\n"
                   "Lowest=-9223372036854775808\n"
                   "BelowLowest=-9223372036854775809\n"
                   "AllBits=0xFFFFFFFFFFFFFFFF\n"
                   "State=0xFFFFFFFF\n"
                   "JustSign=-\n"
                   "JustPrefix=0x\n");
    struct Case {
        const char* key;
        long long value;
    } cases[] = {
            {"Huge", 11},        {"HugeHex", 11},    {"Lowest", std::numeric_limits<long long>::min()},
            {"BelowLowest", 11}, {"AllBits", -1},    {"State", 0xFFFFFFFFll},
            {"JustSign", 11},    {"JustPrefix", 11},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::profileInt("N", c.key, 11), c.value) << c.key;
}

// A profile that is not a plain file of sensible size is not read at all: the device answers
// with its defaults instead of hanging on a pipe or filling memory with an endless file.
TEST(DeviceProfile, UnreadableProfilesGiveTheDefaults)
{
    struct Case {
        const char* name;
        void (*make)(const std::filesystem::path& profile);
    } cases[] = {
            {"pipe", [](const std::filesystem::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }},
            {"folder", [](const std::filesystem::path& p) { std::filesystem::create_directory(p); }},
            {"endless", [](const std::filesystem::path& p) { std::filesystem::create_symlink("/dev/zero", p); }},
            {"too large",
             [](const std::filesystem::path& p) {
                 // The file starts with a valid Major=9 and goes on with 2 MiB of semicolons. A
                 // reader that took just the beginning would answer 9, so the expected 6 shows
                 // that the file is refused as a whole.
                 std::ofstream out(p, std::ios::binary);
                 out << "[Version]\nMajor=9\n" << std::string(2u << 20, ';') << '\n';
             }},
    };
    for (const Case& c : cases) {
        TempDeviceRoot device;
        device.mkdir(".device");
        c.make(device.host(".device/profile.ini"));
        // The entry was made directly on the host, so the cache is dropped to make the next
        // question look at it.
        platform::resetProfileCache();
        EXPECT_EQ(platform::profileInt("Version", "Major", 6), 6) << c.name;
        EXPECT_EQ(platform::profileAnsiCodePage(), 1252u) << c.name;
    }
}

namespace {

// The table below needs plain functions returning DWORD, so the signed metric is cast. A width of
// -5 that slipped through would show up as 4294967291.
DWORD screenWidth()
{
    return static_cast<DWORD>(GetSystemMetrics(SM_CXSCREEN));
}
DWORD screenHeight()
{
    return static_cast<DWORD>(GetSystemMetrics(SM_CYSCREEN));
}
OSVERSIONINFOW version()
{
    OSVERSIONINFOW info {};
    // The call reads this size to learn which structure it was given, so it has to be set first.
    info.dwOSVersionInfoSize = sizeof info;
    GetVersionExW(&info);
    return info;
}
DWORD timeZoneState()
{
    TIME_ZONE_INFORMATION zone {};
    // The state under test is the call's return value; the filled structure is not looked at.
    return GetTimeZoneInformation(&zone);
}
MEMORYSTATUS memory()
{
    MEMORYSTATUS status {};
    GlobalMemoryStatus(&status);
    return status;
}

}  // namespace

// Numbers the device reports from its profile: a value that is no number, negative, or too large
// for what it describes gives that number's default and one line on stderr; a value in range is
// taken as written (memory above 32 bits is clamped by the call, as before).
TEST(DeviceProfile, NumbersOutsideWhatTheyDescribeGiveTheirDefault)
{
    // Several values are chosen so that cutting them to fewer bits would look plausible:
    // 4294967396 is 2^32 + 100 and would become a width of 100, and 0x10407 would become language
    // 0x0407. A bad SystemLanguage falls back to UserLanguage when that is given, hence 0x0407
    // rather than 0x0409.
    struct Case {
        const char* profile;
        DWORD (*read)();
        DWORD expected;
        const char* logged;  // the start of the stderr line; nullptr: none
    } cases[] = {
            {"[Screen]\nWidth=-5\n", screenWidth, 480, "[Screen] Width=-5 is not a number from 1 to 32767"},
            {"[Screen]\nWidth=0\n", screenWidth, 480, "[Screen] Width=0 is not"},
            {"[Screen]\nWidth=4294967396\n", screenWidth, 480, "[Screen] Width=4294967396 is not"},
            {"[Screen]\nHeight=40000\n", screenHeight, 640, "[Screen] Height=40000 is not"},
            {"[Screen]\nHeight=0x7FFF\n", screenHeight, 32767, nullptr},
            {"[Version]\nMajor=-1\n", [] { return version().dwMajorVersion; }, 6, "[Version] Major=-1 is not"},
            {"[Version]\nBuild=4294967296\n", [] { return version().dwBuildNumber; }, 3122, "[Version] Build="},
            {"[Version]\nMinor=0xFFFFFFFF\n", [] { return version().dwMinorVersion; }, 0xFFFFFFFF, nullptr},
            {"[Version]\nPlatformId=three\n", [] { return version().dwPlatformId; }, 3, "[Version] PlatformId=three"},
            {"[Memory]\nTotalPhys=-1\n", [] { return memory().dwTotalPhys; }, 256u << 20, "[Memory] TotalPhys=-1"},
            {"[Memory]\nAvailPhys=-134217728\n", [] { return memory().dwAvailPhys; }, 128u << 20, "[Memory] AvailPhys"},
            {"[Memory]\nTotalVirtual=0xFFFFFFFFFFFFFFFF\n", [] { return memory().dwTotalVirtual; }, 1u << 30,
             "[Memory] TotalVirtual"},
            {"[Memory]\nAvailPageFile=99999999999999999999\n", [] { return memory().dwAvailPageFile; }, 0,
             "[Memory] AvailPageFile"},
            {"[Memory]\nTotalPhys=0x200000000\n", [] { return memory().dwTotalPhys; }, 0xFFFFFFFF, nullptr},
            {"[System]\nAnsiCodePage=99999999999\n", GetACP, 1252, "[System] AnsiCodePage=99999999999 is not a number from 2 to 65535"},
            {"[System]\nAnsiCodePage=0x10000\n", GetACP, 1252, "[System] AnsiCodePage=0x10000 is not"},
            {"[System]\nAnsiCodePage=0\n", GetACP, 1252, "[System] AnsiCodePage=0 is not"},
            {"[System]\nAnsiCodePage=65001\n", GetACP, 65001, nullptr},
            {"[System]\nOemCodePage=4295034233\n", GetOEMCP, 437, "[System] OemCodePage=4295034233 is not"},
            {"[System]\nOemCodePage=-1\n", GetOEMCP, 437, "[System] OemCodePage=-1 is not"},
            {"[System]\nUserLanguage=0x10407\n", [] { return DWORD {GetSystemDefaultLangID()}; }, 0x0409,
             "[System] UserLanguage=0x10407 is not a number from 0 to 65535"},
            {"[System]\nUserLanguage=0x0407\nSystemLanguage=-1\n", [] { return DWORD {GetSystemDefaultLangID()}; },
             0x0407, "[System] SystemLanguage=-1 is not"},
            {"[System]\nSystemLanguage=0xFFFF\n", [] { return DWORD {GetSystemDefaultLangID()}; }, 0xFFFF, nullptr},
            {"[TimeZone]\nState=4294967297\n", [] { return timeZoneState(); }, 0, "[TimeZone] State=4294967297 is not"},
            {"[TimeZone]\nState=0xFFFFFFFF\n", [] { return timeZoneState(); }, 0xFFFFFFFF, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.profile);
        TempDeviceRoot device;
        device.profile(c.profile);
        testing::internal::CaptureStderr();
        const DWORD first = c.read();
        // Read again to show that the fallback value stays the same and that the complaint is not
        // repeated.
        const DWORD second = c.read();
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(first, c.expected);
        EXPECT_EQ(second, c.expected);
        if (c.logged) {
            const std::string line = std::string("device profile: ") + c.logged;
            // The line must open the log, so other output ahead of it fails too; the search from
            // position 1 then finds a second copy if there is one.
            EXPECT_EQ(log.find(line), 0u) << log;
            EXPECT_EQ(log.find(line, 1), std::string::npos) << "said once: " << log;
        } else {
            EXPECT_EQ(log, "");
        }
    }
}

TEST(DeviceProfile, DiskSpaceFiguresAreTwoNumbersWithFreeWithinTotal)
{
    // Both figures are unsigned 64-bit: 2^64 - 1 is taken and 2^64 is refused. Free may equal
    // total but not exceed it, so "300,200" fails though both numbers parse.
    struct Case {
        const char* value;
        bool ok;
        ULONGLONG freeBytes, totalBytes;
    } cases[] = {
            {"1000,2000", true, 1000, 2000},
            {" 0x10 , 0x20", true, 16, 32},
            {"18446744073709551615,18446744073709551615", true, ~0ULL, ~0ULL},
            {"0,0", true, 0, 0},
            {"-5,100", false, 0, 0},
            {"5,-100", false, 0, 0},
            {"18446744073709551616,1", false, 0, 0},
            {"300,200", false, 0, 0},
            {"1000", false, 0, 0},
            {"1000,2000 bytes", false, 0, 0},
            {",", false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        TempDeviceRoot device;
        // The key is the device path itself, with its leading backslash and inner space.
        device.profile(std::string("[DiskSpace]\n\\Storage Card=") + c.value + "\n");
        // Starting from 7 shows that a refused entry leaves both outputs untouched; a row's zeros
        // are compared only when it is accepted.
        ULONGLONG freeBytes = 7;
        ULONGLONG totalBytes = 7;
        testing::internal::CaptureStderr();
        EXPECT_EQ(platform::profileDiskSpace("\\Storage Card", freeBytes, totalBytes), c.ok);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(freeBytes, c.ok ? c.freeBytes : 7);
        EXPECT_EQ(totalBytes, c.ok ? c.totalBytes : 7);
        EXPECT_EQ(log.empty(), c.ok) << log;
    }
    // This root gets no profile, so the path has no entry and the answer is false.
    TempDeviceRoot device;
    ULONGLONG freeBytes = 0;
    ULONGLONG totalBytes = 0;
    EXPECT_FALSE(platform::profileDiskSpace("\\Missing", freeBytes, totalBytes));
}
