// The device's display settings after a new installation, "_install.xml", "data.xml" written only
// when it changes, and the start-up modes that end pending registrations.
#include <chrono>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "common/PeerProgram.h"
#include "kxinstlogic/registration/RegistrationTestSupport.h"
#include "source/kx/core/hal/HalFileHelpers.h"
#include "source/kx/core/hal/HalPaths.h"
#include "source/kx/core/model/project/InstallData.h"
#include "source/kx/instlogic/engine/InstalledLog.h"
#include "source/kx/instlogic/registration/PendingRegistrations.h"
#include "source/kx/instlogic/registration/PostInstallation.h"

namespace {

// Covers the steps that follow an installation: adjusting the device's display settings, writing
// the two XML files, and finishing registrations left pending. The tests put the registry and
// files into a known state, call one free function, and compare what is stored afterwards. Display
// settings and registrations run through tables with a new device per case, so no case sees
// another's changes. The project data test instead calls its function three times on one device,
// since it is about what a repeated call does.
const CString kGwe = u"System\\GWE";

// The filler byte 0x11 occurs in none of the installer's colours, so an overwritten entry can be
// told from one left alone.
StoredValue colours(size_t size)
{
    return {REG_BINARY, std::vector<BYTE>(size, 0x11)};
}

// The installer's colour set over `base`: entries 0, 8, 13, 14, 15 and 17.
StoredValue withInstallerColours(StoredValue base, DWORD entry17)
{
    // An entry takes four bytes, lowest byte first. Entry 13 starts at byte 52, and 0x0A92DF is
    // stored there as DF 92 0A 00. Entry 17 ends at byte 71, so the base must have at least 72
    // bytes; the callers here pass 116.
    const std::pair<int, DWORD> set[] = {{0, 0x808080},  {8, 0x515151},  {13, 0x0A92DF},
                                         {14, 0xFFFFFF}, {15, 0x808080}, {17, entry17}};
    for (const auto& [index, colour] : set)
        for (int b = 0; b < 4; ++b)
            base.bytes[static_cast<size_t>(index * 4 + b)] = static_cast<BYTE>(colour >> (8 * b));
    return base;
}

}  // namespace

// Two different things are decided per case: whether this device and build get any change at all,
// and whether the colour value has the size that allows its entries to be replaced.
TEST(DisplaySettings, FollowTheDeviceAndItsOperatingSystemBuild)
{
    // 116 bytes are 29 entries of four bytes. The installer's set replaces six of them, and the
    // rest must come back with the filler.
    const StoredValue untouched = colours(116);
    const struct Case {
        const char* label;
        DeviceCode code;
        const char* version;  // profile section
        const char16_t* aku;
        size_t colourBytes;
        DWORD animate, cxVScr;  // after the step
        StoredValue sysColor;
        // The case without the key expects it to be absent afterwards too, so the step must not
        // create it just to store its settings.
        bool withGwe = true;
    } cases[] = {
            {"Dv71: animation off, grey selection", DeviceCode::Dv71, "", nullptr, 116, 0, 13,
             withInstallerColours(untouched, 0x808080)},
            {"WM 6.1: scroll bars raised", DeviceCode::GenericWinMobile6, "Major=5\nMinor=2\n", u"x1", 116, 1, 20,
             withInstallerColours(untouched, 0xC0C0C0)},
            {"WM 6.5: scroll bars raised", DeviceCode::GenericWinMobile6, "Major=5\nMinor=2\n", u"x5", 116, 1, 20,
             withInstallerColours(untouched, 0xC0C0C0)},
            {"another build: nothing", DeviceCode::GenericWinMobile6, "Major=5\nMinor=2\n", u"x3", 116, 1, 13,
             untouched},
            {"another OS version: nothing", DeviceCode::GenericWinMobile6, "Major=5\nMinor=1\n", u"x1", 116, 1, 13,
             untouched},
            {"colours of 115 bytes stay", DeviceCode::Dv71, "", nullptr, 115, 0, 13, colours(115)},
            {"total station: nothing", DeviceCode::TsOnboard, "Major=5\nMinor=2\n", u"x1", 116, 1, 13, untouched},
            {"no GWE key: nothing", DeviceCode::Dv71, "", nullptr, 0, 0, 0, StoredValue {}, false},
    };
    // With version 5.2 the Aku text decides: x1 and x5 raise the scroll bar from 13 to 20, x3
    // changes nothing. Minor version 1 changes nothing even with x1. The 115-byte case shows that
    // the settings are independent: the colours stay as they were, but the animation is still
    // switched off.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        RegistrationDevice device(c.code);
        device.profile(std::string("[Version]\n") + c.version);
        HalInterface& hal = *device.fixed;
        if (c.withGwe) {
            // The starting values differ from those the step writes, 1 against 0 for the animation
            // and 13 against 20 for the scroll bar, so a change and its absence are both visible.
            ASSERT_TRUE(writeRegistryDwordValue(hal, HAL_HKEY_LOCAL_MACHINE, kGwe, 0, u"Animate", 1));
            ASSERT_TRUE(writeRegistryDwordValue(hal, HAL_HKEY_LOCAL_MACHINE, kGwe, 0, u"cxVScr", 13));
            ASSERT_TRUE(writeRegistryDwordValue(hal, HAL_HKEY_LOCAL_MACHINE, kGwe, 0, u"cyHScr", 25));
            const StoredValue before = colours(c.colourBytes);
            // Written raw so that the value has exactly the length the case asks for, including
            // the odd 115 bytes.
            ASSERT_TRUE(regWriteValue(hal, HAL_HKEY_LOCAL_MACHINE, kGwe, 0, u"SysColor", REG_BINARY,
                                      before.bytes.data(), static_cast<DWORD>(before.bytes.size())));
        }
        if (c.aku) {
            ASSERT_TRUE(writeRegistryStringValue(hal, HAL_HKEY_LOCAL_MACHINE, u"System\\Versions", 0, u"Aku", c.aku,
                                                 false));
        }

        applyDisplaySettings(hal);
        if (!c.withGwe) {
            EXPECT_FALSE(keyExists(hal, HAL_HKEY_LOCAL_MACHINE, kGwe));
            continue;
        }
        EXPECT_EQ(storedValue(hal, HAL_HKEY_LOCAL_MACHINE, kGwe, u"Animate"), dwordValue(c.animate));
        EXPECT_EQ(storedValue(hal, HAL_HKEY_LOCAL_MACHINE, kGwe, u"cxVScr"), dwordValue(c.cxVScr));
        EXPECT_EQ(storedValue(hal, HAL_HKEY_LOCAL_MACHINE, kGwe, u"cyHScr"), dwordValue(25)) << "already wide enough";
        EXPECT_EQ(storedValue(hal, HAL_HKEY_LOCAL_MACHINE, kGwe, u"SysColor"), c.sysColor);
    }
}

