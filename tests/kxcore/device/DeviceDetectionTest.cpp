/*
 * Builds emulated devices from a profile, marker files, registry values and an optional register
 * library, and checks what the detection makes of them. DetectDeviceType gives a device code and
 * ProbeDeviceKind a kind number, and the two number devices differently. Both keep results between
 * calls, so a device has to be complete before the first probe, and a new DeviceFixture or a reset
 * is needed before the next one. Two tables cover the probes one by one; the remaining tests cover
 * the kept results, the route through LocalHal and the limit on registry texts.
 */
#include <gtest/gtest.h>

#include "kxcore/DeviceFixture.h"
#include "platform/os/registry/Registry.h"
#include "source/kx/core/hal/HalRegistry.h"

namespace {

struct RegistryText {
    const char16_t* key;
    const char16_t* name;
    const char16_t* text;
};

// One emulated device: its profile, marker files and folders (a trailing '/' makes a folder),
// registry values and keys under HKEY_LOCAL_MACHINE, and the register module it carries.
struct DeviceCase {
    const char* label;
    std::string profile;
    // Paths are relative to the device root. The files hold just the word "mark", so a probe that
    // succeeds on them goes by name, not by content.
    std::vector<std::string> marks;
    std::vector<RegistryText> values;
    std::vector<const char16_t*> keys;
    // Completes the name of the helper library that is installed as `Windows/RVAPI.dll`; with
    // nullptr none is installed, though `marks` may still put a plain file there.
    const char* registerModule;  // "rtk", "plain" or nullptr
    // A device code in the first table and a kind in the second: the kt41 menu is 8 in one and 6
    // in the other.
    int expected;
};

// Ends inside the [System] section, so a line appended by a row, such as `PlatformName=`, belongs
// to that section; other settings have to bring their own header.
const std::string kCe5 = "[Version]\nMajor=5\nMinor=0\n[System]\nPlatformType=WindowsCE\n";
const std::string kCe6 = "[Version]\nMajor=6\nMinor=0\n[System]\nPlatformType=WindowsCE\n";
// The full text matters: a platform named just `KT61` is not taken for this device, even with the
// driver key.
const RegistryText kKt61 {u"Platform", u"Name", u"KT61 Platform"};
const char16_t* const kZelKey = u"Software\\ZEL\\Bluetooth\\Driver";

// Has to run before the first detection on the device, since results are kept from then on. It
// returns void because the ASSERT macros need that; when one fails, only this function ends and
// the caller still runs its check.
void present(DeviceFixture& device, const DeviceCase& c)
{
    device.profile(c.profile);
    for (const std::string& mark : c.marks) {
        // back() must not be called on an empty string, hence the first test.
        if (!mark.empty() && mark.back() == '/')
            device.mkdir(mark);
        else
            device.write(mark, "mark");
    }
    LocalHal hal;
    for (const RegistryText& value : c.values)
        ASSERT_TRUE(writeRegistryStringValue(hal, HAL_HKEY_LOCAL_MACHINE, value.key, 0, value.name, value.text, false));
    for (const char16_t* key : c.keys) {
        // The key is created without any value, because its mere presence is what the probe looks
        // for.
        HalRegKey opened = 0;
        ASSERT_TRUE(hal.regCreateKey(HAL_HKEY_LOCAL_MACHINE, key, 0, opened));
        hal.regCloseKey(opened);
    }
    if (c.registerModule)
        device.installHelper(std::string("kxregister_") + c.registerModule + ".so", "Windows/RVAPI.dll");
}

}  // namespace

