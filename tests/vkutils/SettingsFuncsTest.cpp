// "debug_mode.ini": defaults without a file, the typed readers' rules, the client address check
// and the start-up command list.
#include <gtest/gtest.h>

#include <string>

#include "common/TempDeviceRoot.h"
#include "source_vk/vkutils/SettingsFuncs.h"
#include "zellibs/zelutils/text/TextEncoding.h"

namespace {

const WCHAR kDebugIniPath[] = u"\\Program\\debug_mode.ini";

// Writes a fresh ini file and loads it. The given lines land under [Settings], and the second text
// follows them, so it can open a section of its own. Each call replaces the file of the call
// before, which lets one device root serve many cases.
DebugModeSettings loadDebugIni(const TempDeviceRoot& device, const std::string& settings, const std::string& more = "")
{
    device.write("Program/debug_mode.ini", "[Settings]\r\n" + settings + more);
    DebugModeSettings loaded;
    loadDebugModeSettings(kDebugIniPath, loaded);
    return loaded;
}

}  // namespace

TEST(DebugModeSettings, DefaultsWithoutAFileOrWithABadOne)
{
    TempDeviceRoot device("kxvk");
    DebugModeSettings missing;
    loadDebugModeSettings(kDebugIniPath, missing);
    // This flag is what tells a missing file from one that is present but does not parse; the
    // other fields hold their defaults in both cases.
    EXPECT_FALSE(missing.debugFilePresent);
    EXPECT_FALSE(missing.noltDemo);
    EXPECT_FALSE(missing.silentMode);
    EXPECT_TRUE(missing.adjustSystemTime);
    EXPECT_TRUE(missing.wifiBDhcp);
    EXPECT_TRUE(missing.showSolanHr);
    EXPECT_TRUE(missing.pingGga);
    EXPECT_EQ(missing.rtk3Pdop, 4.0);
    EXPECT_EQ(missing.drapeModeDistance, 0.08);
    EXPECT_EQ(missing.wifiASecurity, 0xFFFFFFFFu);

    // A file that does not parse: present, every field at its default.
    device.write("Program/debug_mode.ini", "[Settings\r\nNoltDemo=1\r\n");
    DebugModeSettings broken;
    loadDebugModeSettings(kDebugIniPath, broken);
    EXPECT_TRUE(broken.debugFilePresent);
    // The broken file does say NoltDemo=1, below a header without its closing bracket. A parse
    // failure drops the whole file, not just the bad line.
    EXPECT_FALSE(broken.noltDemo);
    EXPECT_TRUE(broken.pingGga);
}

