#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <string>

#include "common/TempDeviceRoot.h"
#include "platform/base/CodePage.h"
#include "platform/os/internal/DeviceProfile.h"

TEST(DeviceProfile, DefaultsWithoutAProfileFile)
{
    TempDeviceRoot device;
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
    EXPECT_EQ(platform::profileInt("Screen", "Bad", 7), 7);
    EXPECT_EQ(platform::profileInt("Screen", "Negative", 0), -5);
    EXPECT_EQ(platform::profileString("Screen", "Name", u""), u"\u039F\u03B8\u03CC\u03BD\u03B7");
    EXPECT_EQ(platform::profileString("Screen", "Missing", u"fallback"), u"fallback");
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
    device.write(".device/profile.ini", "[Version]\nMajor=7\n");
    EXPECT_EQ(platform::profileInt("Version", "Major", 6), 5);
    platform::resetDeviceRootForTests();
    EXPECT_EQ(platform::profileInt("Version", "Major", 6), 7);
}

TEST(DeviceProfile, NumbersOutOfRangeFallBackToTheDefault)
{
    TempDeviceRoot device;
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
                 std::ofstream out(p, std::ios::binary);
                 out << "[Version]\nMajor=9\n" << std::string(2u << 20, ';') << '\n';
             }},
    };
    for (const Case& c : cases) {
        TempDeviceRoot device;
        device.mkdir(".device");
        c.make(device.host(".device/profile.ini"));
        platform::resetProfileCache();
        EXPECT_EQ(platform::profileInt("Version", "Major", 6), 6) << c.name;
        EXPECT_EQ(platform::profileAnsiCodePage(), 1252u) << c.name;
    }
}
