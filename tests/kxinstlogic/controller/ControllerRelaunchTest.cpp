// The relaunch command line read back through the command-line parser, the message to the
// station's launcher, and the uninstall-level query of the installed setup program.
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "kxinstlogic/ArchiveTestSupport.h"
#include "platform/base/Utf8.h"
#include "source/kx/instlogic/archive/PayloadArchive.h"
#include "source/kx/instlogic/controller/CommandLineOptions.h"
#include "source/kx/instlogic/controller/ControllerHooks.h"
#include "source/kx/instlogic/controller/InstallerController.h"
#include "source/kx/instlogic/engine/InstalledLog.h"

namespace {

// Gives the tests a device with one openable archive. The command-line tests open it, build a line
// from the controller and feed that line to ParseOptions; the others work through the hooks or the
// installed log and leave the archive alone.
class ControllerRelaunch : public ::testing::Test {
protected:
    // The space in the file name forces the payload path to be quoted on the command line. The
    // content "x" is no project, which is enough here because the archive is only opened and no
    // project is loaded from it.
    ControllerRelaunch() { device.writeArchive("My Payload.bin", {{u"Data", ARCHIVE_METHOD_STORED, "x"}}); }
    // The hooks are shared by the whole program, and the launcher test stores lambdas there that
    // refer to its local variables. Putting back the defaults keeps later tests from calling into
    // variables that are gone.
    ~ControllerRelaunch() override { controllerHooks() = ControllerHooks(); }

    ArchiveDevice device;
};

}  // namespace

// Checks both directions for each case: the exact text written for a set of options, and that
// parsing this text gives equal options and the same payload path. A new option needs support in
// the writer, in the parser and in the comparison to pass.
TEST_F(ControllerRelaunch, EveryRelaunchTextReadsBackToTheSameOptions)
{
    const struct {
        const char* name;
        // A plain function pointer, so the lambdas in the table must not capture anything.
        void (*set)(InstallerOptions&);
        const char16_t* prefix;
        const char16_t* text;  // after the payload part is taken off
    } cases[] = {
            {"nothing", [](InstallerOptions&) {}, u"", u""},
            {"words without values",
             [](InstallerOptions& o) {
                 o.forMobile = o.uninstallMode = o.silent = o.dontRemoveOrigInstaller = true;
                 o.purgeSharedData = o.showMessageForDebug = true;
             },
             u"",
             u"formobile uninstall_mode silent_mode dont_remove_orig_installer purge_shared_data "
             u"show_message_for_debug"},
            {"update modes", [](InstallerOptions& o) { o.updateMode = UPDATE_MODE_FEATURES; }, u"",
             u"update_mode features"},
            {"values with spaces",
             [](InstallerOptions& o) {
                 o.createBackup = true;
                 o.createBackupFirst = u"\\My Backups\\set.xml";
                 o.createBackupSecond = u"\\Storage Card\\b.7z";
                 o.liveUpdateUrl = u"http://updates.example/live";
                 o.configMode = CONFIG_MODE_USE;
                 o.configFile = u"\\Storage Card\\my config.xml";
                 o.checkForUpdates = true;
                 o.updateInfoFolder = u"\\Temp\\update info";
             },
             u"",
             u"create_backup \"\\My Backups\\set.xml\" \"\\Storage Card\\b.7z\" override_live_update_url "
             u"\"http://updates.example/live\" use_config \"\\Storage Card\\my config.xml\" check_for_updates "
             u"\"\\Temp\\update info\""},
            {"recording administrative data after a prefix",
             [](InstallerOptions& o) {
                 o.configMode = CONFIG_MODE_MAKE;
                 o.configFile = u"\\out.xml";
                 o.updateMode = UPDATE_MODE_NEW_VERSION;
                 // The words for these two options come from the prefix, and the expected line
                 // holds them once. They are set here so that the options read back from
                 // "reboot_as_admin Vr500k" compare equal; Vr500k reads back as platform 2.
                 o.rebootAsAdmin = true;
                 o.rebootPlatform = 2;
             },
             u"reboot_as_admin Vr500k", u"reboot_as_admin Vr500k update_mode newversion make_config \"\\out.xml\""},
            {"a value holding a double quote",
             [](InstallerOptions& o) {
                 o.configMode = CONFIG_MODE_USE;
                 // A value that itself holds a double quote is written without quotes around it,
                 // and the parser gives it back unchanged.
                 o.configFile = u"\\a\"b.xml";
             },
             u"", u"use_config \\a\"b.xml"},
            {"an empty installer waiting",
             [](InstallerOptions& o) {
                 // No handle is set, so the line shows it as 00000000; the path behind it has a
                 // space and is quoted.
                 o.emptyInstaller = true;
                 o.emptyInstallerPath = u"\\Temp\\kx empty.exe";
             },
             u"", u"empty_installer 00000000 \"\\Temp\\kx empty.exe\""},
    };
    // Starts with the space that separates it from the option words. In the case "nothing" there
    // are no words, so TrimLeft takes the space off and the line begins with use_full_installer.
    const CString payloadPart = u" use_full_installer \"\\My Payload.bin\"";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        InstallerOptions options;
        c.set(options);
        InstallerController controller(options, device.hal, device.hal);
        int code = -1;
        // The payload path in the line comes from the opened archive, so this has to happen before
        // the line is asked for.
        ASSERT_TRUE(controller.getArchive().open(u"\\My Payload.bin", code));
        const CString line = controller.getRelaunchCommandLine(c.prefix);
        EXPECT_EQ(line, (CString(c.text) + payloadPart).TrimLeft());

        InstallerOptions readBack;
        CString payload;
        ASSERT_TRUE(ParseOptions(line, readBack, payload));
        // The line carries use_full_installer whether or not the options had it, so it is read
        // back as set. It is added to the expected options only now, after the line was made
        // without it.
        options.useFullInstaller = true;
        EXPECT_TRUE(readBack == options) << platform::utf16ToUtf8Lossy(line.GetString());
        EXPECT_EQ(payload, CString(u"\\My Payload.bin"));
    }
}