// Rows with several marks fix the order of the probes: KT61 wins over the DV31 and LumaCE
// libraries, and the DV51 check over the B7 resources alone, which give 18. Some marks depend on
// their form, as DV31Lib.dll and C_Drive must be files and ROMDisk a folder, while QLW may be
// either. Others depend on the system: with ROMDisk a width of 800 gives 17 on OS 7 but 15 on 6.5.
// Code 1 is the result when no probe applies.
TEST(DeviceDetection, EachProbeStepGivesItsCode)
{
    const DeviceCase cases[] = {
            {"KT61 with the driver key, whatever else", kCe6, {"Windows/DV31Lib.dll"}, {kKt61}, {kZelKey}, nullptr, 3},
            {"KT61 without the driver key", kCe6, {"Windows/LumaCE.dll"}, {kKt61}, {}, nullptr, 4},
            {"driver key on another platform", kCe5, {}, {{u"Platform", u"Name", u"KT61"}}, {kZelKey}, nullptr, 1},
            {"LumaCE on OS 6", kCe6, {"Windows/LumaCE.dll"}, {}, {}, nullptr, 5},
            {"LumaCE on OS 5 goes on", kCe5, {"Windows/LumaCE.dll"}, {}, {}, nullptr, 1},
            {"DV31 library", kCe5, {"Windows/DV31Lib.dll"}, {}, {}, nullptr, 6},
            {"DV31 name on a folder", kCe5, {"Windows/DV31Lib.dll/"}, {}, {}, nullptr, 1},
            {"kt21 menu", kCe5, {"Windows/kt21_camMenuExt.dll"}, {}, {}, nullptr, 7},
            {"kt41 menu", kCe5, {"Windows/kt41_camMenuExt.dll"}, {}, {}, nullptr, 8},
            {"DV51",
             kCe5,
             {"Windows/B7_Resources.dll"},
             {{u"Drivers\\BuiltIn\\SDRDRV", u"01", u"DV51.cab"},
              {u"Software\\Microsoft\\ActiveSync", u"DeviceManufacturer", u"Orvane"}},
             {},
             nullptr,
             12},
            {"DV51 resources with another maker",
             kCe5,
             {"Windows/B7_Resources.dll"},
             {{u"Drivers\\BuiltIn\\SDRDRV", u"01", u"DV51.cab"},
              {u"Software\\Microsoft\\ActiveSync", u"DeviceManufacturer", u"orvane"}},
             {},
             nullptr,
             18},
            {"LQD70 original name", kCe5, {}, {{u"Ident", u"OrigName", u"LQD70-B"}}, {}, nullptr, 13},
            {"LQD70 later in the name", kCe5, {}, {{u"Ident", u"OrigName", u"X-LQD70"}}, {}, nullptr, 1},
            {"LQD70 name too long for the probe",
             kCe5,
             {},
             {{u"Ident", u"OrigName", u"LQD70-0123456789abcdef"}},
             {},
             nullptr,
             1},
            {"TQRNX", kCe5, {"Windows/TQRNX.dll"}, {}, {}, nullptr, 9},
            {"QRNX library", kCe5, {"Windows/QRNXLib.dll"}, {}, {}, nullptr, 9},
            {"Brisa with the correction register", kCe5, {"Windows/Brisa_Resources.dll"}, {}, {}, "rtk", 11},
            {"Brisa without it", kCe5, {"Windows/Brisa_Resources.dll"}, {}, {}, "plain", 10},
            {"Brisa without the register library", kCe5, {"Windows/Brisa_Resources.dll"}, {}, {}, nullptr, 10},
            {"Brisa with a library without the export",
             kCe5,
             {"Windows/Brisa_Resources.dll", "Windows/RVAPI.dll"},
             {},
             {},
             nullptr,
             10},
            {"carrick library", kCe5, {"Windows/carrickapi.dll"}, {}, {}, nullptr, 14},
            {"C_Drive file", kCe5, {"C_Drive"}, {}, {}, nullptr, 14},
            {"C_Drive folder", kCe5, {"C_Drive/"}, {}, {}, nullptr, 1},
            {"ROMDisk on OS 7 with a wide screen",
             "[Version]\nMajor=7\nMinor=0\n[Screen]\nWidth=800\n[System]\nPlatformType=x\n",
             {"ROMDisk/"},
             {},
             {},
             nullptr,
             17},
            {"ROMDisk on OS 7",
             "[Version]\nMajor=7\nMinor=0\n[System]\nPlatformType=x\n",
             {"ROMDisk/"},
             {},
             {},
             nullptr,
             16},
            {"ROMDisk on OS 6.5",
             "[Version]\nMajor=6\nMinor=5\n[Screen]\nWidth=800\n[System]\nPlatformType=x\n",
             {"ROMDisk/"},
             {},
             {},
             nullptr,
             15},
            {"ROMDisk as a file", kCe5, {"ROMDisk"}, {}, {}, nullptr, 1},
            {"QLW mark on OS 6", kCe6, {"Windows/QLW"}, {}, {}, nullptr, 19},
            {"QLW folder on OS 7",
             "[Version]\nMajor=7\n[System]\nPlatformType=x\n",
             {"Windows/QLW/"},
             {},
             {},
             nullptr,
             24},
            {"QLW mark on OS 5", kCe5, {"Windows/QLW"}, {}, {}, nullptr, 1},
            {"QLW under a moved Windows folder", kCe6 + "[SpecialFolders]\n36=\\OS\n", {"OS/QLW"}, {}, {}, nullptr, 19},
            {"Mx71 platform name", kCe5 + "PlatformName=orvane MX71\n", {}, {}, {}, nullptr, 20},
            {"Merix platform", kCe5, {}, {{u"Platform", u"Name", u"Merix"}}, {}, nullptr, 26},
            {"Merix maker",
             kCe5,
             {},
             {{u"Software\\Microsoft\\ActiveSync", u"DeviceManufacturer", u"Merix"}},
             {},
             nullptr,
             26},
            {"B7 resources alone", kCe5, {"Windows/B7_Resources.dll"}, {}, {}, nullptr, 18},
            {"Pocket PC on 5.2",
             "[Version]\nMajor=5\nMinor=2\n[System]\nPlatformType=PocketPC\n",
             {},
             {},
             {},
             nullptr,
             18},
            {"Pocket PC on 5.1",
             "[Version]\nMajor=5\nMinor=1\n[System]\nPlatformType=PocketPC\n",
             {},
             {},
             {},
             nullptr,
             1},
            {"no marks", kCe5, {}, {}, {}, nullptr, 1},
    };
    for (const DeviceCase& c : cases) {
        // A new device for each row: its constructor and destructor reset the detection, so no
        // kept result reaches the next row.
        DeviceFixture device;
        present(device, c);
        EXPECT_EQ(static_cast<int>(DetectDeviceType()), c.expected) << c.label;
    }
}

