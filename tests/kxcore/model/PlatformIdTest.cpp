/*
 * Pins down how platforms are expressed as ids, bit masks, names and device codes, and how each
 * form converts into the others. A mask has one bit for each single platform and -1 for all of
 * them; group ids such as PLATFORM_WINDOWS have a name but no bit. The switch that makes an Mx71
 * count as a Vr500k is state of the whole process, so tests that depend on device codes use the
 * fixture that resets it. Installer types and platforms are checked the same way at the end.
 */
#include <gtest/gtest.h>

#include "source/kx/core/model/InstallerType.h"
#include "source/kx/core/model/PlatformId.h"
#include "zellibs/zelutils/text/TextEncoding.h"

namespace {

// The Mx71 switch is process-wide: every test that looks at it starts and ends with it cleared.
class Mx71Switch : public ::testing::Test {
protected:
    // Cleared before the test as well, since an earlier one in the same process may have set it
    // without this fixture.
    void SetUp() override { resetTreatMx71AsVr500kForTests(); }
    void TearDown() override { resetTreatMx71AsVr500kForTests(); }
};

}  // namespace

TEST(PlatformMasks, IdsMasksAndMatching)
{
    EXPECT_EQ(platformMaskFromId(PLATFORM_WM6), 0x001);
    EXPECT_EQ(platformMaskFromId(PLATFORM_QLWC), 0x100);
    EXPECT_EQ(platformMaskFromId(PLATFORM_ALL), -1);
    // Ids that stand for no single platform give an empty mask, so they add nothing when masks are
    // combined.
    for (PlatformId none : {-1, 9, 999, 1100, 1200, 1201, 40})
        EXPECT_EQ(platformMaskFromId(none), 0) << none;

    PlatformId id = 0;
    // 0x30 holds two bits, 0x10 for Win32 and 0x20 for Win64. With true the mask must name exactly
    // one platform, so this fails and the id is set to unknown; with false the lowest bit wins,
    // which is Win32.
    EXPECT_FALSE(platformIdFromMask(0x30, true, id));
    EXPECT_EQ(id, PLATFORM_UNKNOWN);
    EXPECT_TRUE(platformIdFromMask(0x30, false, id));
    EXPECT_EQ(id, PLATFORM_WIN32);
    EXPECT_TRUE(platformIdFromMask(0x80, true, id));
    EXPECT_EQ(id, PLATFORM_MX71);
    EXPECT_FALSE(platformIdFromMask(-1, true, id)) << "all platforms are no single one";
    EXPECT_EQ(id, PLATFORM_UNKNOWN);
    // The lowest bit of -1 is 0x001, hence Wm6.
    EXPECT_TRUE(platformIdFromMask(-1, false, id));
    EXPECT_EQ(id, PLATFORM_WM6);
    // 0x100 is the highest known bit, so 0x200 fails even when several bits would be allowed.
    EXPECT_FALSE(platformIdFromMask(0x200, false, id)) << "a bit past the known platforms";

    // "All" on either side matches by itself: the id matches even an empty mask, and the mask -1
    // even an unknown id.
    EXPECT_TRUE(platformMaskMatches(0, PLATFORM_ALL));
    EXPECT_TRUE(platformMaskMatches(-1, PLATFORM_UNKNOWN));
    // 0x18 is 0x08 for K7WinCE plus 0x10 for Win32; the id's own bit must be among them.
    EXPECT_TRUE(platformMaskMatches(0x18, PLATFORM_K7WINCE));
    EXPECT_FALSE(platformMaskMatches(0x18, PLATFORM_WM6));
    EXPECT_FALSE(platformMaskMatches(0x18, PLATFORM_WINDOWS)) << "a group has no bit";

    EXPECT_TRUE(isWindowsPlatformId(PLATFORM_WIN64));
    EXPECT_FALSE(isWindowsPlatformId(PLATFORM_WINDOWS));

    EXPECT_FALSE(isMultiPlatformMask(48, false)) << "Win32 and Win64 count as one";
    EXPECT_TRUE(isMultiPlatformMask(48, true));
    // 0x11 is Wm6 and Win32, two platforms even when the Windows pair counts as one.
    EXPECT_TRUE(isMultiPlatformMask(0x11, false));
    EXPECT_FALSE(isMultiPlatformMask(0x80, true));
    EXPECT_TRUE(isMultiPlatformMask(-1, false));
}