// The file name is joined to the folder with a slash while the folder keeps its backslashes. The
// braces need no escaping in XML.
TEST(InstallPathFile, IsTheGoldenDocumentThatXmllintAccepts)
{
    std::vector<BYTE> bytes;
    buildInstallPathXml(u"\\Windows\\Installer\\{A1}", bytes);
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_EQ(text, "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                    "<data>\n"
                    " <Path>\\Windows\\Installer\\{A1}/Setup.exe</Path>\n"
                    "</data>\n");
    TempDeviceRoot scratch("kxinstallxml");
    scratch.write("_install.xml", text);
    const PeerResult lint = runPeer({"xmllint", "--noout", scratch.host("_install.xml").string()});
    EXPECT_EQ(lint.exitCode, 0) << lint.err;
}

namespace {

const CString kUuid = u"{0C1D2E3F-4A5B-6C7D-8E9F-0A1B2C3D4E5F}";
const CString kComponents = u"Software\\Microsoft\\Active Setup\\Installed Components\\";
// On 64-bit Windows this is where the registry keeps the entries of 32-bit programs, so a
// component may be recorded in either place and both are checked.
const CString kWowComponents = u"Software\\Wow6432Node\\Microsoft\\Active Setup\\Installed Components\\";

}  // namespace

// Compares two start-up modes. Both clear the current user's entries. The machine's entries and
// the pending list are settled in just one case: finalizing as administrator with no move
// outstanding.
TEST(PendingRegistrations, FinishWhatTheRightsAndThePendingMovesAllow)
{
    enum Mode { Finalize, Validate };
    const struct Case {
        const char* label;
        Mode mode;
        bool administrator;
        bool waitingMove;  // the first pending path still has its ".to_move"
        bool machineKeysGone;
        // Two paths are pending at the start. One waiting move keeps both on the list, even the
        // path whose file does not exist, so the list is emptied as a whole or not at all in these
        // cases.
        int pendingLeft;
        bool logWritten;
        bool elevated;
    } cases[] = {
            {"finalize as administrator", Finalize, true, false, true, 0, true, false},
            {"finalize with a move still waiting", Finalize, true, true, false, 2, true, false},
            {"finalize without rights restarts elevated", Finalize, false, false, false, 2, false, true},
            {"validate", Validate, true, false, false, 2, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        RegistrationDevice device;
        HalInterface& hal = *device.fixed;
        InstallerController& controller = device.controller;
        ASSERT_TRUE(controller.getInstallData()->getProperties().setProgramUuid(kUuid));
        controller.setAdministrator(c.administrator);
        // Read back from the properties so that the key names below use the spelling held there.
        const CString uuid = controller.getInstallData()->getProperties().getProgramUuid();
        // Five keys are seeded under each root: the program's own in both places, with and without
        // the leading ">", and one of another program that has to survive.
        for (HalRegKey root : {HAL_HKEY_CURRENT_USER, HAL_HKEY_LOCAL_MACHINE})
            for (const CString& key : {kComponents + uuid, kComponents + u">" + uuid, kWowComponents + uuid,
                                       kWowComponents + u">" + uuid, kComponents + u"{Other}"})
                ASSERT_TRUE(writeRegistryStringValue(hal, root, key, 0, u"StubPath", u"x", false));
        ASSERT_TRUE(createDirectoryRec(hal, controller.getTargetInstallFolder()));
        device.write("App/a.dll", "a");
        if (c.waitingMove)
            device.write("App/a.dll.to_move", "a");
        // The first path has a file on the device and the second has none. With no ".to_move" file
        // left, both count as done.
        controller.getInstalledLog()->addPendingPath(u"\\App\\a.dll");
        controller.getInstalledLog()->addPendingPath(u"\\App\\gone.dll");
        std::vector<std::u16string> started;
        // Replaces the real elevated start by one that records the command line and reports
        // success, so the test sees the request without a second process being launched.
        setElevatedStarter([&](const CString& program, const CString& parameters) {
            started.push_back(program.str() + u" " + parameters.str());
            return true;
        });

        if (c.mode == Finalize)
            finalizeRegistrations(controller);
        else
            validateRegistrations(controller);
        // The starter refers to a list that lives for this pass of the loop only. It is taken out
        // before the checks, so no later call can reach the list after it is gone.
        setElevatedStarter(nullptr);

        for (const CString& key :
             {kComponents + uuid, kComponents + u">" + uuid, kWowComponents + uuid, kWowComponents + u">" + uuid}) {
            EXPECT_FALSE(keyExists(hal, HAL_HKEY_CURRENT_USER, key)) << narrow(key.str());
            // The machine's keys are expected to remain unless the case says otherwise, which also
            // catches a mode that removes them too early.
            EXPECT_EQ(keyExists(hal, HAL_HKEY_LOCAL_MACHINE, key), !c.machineKeysGone);
        }
        for (HalRegKey root : {HAL_HKEY_CURRENT_USER, HAL_HKEY_LOCAL_MACHINE})
            EXPECT_TRUE(keyExists(hal, root, kComponents + u"{Other}")) << "another program's component";
        EXPECT_EQ(controller.getInstalledLog()->getPendingPathCount(), c.pendingLeft);
        const CString logPath = controller.getTargetInstallFolder() + u"/InstalledLog.xml";
        // The log is written even when a move is still waiting, as long as the finalizing run has
        // administrator rights. Validating does not write it.
        EXPECT_EQ(hal.exists(logPath, nullptr), c.logWritten);
        if (c.elevated) {
            // Exactly one start is expected: the setup program in the install folder, with the
            // argument that makes it finalize. The log is left unwritten in this process.
            EXPECT_EQ(started,
                      (std::vector<std::u16string> {
                              (controller.getTargetInstallFolder() + u"/setup.exe finalize_registrations").str()}));
        } else {
            EXPECT_TRUE(started.empty());
        }
    }
}

// Tells a skipped write from a repeated one by the file's time stamp, and a real change by the
// file's content.
TEST(ProjectData, IsRewrittenOnlyWhenItsBytesChange)
{
    RegistrationDevice device;
    InstallerController& controller = device.controller;
    ASSERT_TRUE(controller.getInstallData()->getProperties().setProgramUuid(kUuid));
    ASSERT_TRUE(writeProjectDataFor(controller));
    const std::filesystem::path file =
            device.host(joinPath(controller.getTargetInstallFolder(), u"data.xml").GetString());
    const std::string first = TempDeviceRoot::readHost(file);
    ASSERT_FALSE(first.empty());
    // A day back is far beyond the resolution of file times. A rewrite would set the present time,
    // so it could not be mistaken for the old stamp.
    const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24);
    std::filesystem::last_write_time(file, old);

    ASSERT_TRUE(writeProjectDataFor(controller));
    EXPECT_EQ(std::filesystem::last_write_time(file), old) << "the same bytes are not written again";

    // The program name is part of the file, so the third call produces different bytes and must
    // write them.
    ASSERT_TRUE(controller.getInstallData()->getProperties().setProgramName(u"Renamed"));
    ASSERT_TRUE(writeProjectDataFor(controller));
    EXPECT_NE(TempDeviceRoot::readHost(file), first);
}