// This probe has its own order and rules. The ZN410 and ZN520 names win over the libraries, and
// the DV31 name counts even on a folder, which the device code does not allow. A name of 22
// characters is still recognised here. Without a match the result is -1, because 0 is a real kind.
TEST(DeviceDetection, EachKindProbeGivesItsKind)
{
    const DeviceCase cases[] = {
            {"ZN410 name", kCe5, {"Windows/DV31Lib.dll"}, {{u"Ident", u"OrigName", u"ZN410"}}, {}, nullptr, 10},
            {"ZN520 name",
             kCe5,
             {"Windows/Brisa_Resources.dll"},
             {{u"Ident", u"OrigName", u"ZN520 long device name"}},
             {},
             "rtk",
             10},
            {"correction register", kCe5, {"Windows/Brisa_Resources.dll"}, {}, {}, "rtk", 9},
            {"Brisa resources", kCe5, {"Windows/Brisa_Resources.dll"}, {}, {}, "plain", 8},
            {"DV-51 name", kCe5, {"Windows/TQRNX.dll"}, {{u"Ident", u"OrigName", u"DV-51"}}, {}, nullptr, 2},
            {"LQD70 name", kCe5, {}, {{u"Ident", u"OrigName", u"LQD70"}}, {}, nullptr, 2},
            {"Kestrel2 name", kCe5, {}, {{u"Ident", u"OrigName", u"Kestrel2 field"}}, {}, nullptr, 3},
            {"QRNX library", kCe5, {"Windows/QRNXLib.dll"}, {}, {}, nullptr, 7},
            {"DV31 name on a folder", kCe5, {"Windows/DV31Lib.dll/"}, {}, {}, nullptr, 0},
            {"KT61 with the driver key", kCe5, {}, {kKt61}, {kZelKey}, nullptr, 1},
            {"KT61 without it", kCe5, {}, {kKt61}, {}, nullptr, 4},
            {"driver key on another platform", kCe5, {}, {}, {kZelKey}, nullptr, -1},
            {"kt21 menu", kCe5, {"Windows/kt21_camMenuExt.dll"}, {}, {}, nullptr, 5},
            {"kt41 menu", kCe5, {"Windows/kt41_camMenuExt.dll"}, {}, {}, nullptr, 6},
            {"wide screen", kCe5 + "[Screen]\nWidth=1024\nHeight=600\n", {}, {}, {}, nullptr, 11},
            {"Merix",
             kCe5,
             {},
             {{u"Software\\Microsoft\\ActiveSync", u"DeviceManufacturer", u"Merix"}},
             {},
             nullptr,
             15},
            {"no marks", kCe5, {}, {}, {}, nullptr, -1},
    };
    for (const DeviceCase& c : cases) {
        DeviceFixture device;
        present(device, c);
        EXPECT_EQ(ProbeDeviceKind(), c.expected) << c.label;
    }
}