TEST(PlatformNames, NamesListsAndTheirQuirks)
{
    // Each known piece adds its bit, and empty or unknown pieces add nothing: "Wm6,,QLWC" gives
    // 0x001 | 0x100 = 0x101.
    struct Case {
        const char16_t* names;
        PlatformMask mask;
    } cases[] = {
            {u"Win32,Win64", 48},  {u"win32, win64", 16},  // pieces are not trimmed: " win64" names nothing
            {u"ALL", -1},          {u"", 0},
            {u"Wm6,,QLWC", 0x101}, {u"Windows,Controllers", 0},  // groups have no bit
            {u"Wm6,all", -1},                                    // an "All" piece stands for every platform too
            {u"Nothing", 0},       {u",", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platformMaskFromNames(c.names), c.mask) << toUtf8(CString(c.names));

    // Names are listed from the lowest bit up, whatever order the mask was built in.
    EXPECT_EQ(platformMaskToNames(0x18).str(), u"K7WinCE,Win32");
    EXPECT_EQ(platformMaskToNames(-1).str(), u"All");
    EXPECT_EQ(platformMaskToNames(0).str(), u"");
    EXPECT_EQ(platformMaskToNames(0x1FF).str(), u"Wm6,Ha1Jw1,Vr500k,K7WinCE,Win32,Win64,QLWB,Mx71,QLWC");
    EXPECT_EQ(platformMaskFromNames(platformMaskToNames(0x1FF)), 0x1FF) << "names and lists read back";

    EXPECT_EQ(platformIdFromName(u"k7wince"), PLATFORM_K7WINCE);
    EXPECT_EQ(platformIdFromName(u"WINDOWS"), PLATFORM_WINDOWS);
    EXPECT_EQ(platformIdFromName(u"controllers"), PLATFORM_CONTROLLERS);
    EXPECT_EQ(platformIdFromName(u" Win32"), PLATFORM_UNKNOWN);
    EXPECT_EQ(platformIdFromName(u"Unknown"), PLATFORM_UNKNOWN);

    // With true a group gets no name, with false it does. An id outside the table gives an empty
    // text in the last check even with false.
    EXPECT_EQ(platformName(PLATFORM_WINDOWS, true).str(), u"");
    EXPECT_EQ(platformName(PLATFORM_WINDOWS, false).str(), u"Windows");
    EXPECT_EQ(platformName(PLATFORM_UNKNOWN, false).str(), u"Unknown");
    EXPECT_EQ(platformName(PLATFORM_QLWB, true).str(), u"QLWB");
    EXPECT_EQ(platformName(77, false).str(), u"");
}

TEST_F(Mx71Switch, DeviceCodesMapToPlatforms)
{
    // The index is the numeric device code, so inserting or reordering codes shifts this table and
    // must be matched here.
    const PlatformId expected[27] = {
            PLATFORM_UNKNOWN, PLATFORM_UNKNOWN, PLATFORM_UNKNOWN,  // 0 to 2
            PLATFORM_WM6,     PLATFORM_WM6,     PLATFORM_K7WINCE,  // 3 to 5
            PLATFORM_WM6,     PLATFORM_WM6,     PLATFORM_WM6,     PLATFORM_WM6,   PLATFORM_WM6,
            PLATFORM_WM6,     PLATFORM_WM6,     PLATFORM_WM6,     PLATFORM_WM6,                   // 6 to 14
            PLATFORM_HA1JW1,  PLATFORM_VR500K,  PLATFORM_VR500K,  PLATFORM_WM6,   PLATFORM_QLWB,  // 15 to 19
            PLATFORM_MX71,    PLATFORM_WIN32,   PLATFORM_WIN64,   PLATFORM_WIN64, PLATFORM_QLWC,  // 20 to 24
            PLATFORM_WIN32,   PLATFORM_WM6,                                                       // 25, 26
    };
    for (int code = 0; code < 27; ++code)
        EXPECT_EQ(deviceCodeToPlatformId(static_cast<DeviceCode>(code)), expected[code]) << "code " << code;
    // Codes past either end of the table give unknown and are not used as an index.
    EXPECT_EQ(deviceCodeToPlatformId(static_cast<DeviceCode>(27)), PLATFORM_UNKNOWN);
    EXPECT_EQ(deviceCodeToPlatformId(static_cast<DeviceCode>(-3)), PLATFORM_UNKNOWN);

    EXPECT_TRUE(isDesktopDeviceCode(DeviceCode::Dv81));
    EXPECT_FALSE(isDesktopDeviceCode(DeviceCode::Emulated));
}

TEST_F(Mx71Switch, SetOnceItStaysSet)
{
    // The order of the steps matters: the default first, then a false that changes nothing, then
    // the true that sets the switch for the rest of the process.
    EXPECT_EQ(deviceCodeToPlatformId(DeviceCode::Mx71), PLATFORM_MX71);
    EXPECT_FALSE(setTreatMx71AsVr500k(false));
    EXPECT_EQ(deviceCodeToPlatformId(DeviceCode::Mx71), PLATFORM_MX71) << "a project without the switch sets nothing";
    EXPECT_TRUE(setTreatMx71AsVr500k(true));
    EXPECT_EQ(deviceCodeToPlatformId(DeviceCode::Mx71), PLATFORM_VR500K);
    // Passing false after the switch is set does not clear it, so a later project cannot undo an
    // earlier one.
    setTreatMx71AsVr500k(false);
    EXPECT_TRUE(isTreatMx71AsVr500kSet()) << "never cleared while the process runs";
    // A real Vr500k maps the same with the switch set; only the answer for Mx71 has changed.
    EXPECT_EQ(deviceCodeToPlatformId(DeviceCode::TsVr500k), PLATFORM_VR500K);
}

TEST(InstallerTypes, NamesBothWays)
{
    EXPECT_EQ(installerTypeFromName(u"web"), InstallerType::Web);
    EXPECT_EQ(installerTypeFromName(u"BOTH"), InstallerType::Both);
    // Unknown installer types read as Full in both directions.
    EXPECT_EQ(installerTypeFromName(u"Partial"), InstallerType::Full);
    EXPECT_EQ(installerTypeName(InstallerType::Both).str(), u"Both");
    EXPECT_EQ(installerTypeName(static_cast<InstallerType>(9)).str(), u"Full");

    EXPECT_EQ(installerPlatFromName(u"pc"), InstallerPlat::PC);
    EXPECT_EQ(installerPlatFromName(u"controller"), InstallerPlat::Controller);
    EXPECT_EQ(installerPlatFromName(u"all"), InstallerPlat::All);
    // An unknown platform becomes Other, whose name is empty, so the original text cannot be got
    // back from it.
    EXPECT_EQ(installerPlatFromName(u"Desktop"), InstallerPlat::Other);
    EXPECT_EQ(installerPlatName(InstallerPlat::All).str(), u"All");
    EXPECT_EQ(installerPlatName(InstallerPlat::Other).str(), u"");
}