// The controller starts from default options, so emptyInstaller, the handle and the path read back
// below can only come from getNewInstallerCommandLine.
TEST_F(ControllerRelaunch, ANewInstallerLearnsWhichProcessToWaitForAndWhichFileToReplace)
{
    InstallerController controller(InstallerOptions(), device.hal, device.hal);
    int code = -1;
    ASSERT_TRUE(controller.getArchive().open(u"\\My Payload.bin", code));
    CString line;
    // The handle is just a number here: 0x4d2 has to survive being written as text and parsed
    // again.
    ASSERT_TRUE(controller.getNewInstallerCommandLine(reinterpret_cast<HANDLE>(std::uintptr_t(0x4d2)), line));
    InstallerOptions readBack;
    CString payload;
    ASSERT_TRUE(ParseOptions(line, readBack, payload));
    EXPECT_TRUE(readBack.emptyInstaller);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(readBack.emptyInstallerHandle), 0x4d2u);
    // The path of the file to replace is chosen by the controller, so the test asks only that
    // there is one.
    EXPECT_FALSE(readBack.emptyInstallerPath.IsEmpty());
    EXPECT_EQ(payload, CString(u"\\My Payload.bin"));
}

// Runs the notification twice, first with no window to be found and then with one, and looks at
// what reaches the send hook.
TEST_F(ControllerRelaunch, TheLauncherGetsItsSixBytesWhenItsWindowIsThere)
{
    std::vector<std::vector<std::uint8_t>> sent;
    // Records each block instead of sending it, and checks that the two numbers passed along with
    // the block are 0.
    controllerHooks().sendCopyData = [&](HWND, WPARAM wParam, ULONG_PTR tag, const std::vector<std::uint8_t>& block) {
        EXPECT_EQ(wParam, 0u);
        EXPECT_EQ(tag, 0u);
        sent.push_back(block);
    };
    InstallerController::notifyLauncher();
    EXPECT_TRUE(sent.empty()) << "no launcher window";

    CString asked;
    // Returns an invented window handle, which is enough for the message to go out because sending
    // is hooked as well. The title asked for is kept for the check below.
    controllerHooks().findWindow = [&](const CString& title) {
        asked = title;
        return reinterpret_cast<HWND>(std::uintptr_t(8));
    };
    InstallerController::notifyLauncher();
    EXPECT_EQ(asked, CString(u"Application-Launcher"));
    // The count is 1 after two calls, so the first call, made without a window, sent nothing.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], (std::vector<std::uint8_t> {0x23, 0x4C, 0x54, 0x63, 0x0D, 0x0A}));

    // The hooks are still in place and a window would be found, so the false result is not for
    // want of one.
    InstallerController controller(InstallerOptions(), device.hal, device.hal);
    EXPECT_FALSE(controller.notifyStationLauncher()) << "a PC installer on an unknown target";
}

// The minimum version in the installed log decides the level. No version, 5.0.9 and 5.1 itself
// give level 1; anything above 5.1 in the table, such as 5.1.1 or 6, gives level 3 because no
// installed setup program answers.
TEST_F(ControllerRelaunch, TheInstalledSetupIsAskedOnlyWhenItIsNewerThanTheQuery)
{
    const struct {
        const char16_t* minAuto;
        int level;
    } cases[] = {{u"", 1}, {u"5.1", 1}, {u"5.0.9", 1}, {u"5.1.1", 3}, {u"6", 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(platform::utf16ToUtf8Lossy(c.minAuto));
        InstallerController controller(InstallerOptions(), device.hal, device.hal);
        VersionNumber version;
        parseVersion(version, c.minAuto);
        // Has to be set before the query, which judges by the log. A new controller already has a
        // log of its own, so none is handed in here.
        controller.getInstalledLog()->setMinAutoVersion(version);
        controller.queryMinVersionForUninstall();  // no setup program is installed: nothing answers
        EXPECT_EQ(controller.getUninstallLevel(), c.level);
    }
}