TEST(DeviceDetection, KeptResultsOutliveChangesOfTheDevice)
{
    DeviceFixture device;
    device.profile(kCe5);
    device.write("Windows/DV31Lib.dll", "mark");
    // These first calls fill the kept results while the library is still there; the later ones
    // must repeat them after its removal.
    EXPECT_EQ(DetectDeviceType(), DeviceCode::Dv31);
    EXPECT_EQ(ProbeDeviceKind(), 0);
    std::filesystem::remove(device.host("Windows/DV31Lib.dll"));
    device.mkdir("ROMDisk");
    // The marker library is kept; the storage folder is looked at again.
    EXPECT_EQ(DetectDeviceType(), DeviceCode::Dv31);
    EXPECT_EQ(ProbeDeviceKind(), 0);
    // With nothing kept, the missing library no longer counts and the ROMDisk folder decides.
    resetDeviceDetectionForTests();
    EXPECT_EQ(DetectDeviceType(), DeviceCode::TsOnboard);
}

TEST(DeviceDetection, LocalHalReportsTheDetectedCode)
{
    DeviceFixture device;
    device.profile(kCe5);
    device.write("Windows/kt41_camMenuExt.dll", "mark");
    LocalHal hal;
    // Starts with a value other than the expected one, so the code checked below must come from
    // the call.
    DeviceCode code = DeviceCode::None;
    EXPECT_EQ(hal.getDeviceType(code, false), DetectionResult::DeviceConnected);
    EXPECT_EQ(code, DeviceCode::Dv41);
    EXPECT_EQ(deviceCodeName(code), u"DV_41");
    EXPECT_EQ(deviceCodeName(DeviceCode::Q40), u"Q40");
    // A number without a name of its own gives an empty text instead of failing.
    EXPECT_EQ(deviceCodeName(static_cast<DeviceCode>(27)), u"");
}

TEST(DeviceDetection, RegistryTextsThatFillTheProbesBufferAreReadNoFurther)
{
    // The original-name probe holds 20 characters: a value of exactly 20 without its zero fits and
    // ends inside the buffer; 20 with the zero does not fit and the probe fails.
    struct Case {
        const char16_t* text;
        // Counted in 16-bit characters, including the closing zero if it is stored. The first row
        // stores 20 letters without the zero, the second 19 letters with it, and the third 20
        // letters with it, 42 bytes against the 40 that fit. The literals end in a zero, so
        // reading 21 units stays inside them.
        size_t units;
        int expected;
    } cases[] = {
            {u"LQD70abcdefghijklmno", 20, 13},
            {u"LQD70abcdefghijklmn", 20, 13},
            {u"LQD70abcdefghijklmno", 21, 1},
    };
    for (const Case& c : cases) {
        DeviceFixture device;
        device.profile(kCe5);
        LocalHal hal;
        // Written as raw bytes rather than through the string helper, because the row itself
        // decides whether the closing zero is stored; the size is in bytes, two for each
        // character.
        ASSERT_TRUE(regWriteValue(hal, HAL_HKEY_LOCAL_MACHINE, u"Ident", 0, u"OrigName", REG_SZ,
                                  reinterpret_cast<const BYTE*>(c.text), static_cast<DWORD>(c.units * 2)));
        EXPECT_EQ(static_cast<int>(DetectDeviceType()), c.expected) << c.units;
    }
}
