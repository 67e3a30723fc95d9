/*
 * Checks where shortcut files land on each kind of device, what they contain and what remains
 * after a failure. A DeviceFixture supplies the device's file tree, and a hal built for one
 * DeviceCode goes to createDeviceShortcut and removeDeviceShortcut; the last test goes through
 * HalInterface on a LocalHal instead. The folders prepared beforehand matter, because a missing
 * shell folder makes creation fail. Results are read back from the fixture, so a wrong path or
 * byte fails the test even when the call reports success.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kxcore/DeviceFixture.h"
#include "kxcore/FixedDeviceHal.h"
#include "kxcore/model/LogTail.h"
#include "source/kx/core/hal/DeviceShortcut.h"
#include "source/kx/core/model/components/Shortcut.h"

namespace {

// The folder name is optional because, among the paths expected below, only the Mx71 start menu
// file under HARDDISK carries it.
Shortcut shortcut(const char16_t* name, int linkPos, const char16_t* folderName = u"")
{
    Shortcut s;
    s.setName(name);
    s.setLinkPos(linkPos);
    s.setFolderName(folderName);
    return s;
}

const char* const kFile = "12#\"\\App\\a.exe\"";  // 10 characters of target and its quotes

// The shell folders of a device.
void shellFolders(const DeviceFixture& device)
{
    // The first path also brings Windows/Start Menu into being, the folder that several devices
    // write to directly.
    for (const char* folder : {"Windows/Start Menu/Programs", "Windows/Desktop"})
        device.mkdir(folder);
}

}  // namespace

TEST(DeviceShortcut, FilesByDeviceAndLinkPosition)
{
    struct Case {
        const char* label;
        DeviceCode code;
        int linkPos;
        // The first file goes into a folder that shellFolders has made. A second file, where there
        // is one, goes into a folder that creation must make itself.
        std::vector<std::string> files;
        // The expected answer of the first removal, not whether the files go: the Nvq4 answers
        // false although its file is deleted.
        bool removed = true;
    } cases[] = {
            {"Dv71 desktop",
             DeviceCode::Dv71,
             SHORTCUT_DESKTOP,
             {"Windows/Desktop/My App.lnk", "SystemCF/RKStartup/ColdBootCopy/Windows/Desktop/My App.lnk"}},
            {"Dv71 start menu",
             DeviceCode::Dv71,
             SHORTCUT_MENU_PROGRAMS,
             {"Windows/Start Menu/My App.lnk", "SystemCF/RKStartup/ColdBootCopy/Windows/Programs/My App.lnk"}},
            {"Nvq4 desktop", DeviceCode::Nvq4, SHORTCUT_DESKTOP, {"Windows/Start Menu/My App.lnk"}, false},
            {"Mx71 start menu",
             DeviceCode::Mx71,
             SHORTCUT_MENU_PROGRAMS,
             {"Windows/Start Menu/My App.lnk", "HARDDISK/Windows/BOOT/Programs/Tools/My App.lnk"}},
            {"Mx71 desktop",
             DeviceCode::Mx71,
             SHORTCUT_DESKTOP,
             {"Windows/Desktop/My App.lnk", "HARDDISK/Windows/BOOT/DESKTOP/My App.lnk"}},
            {"unrecognised device, desktop",
             DeviceCode::InvalidDevice,
             SHORTCUT_DESKTOP,
             {"Windows/Start Menu/Programs/My App.lnk"}},
            {"unrecognised device, start menu",
             DeviceCode::InvalidDevice,
             SHORTCUT_MENU_PROGRAMS,
             {"Windows/Start Menu/Programs/My App.lnk"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Cases share file names, so each one starts on its own device, where a file from the case
        // before cannot satisfy it.
        DeviceFixture device;
        shellFolders(device);
        FixedDeviceHal hal(c.code);
        const Shortcut s = shortcut(u"My App", c.linkPos, u"Tools");
        ASSERT_TRUE(createDeviceShortcut(hal, s, u"\\App\\a.exe"));
        for (const std::string& file : c.files) {
            EXPECT_EQ(device.read(file), kFile) << file;
        }
        // The answer and the files are checked separately, since neither can be inferred from the
        // other.
        EXPECT_EQ(removeDeviceShortcut(hal, s), c.removed) << "the Nvq4 answers for its programs folder";
        for (const std::string& file : c.files) {
            EXPECT_FALSE(device.exists(file)) << file;
        }
        EXPECT_FALSE(removeDeviceShortcut(hal, s)) << "nothing left to remove";
    }
}

TEST(DeviceShortcut, TotalStationsGetALauncherEntry)
{
    const struct {
        DeviceCode code;
        const char* notification;
    } cases[] = {{DeviceCode::TsOnboard, "OFF"}, {DeviceCode::TsVr500k, "OFF"}, {DeviceCode::TsTsheron, "ON"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.code));
        DeviceFixture device;
        // Only the launcher's folder is made. These devices need no shell folders for their entry.
        device.mkdir("ROMDisk2/INI");
        FixedDeviceHal hal(c.code);
        const Shortcut s = shortcut(u"My App", SHORTCUT_MENU_PROGRAMS);
        ASSERT_TRUE(createDeviceShortcut(hal, s, u"\\App\\a.exe"));
        // The space in the name becomes an underscore in the file name but stays in view_name. The
        // whole text is compared, line ends included, and the removal below must arrive at the
        // same file name.
        EXPECT_EQ(device.read("ROMDisk2/INI/My_App.ini"),
                  std::string("[Launcher]\r\nview_name=My App\r\nexe_path=\\App\\a.exe\r\nend_notification=") +
                          c.notification + "\r\ndisplay_order = 2\r\nfull_screen=ON\r\n");
        EXPECT_TRUE(removeDeviceShortcut(hal, s));
        EXPECT_FALSE(device.exists("ROMDisk2/INI/My_App.ini"));
    }
}

TEST(DeviceShortcut, TargetLengthCountsBytesOfTheDeviceCodePage)
{
    DeviceFixture device;
    shellFolders(device);
    FixedDeviceHal hal(DeviceCode::InvalidDevice);
    // \Café\ä.exe is 11 characters, one byte each in the device's code page, and the two quotes
    // make 13. Counted in UTF-8, é and ä would take two bytes each and give 15.
    ASSERT_TRUE(createDeviceShortcut(hal, shortcut(u"Café", SHORTCUT_DESKTOP), u"\\Café\\ä.exe"));
    EXPECT_EQ(device.read("Windows/Start Menu/Programs/Café.lnk"), "13#\"\\Caf\xE9\\\xE4.exe\"");
    LogTail log;
    // A character without a code page byte must make the call fail before a file appears, not end
    // up replaced inside the target.
    EXPECT_FALSE(createDeviceShortcut(hal, shortcut(u"Kanji", SHORTCUT_DESKTOP), u"\\日本\\a.exe"))
            << "a target the code page cannot hold";
    EXPECT_FALSE(device.exists("Windows/Start Menu/Programs/Kanji.lnk"));
    EXPECT_TRUE(log.contains("code page"));
}

TEST(DeviceShortcut, FailuresAndPartialResults)
{
    DeviceFixture device;
    // The shell folders are left out on purpose here, so the first of the two Dv71 files already
    // fails.
    FixedDeviceHal dv71(DeviceCode::Dv71);
    const Shortcut s = shortcut(u"My App", SHORTCUT_DESKTOP);
    EXPECT_FALSE(createDeviceShortcut(dv71, s, u"\\App\\a.exe")) << "the desktop folder is missing";
    EXPECT_FALSE(device.exists("SystemCF")) << "the copy is not tried";

    shellFolders(device);
    // A plain file with the name of the copy's top folder blocks that folder, so the first file
    // can be written and only the second fails.
    device.write("SystemCF", "a file where the copy's folder goes");
    EXPECT_FALSE(createDeviceShortcut(dv71, s, u"\\App\\a.exe"));
    EXPECT_EQ(device.read("Windows/Desktop/My App.lnk"), kFile) << "the first file stays";
    // Removal answers true only if both Dv71 files were there, but it still deletes the one it
    // finds.
    EXPECT_FALSE(removeDeviceShortcut(dv71, s)) << "the copy was never made";
    EXPECT_FALSE(device.exists("Windows/Desktop/My App.lnk")) << "the first file is removed all the same";

    FixedDeviceHal nvq4(DeviceCode::Nvq4);
    // The file goes to Windows/Start Menu, while the answer of the removal depends on the programs
    // folder below it, which is empty here.
    ASSERT_TRUE(createDeviceShortcut(nvq4, s, u"\\App\\a.exe"));
    EXPECT_FALSE(removeDeviceShortcut(nvq4, s)) << "the programs folder had none";
    EXPECT_FALSE(device.exists("Windows/Start Menu/My App.lnk")) << "the start menu file is deleted";

    EXPECT_FALSE(removeDeviceShortcut(nvq4, Shortcut())) << "an empty name";
}

TEST(DeviceShortcut, AFileNotWrittenWholeIsRemoved)
{
    struct Case {
        const char* label;
        DeviceCode code;
        const char* folder;
        const char* file;
        // With 0 bytes nothing fits. The launcher entry for this name and target is 108 bytes
        // long, so 40 bytes run out inside its exe_path line, which starts after the first 30.
        int freeBytes;
    } cases[] = {
            {"full programs folder", DeviceCode::InvalidDevice, "Windows/Start Menu/Programs",
             "Windows/Start Menu/Programs/My App.lnk", 0},
            {"launcher folder with room for a part", DeviceCode::TsOnboard, "ROMDisk2/INI", "ROMDisk2/INI/My_App.ini",
             40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        DeviceFixture device;
        shellFolders(device);
        device.mkdir("ROMDisk2/INI");
        // The limit applies to the folder the file is written to, so opening the file can succeed
        // and the write still falls short.
        device.profile("[DiskSpace]\n" + std::string(c.folder) + "=" + std::to_string(c.freeBytes) + ",100000\n");
        FixedDeviceHal hal(c.code);
        LogTail log;
        EXPECT_FALSE(createDeviceShortcut(hal, shortcut(u"My App", SHORTCUT_MENU_PROGRAMS), u"\\App\\a.exe"));
        EXPECT_FALSE(device.exists(c.file)) << "no empty or cut entry stays";
        EXPECT_TRUE(log.contains("removed"));
    }
}

TEST(DeviceShortcut, NamesNeverLeaveTheirFolder)
{
    struct Case {
        const char* label;
        const char16_t* name;
        const char16_t* folderName;
    } cases[] = {
            {"parent in the name", u"..\\..\\Windows\\evil", u""},
            {"parent with slashes", u"sub/../../evil", u""},
            {"rooted name", u"\\Windows\\evil", u""},
            {"drive in the name", u"C:evil", u""},
            {"parent in the folder name", u"App", u"..\\..\\..\\Windows"},
            {"rooted folder name", u"App", u"/Windows"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        DeviceFixture device;
        shellFolders(device);
        device.mkdir("HARDDISK/Windows/BOOT/Programs");
        device.mkdir("ROMDisk2/INI");
        // A file that an escaping name would hit: from Windows/Start Menu, where the Mx71 puts its
        // first file, ..\..\Windows\evil with .lnk added leads exactly here. Creation would
        // overwrite it and removal would delete it.
        device.write("Windows/evil.lnk", "kept");
        // Together these devices cover a path with a folder name, a launcher entry and the plain
        // programs folder. The unrecognised device leaves the folder name out of its paths, yet a
        // bad one must be refused there too.
        for (DeviceCode code : {DeviceCode::Mx71, DeviceCode::TsOnboard, DeviceCode::InvalidDevice}) {
            FixedDeviceHal hal(code);
            LogTail log;
            const Shortcut s = shortcut(c.name, SHORTCUT_MENU_PROGRAMS, c.folderName);
            EXPECT_FALSE(createDeviceShortcut(hal, s, u"\\App\\a.exe"));
            EXPECT_FALSE(removeDeviceShortcut(hal, s));
            EXPECT_TRUE(log.contains("leads out of its folder"));
        }
        EXPECT_EQ(device.read("Windows/evil.lnk"), "kept");
        // With a bad folder name the shortcut's own name is harmless, so the first Mx71 file could
        // be written before the second path is refused. Nothing of it may remain.
        EXPECT_FALSE(device.exists("Windows/Start Menu/App.lnk"));
        EXPECT_FALSE(device.exists("evil.lnk"));
    }
}

TEST(DeviceShortcut, LocalHalAnswersTheInterfaceOperations)
{
    DeviceFixture device;
    shellFolders(device);
    LocalHal hal;
    // The calls go through the base class, so the test covers the virtual operations and not just
    // the free functions.
    HalInterface& access = hal;
    const Shortcut s = shortcut(u"Tool", SHORTCUT_DESKTOP);
    ASSERT_TRUE(access.createShortcut(s, true, u"\\App\\a.exe"));
    EXPECT_EQ(device.read("Windows/Start Menu/Programs/Tool.lnk"), kFile) << "an emulated handheld: programs folder";
    EXPECT_TRUE(access.removeShortcut(s, false));
    EXPECT_FALSE(device.exists("Windows/Start Menu/Programs/Tool.lnk"));
}