TEST(DebugModeSettings, TypedReadersFollowTheirRules)
{
    TempDeviceRoot device("kxvk");
    // Each line sets one key, and the other columns show that the remaining fields keep their
    // defaults.
    struct Case {
        const char* line;
        bool noltDemo;
        double rtk3Pdop;
        std::uint32_t baudRate;
    } cases[] = {
            {"NoltDemo=  Yes  \r\n", true, 4.0, 0},
            {"NoltDemo=YES\r\n", true, 4.0, 0},
            {"NoltDemo=1\r\n", true, 4.0, 0},
            {"NoltDemo=true\r\n", true, 4.0, 0},
            {"NoltDemo=2\r\n", false, 4.0, 0},
            {"NoltDemo=\r\n", false, 4.0, 0},
            {"noltdemo=1\r\n", false, 4.0, 0},  // keys compare with case
            {"Rtk3PDOP=2,5\r\n", false, 2.5, 0},
            {"Rtk3PDOP=2.5 \r\n", false, 2.5, 0},
            {"Rtk3PDOP=abc\r\n", false, 4.0, 0},
            {"Rtk3PDOP=2.5x\r\n", false, 4.0, 0},
            {"BaudRate=115200\r\n", false, 4.0, 115200},
            {"BaudRate=fast\r\n", false, 4.0, 0},
    };
    // Booleans ignore case and surrounding blanks and take yes, 1 or true; 2 and an empty value
    // fall back to the default. Numbers must parse as a whole: "2,5" and "2.5 " both give 2.5,
    // while "2.5x" gives the default 4.0 rather than 2.5.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const DebugModeSettings s = loadDebugIni(device, c.line);
        EXPECT_TRUE(s.debugFilePresent);
        EXPECT_EQ(s.noltDemo, c.noltDemo);
        EXPECT_EQ(s.rtk3Pdop, c.rtk3Pdop);
        EXPECT_EQ(s.baudRate, c.baudRate);
    }

    // A default of true stays true for words that are not booleans, and "no" clears it.
    EXPECT_TRUE(loadDebugIni(device, "pingGGA=maybe\r\n").pingGga);
    // Together with the line above, this shows that an unknown word means the default and not
    // false: "maybe" keeps true, and only a recognised word changes it.
    EXPECT_FALSE(loadDebugIni(device, "pingGGA=No\r\n").pingGga);

    // A key that is present with an empty value counts as set and gives the empty text. Only a
    // missing key or a missing section gives the default.
    IniSectionMap map;
    map.setString(u"S", u"empty", u"");
    EXPECT_EQ(IniSectionMap::getStringOrDefault(map, u"S", u"empty", u"d"), u"");
    EXPECT_EQ(IniSectionMap::getStringOrDefault(map, u"S", u"missing", u"d"), u"d");
    EXPECT_EQ(IniSectionMap::getStringOrDefault(map, u"T", u"empty", u"d"), u"d");
}

TEST(DebugModeSettings, HiddenModeClientAddressAndStartupCommands)
{
    TempDeviceRoot device("kxvk");
    // Case and a trailing blank both count for this value, unlike for the booleans: "tamber" and
    // "Tamber " leave the mode at 0.
    EXPECT_EQ(loadDebugIni(device, "Vireo=Tamber\r\n").hiddenDebugMode, 1);
    EXPECT_EQ(loadDebugIni(device, "Vireo=tamber\r\n").hiddenDebugMode, 0);
    EXPECT_EQ(loadDebugIni(device, "Vireo=Tamber \r\n").hiddenDebugMode, 0);

    // An address is kept if it has four groups of one to three digits. "1234.1.1.1" fails on its
    // first group, and a refused address becomes an empty text.
    struct Case {
        const char* value;
        const char16_t* kept;
    } addresses[] = {
            {"192.168.1.20", u"192.168.1.20"},
            {"300.1.1.999", u"300.1.1.999"},  // only the shape is checked
            {"10.0.0", u""},
            {"a.b.c.d", u""},
            {"1.2.3.4.5", u""},
            {"1234.1.1.1", u""},
            {"", u""},
    };
    for (const Case& c : addresses) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(loadDebugIni(device, std::string("QV+ClientIp=") + c.value + "\r\n").qvPlusClientIp, c.kept);
    }

    // Commands are read from key 0 upwards until a number is missing. With 0, 1 and 3 present,
    // reading stops at 2 and the fourth is never reached.
    const DebugModeSettings gap = loadDebugIni(device, "", "[KespStartup]\r\n0=first\r\n1=second\r\n3=fourth\r\n");
    EXPECT_EQ(gap.startupCommands, (std::vector<std::string> {"first", "second"}));
    // An empty value ends the list as a missing key does, so the third command is dropped although
    // its key follows on.
    const DebugModeSettings empty = loadDebugIni(device, "", "[KespStartup]\r\n0=first\r\n1=\r\n2=third\r\n");
    EXPECT_EQ(empty.startupCommands, (std::vector<std::string> {"first"}));
}

TEST(DebugModeSettings, ReadOnceForTheProcess)
{
    // Equal addresses show that both calls return the same object, so a caller may keep the
    // reference. The values are not checked, as they depend on the surroundings of the first call
    // in the process.
    const DebugModeSettings& first = GetDebugModeSettings();
    EXPECT_EQ(&first, &GetDebugModeSettings());
}
