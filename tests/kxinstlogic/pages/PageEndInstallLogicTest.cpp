// The end page: the Active Setup entries that finish pending registrations at the next start,
// whether the installed program may be started and whether the device reboots, and the
// "POST-EXIT" actions on their own thread, which a run without windows never starts.
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kxcore/FixedDeviceHal.h"
#include "kxinstlogic/actions/ActionTestSupport.h"
#include "kxinstlogic/pages/InstallPageTestSupport.h"
#include "source/kx/core/hal/HalPaths.h"
#include "source/kx/core/hal/HalRegistry.h"
#include "source/kx/core/model/components/Shortcut.h"
#include "source/kx/core/model/entries/CustomAction.h"
#include "source/kx/core/model/entries/Feature.h"
#include "source/kx/core/model/project/InstallData.h"
#include "source/kx/instlogic/controller/HalPathContext.h"
#include "source/kx/instlogic/controller/InstallerController.h"
#include "source/kx/instlogic/controller/PageSequence.h"
#include "source/kx/instlogic/engine/InstalledLog.h"
#include "source/kx/instlogic/pages/PageEndInstallLogic.h"
#include "source/kx/instlogic/pages/PostExitObserver.h"

namespace {

// The braces belong to the text, as the identifier is used unchanged as a registry key name below.
constexpr const char16_t* kEndPageUuid = u"{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}";
// Ends in a separator so that a key name can be appended directly. Windows looks under this key
// for Active Setup entries and runs the command in their "StubPath" value.
const CString kInstalledComponents = u"Software\\Microsoft\\Active Setup\\Installed Components\\";

// A target of one device type (the installer on one of the same type unless said otherwise) with
// "Field Maps" 3.4.0 installed in "\Program Files\Field Maps".
class EndPageDevice : public ArchiveDevice {
public:
    // The HAL of the device the installer runs on is passed before that of the target, so swapping
    // the two would turn a local installation into a remote one. Two separate HALs are made even
    // when both codes are equal.
    std::unique_ptr<InstallerController> makeController(const InstallerOptions& options, DeviceCode target,
                                                        DeviceCode here)
    {
        auto made = std::make_unique<InstallerController>(options, std::make_shared<FixedDeviceHal>(here),
                                                          std::make_shared<FixedDeviceHal>(target));
        auto& properties = made->getInstallData()->getProperties();
        properties.setProgramName(u"Field Maps");
        properties.setProgramVersion(u"3.4.0");
        properties.setProgramUuid(kEndPageUuid);
        made->getPathContext().setBaseFolder(u"\\Program Files\\Field Maps");
        // Starts empty. Tests add pending paths or installed features to it before they create the
        // page's logic.
        made->setInstalledLog(std::make_shared<InstalledLog>());
        // Kept by the device as well, so that a test can read which questions were asked. A
        // further call replaces it, so only the latest controller's questions can be read.
        questions = std::make_shared<PageQuestions>(made.get());
        made->setQuestions(questions);
        return made;
    }

    // The controller and its page sequence each hold the mode, so both are set together; otherwise
    // the two could disagree about the kind of run.
    static void setMode(InstallerController& controller, int mode)
    {
        controller.setWizardMode(mode);
        controller.getPageSequence().setWizardMode(mode);
    }

    std::shared_ptr<PageQuestions> questions;
};

// The end page dialog: what it heard, and a wait for the end of the actions.
class RecordingPostExitPage : public PostExitObserver {
public:
    void postExitStarted() override { journal.add("started"); }
    void postExitEnded(bool succeeded) override
    {
        // The journal line is written before the count goes up. A test that returns from waiting
        // for the n-th end therefore finds that end in the journal.
        journal.add(succeeded ? "ended 1" : "ended 0");
        std::lock_guard<std::mutex> lock(mutex_);
        ++ended_;
        signal_.notify_all();
    }
    // Counts ends since the page was created, so a second run is awaited with 2, not 1. There is
    // no time limit: a test whose actions never end stays here.
    void waitForEnds(int count)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        signal_.wait(lock, [&] { return ended_ >= count; });
    }

    ReportJournal journal;

private:
    std::mutex mutex_;
    std::condition_variable signal_;
    int ended_ = 0;
};

}  // namespace

// Either condition alone writes nothing. When both hold, two entries are expected: one that
// finishes the registrations and one, with ">" before the identifier, that validates them.
TEST(EndPage, ActiveSetupEntriesOnlyWithARebootAndPendingRegistrations)
{
    struct Case {
        const char* what;
        bool reboot;
        bool pending;
    };
    const Case cases[] = {
            {"reboot and a pending registration", true, true},
            {"no reboot", false, true},
            {"nothing pending", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EndPageDevice device;
        auto controller = device.makeController({}, DeviceCode::Dv61, DeviceCode::Dv61);
        controller->setRebootRequired(c.reboot);
        if (c.pending)
            controller->getInstalledLog()->addPendingPath(u"\\Program Files\\Field Maps\\com.dll");
        // The reboot flag and the pending path are set before the logic is created, which is the
        // order in which a finished installation leaves them.
        PageEndInstallLogic end(*controller, controller->getHalIn());
        // The run without windows writes them too.
        EXPECT_TRUE(end.runUnattended());
        // The same HAL that was given to the logic, so the checks read the registry it wrote to.
        HalInterface& hal = *controller->getHalIn();
        const bool written = c.reboot && c.pending;
        // The expected command is built from the deployment folder and brought to backslashes,
        // because the joined path may contain forward slashes and the stored command must not.
        CString setup = joinPath(controller->getDeploymentFolder(), u"setup.exe");
        setup.Replace(u'/', u'\\');
        const struct {
            CString key;
            const char* label;
            const char* mode;
        } entries[] = {{kInstalledComponents + kEndPageUuid, "Component registrations", "finalize_registrations"},
                       {kInstalledComponents + u">" + kEndPageUuid, "Validation", "validate_registrations"}};
        for (const auto& entry : entries) {
            SCOPED_TRACE(entry.label);
            CString text;
            // This read doubles as the test for presence: in the two cases without entries it has
            // to fail for both keys.
            EXPECT_EQ(readRegistryStringValue(hal, HAL_HKEY_LOCAL_MACHINE, entry.key, HAL_REG_VIEW_DEFAULT, u"", text),
                      written);
            // With the key absent there are no further values to compare.
            if (!written)
                continue;
            EXPECT_EQ(pageText(text), std::string("Field Maps - ") + entry.label);
            // Set to 0 first, so the 1 expected below must have been read from the registry.
            DWORD installed = 0;
            EXPECT_TRUE(readRegistryDwordValue(hal, HAL_HKEY_LOCAL_MACHINE, entry.key, HAL_REG_VIEW_DEFAULT,
                                               u"IsInstalled", installed));
            EXPECT_EQ(installed, 1u);
            EXPECT_TRUE(readRegistryStringValue(hal, HAL_HKEY_LOCAL_MACHINE, entry.key, HAL_REG_VIEW_DEFAULT,
                                                u"StubPath", text));
            // The command is the path, one space and the mode, without quotes around the path.
            EXPECT_EQ(pageText(text), pageText(setup) + " " + entry.mode);
            EXPECT_TRUE(readRegistryStringValue(hal, HAL_HKEY_LOCAL_MACHINE, entry.key, HAL_REG_VIEW_DEFAULT,
                                                u"Version", text));
            // Active Setup versions are written with commas, so the dots of "3.4.0" have to be
            // replaced.
            EXPECT_EQ(pageText(text), "3,4,0");
        }
    }
}

// Calls the writing step directly with a command that has forward slashes. The conversion belongs
// to that step, so it holds whatever path the caller passes in.
TEST(EndPage, ActiveSetupCommandsUseBackslashes)
{
    EndPageDevice device;
    auto controller = device.makeController({}, DeviceCode::Dv61, DeviceCode::Dv61);
    PageEndInstallLogic end(*controller, controller->getHalIn());
    end.writeActiveSetupKey(kInstalledComponents + u"probe", u"Probe",
                            u"/Program Files/setup.exe finalize_registrations");
    CString text;
    EXPECT_TRUE(readRegistryStringValue(*controller->getHalIn(), HAL_HKEY_LOCAL_MACHINE,
                                        kInstalledComponents + u"probe", HAL_REG_VIEW_DEFAULT, u"StubPath", text));
    EXPECT_EQ(pageText(text), "\\Program Files\\setup.exe finalize_registrations");
}

// Each case fixes the run's mode, result and devices, then checks the page's answers in turn: what
// may be started, whether a reboot is to be asked, and what finishing decides. A program is
// offered only where no reboot is to be asked.
TEST(EndPage, StartingTheProgramAndRebooting)
{
    const DeviceCode handheld = DeviceCode::Dv61;
    // This device code reboots after an installation even with no reboot pending, and is never
    // asked about it.
    const DeviceCode romDisk = DeviceCode::TsOnboard;
    struct Case {
        const char* what;
        int mode;
        int result;
        DeviceCode target;
        DeviceCode here;
        bool rebootRequired;
        bool noWelcome;
        bool programThere;
        const char16_t* override;
        const char* launch;  // null: nothing may be started
        // Differs from the next field for a ROM disk with no reboot pending: nothing is to be
        // asked, yet the device reboots.
        bool rebootToBeAsked;
        bool reboots;
    };
    // The result does not count alike in each mode: 1 blocks the start after a new installation
    // but not after a backup, and 2 after a change still allows it. With no_welcome a required
    // reboot is neither asked nor done, and the program may start instead.
    const Case cases[] = {
            {"a new installation", WIZARD_MODE_NEW_INSTALL, 0, handheld, handheld, false, false, true, u"",
             "Field Maps", false, false},
            {"a script names what starts", WIZARD_MODE_UPDATE, 0, handheld, handheld, false, false, true,
             u"Field Maps Pro", "Field Maps Pro", false, false},
            {"nothing changed", WIZARD_MODE_CHANGE, 2, handheld, handheld, false, false, true, u"", "Field Maps", false,
             false},
            {"a failed run", WIZARD_MODE_NEW_INSTALL, 1, handheld, handheld, false, false, true, u"", nullptr, false,
             false},
            {"a removal", WIZARD_MODE_UNINSTALL, 0, handheld, handheld, false, false, true, u"", nullptr, false, false},
            {"a backup run whatever its result", WIZARD_MODE_FULL_BACKUP, 1, handheld, handheld, false, false, true,
             u"", "Field Maps", false, false},
            {"installed on another device", WIZARD_MODE_NEW_INSTALL, 0, handheld, DeviceCode::Win32, false, false, true,
             u"", nullptr, false, false},
            {"no program to start", WIZARD_MODE_NEW_INSTALL, 0, handheld, handheld, false, false, false, u"", nullptr,
             false, false},
            {"a reboot is asked instead", WIZARD_MODE_NEW_INSTALL, 0, handheld, handheld, true, false, true, u"",
             nullptr, true, true},
            {"no_welcome asks no reboot", WIZARD_MODE_NEW_INSTALL, 0, handheld, handheld, true, true, true, u"",
             "Field Maps", false, false},
            {"a ROM disk reboots without asking", WIZARD_MODE_NEW_INSTALL, 0, romDisk, romDisk, true, false, true, u"",
             nullptr, true, true},
            {"a ROM disk without a reboot pending", WIZARD_MODE_NEW_INSTALL, 0, romDisk, romDisk, false, false, true,
             u"", nullptr, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EndPageDevice device;
        InstallerOptions options;
        options.noWelcome = c.noWelcome;
        auto controller = device.makeController(options, c.target, c.here);
        // Sets the mode in the page sequence too, which setting it on the controller alone is not
        // relied upon to do.
        EndPageDevice::setMode(*controller, c.mode);
        controller->setInstallResult(c.result);
        controller->setRebootRequired(c.rebootRequired);
        // When this is skipped the installed log stays empty and there is no shortcut to take a
        // name from.
        if (c.programThere) {
            // The installed program's desktop shortcut names what starts.
            auto installed = Feature::create(u"Feature/Main");
            auto shortcut = std::make_shared<Shortcut>();
            shortcut->setName(u"Field Maps");
            // The test writes no maps.exe to the device: the name to start comes from the logged
            // shortcut, not from a search for the file.
            shortcut->setLinkedTo(u"<TARGETDIR>\\maps.exe");
            installed->addShortcut(shortcut);
            controller->getInstalledLog()->addFeature(installed);
        }
        // A name set by a script wins over the shortcut, so "Field Maps Pro" is expected although
        // the log says "Field Maps".
        controller->setLaunchProgramOverride(c.override, u"");
        PageEndInstallLogic end(*controller, controller->getHalIn());
        // Neither -1 is a mode or result used in the table, so the checks prove that both values
        // are filled in. The result is also returned directly.
        int mode = -1;
        int result = -1;
        EXPECT_EQ(end.getResult(mode, result), c.result);
        EXPECT_EQ(mode, c.mode);
        EXPECT_EQ(result, c.result);
        // If nothing may be started, this old text must be cleared and not left for the caller to
        // show.
        CString name = u"stale";
        EXPECT_EQ(end.getLaunchName(name), c.launch != nullptr);
        EXPECT_EQ(pageText(name), c.launch ? c.launch : "");
        EXPECT_EQ(end.isRebootToBeAsked(), c.rebootToBeAsked);
        // Starts as the opposite of what is expected, so finishing has to set it in each case. The
        // returned value and this one must agree.
        bool reboot = !c.reboots;
        EXPECT_EQ(end.finish(true, reboot), c.reboots);
        EXPECT_EQ(reboot, c.reboots);
        // A ROM disk reboots without the question.
        const bool asked = c.rebootToBeAsked && c.target != romDisk;
        // The journal must hold exactly one question, or none at all. In the case where it is
        // asked, the device then reboots, so the question was answered with yes.
        EXPECT_EQ(device.questions->journal.lines(),
                  asked ? std::vector<std::string> {"reboot"} : std::vector<std::string> {});
    }
}

// Passing false tells the page that the actions failed. The user gets a single message, no reboot
// is asked, and a reboot flag that was true before the call is cleared.
TEST(EndPage, FailedPostExitActionsAreReported)
{
    EndPageDevice device;
    auto controller = device.makeController({}, DeviceCode::Dv61, DeviceCode::Dv61);
    PageEndInstallLogic end(*controller, controller->getHalIn());
    bool reboot = true;
    EXPECT_FALSE(end.finish(false, reboot));
    EXPECT_FALSE(reboot);
    EXPECT_EQ(device.questions->journal.lines(),
              std::vector<std::string> {"message 2 Error executing post installation routines."});
}

namespace {

// A project whose "POST-EXIT" sequence holds a hidden action, one offered unchecked that waits
// for "\Out\go.txt", and one offered checked; each appends its name to "\Out\ran.txt".
class PostExitActions : public ::testing::Test {
protected:
    // The project gets its actions and their sequence first, and the payload is opened last, once
    // the package of each action has been collected.
    void SetUp() override
    {
        device.controller.setWizardMode(WIZARD_MODE_NEW_INSTALL);
        device.controller.setTargetPlatform(PLATFORM_WM6);
        std::vector<TestEntry> entries;
        // Each action needs two parts under the same name: the entry in the project and a package
        // "CustomAction/<name>" in the payload. Adding both here keeps them in step.
        const auto add = [&](const char* name, int mode, const char* text, const std::string& wait) {
            auto action = CustomAction::create();
            action->setName(scriptText(name));
            action->setActionType(1);
            action->setCompressedSize(1);
            action->setPostInstallMode(mode);
            action->setPostInstallText(scriptText(text));
            // The script is escaped twice, for C++ and for Lua, so four backslashes here end up as
            // one in the path. Opening for append keeps earlier lines, so the file shows the order
            // of the actions and how often each one ran.
            action->setCommand(scriptText("function exec() " + wait +
                                          " local out = io.open('\\\\Out\\\\ran.txt', 'a') out:write('" + name +
                                          "\\n') out:close() end"));
            device.project()->addCustomAction(action);
            entries.push_back({u"CustomAction/" + scriptText(name).str(), ARCHIVE_METHOD_STORED,
                               packageOf({{u"data.txt", name}})});
        };
        add("Hidden", CUSTOM_ACTION_DONT_SHOW, "", "");
        // Opening a missing file for reading gives nil in Lua, so the script loops until the test
        // writes "\Out\go.txt". This keeps the action running for exactly as long as a test needs.
        add("Manual", CUSTOM_ACTION_SHOW_UNCHECKED, "Open the manual", "while not io.open('\\\\Out\\\\go.txt') do end");
        add("Tour", CUSTOM_ACTION_SHOW_CHECKED, "Take the tour", "");
        // The hidden action comes first on purpose, so that offering the first shown one means
        // passing over it.
        device.project()->setCustomActionsSequence(u"[POST-EXIT]Hidden,Manual,Tour;");
        device.openPayload(entries);
    }
    // A missing file reads as no text, so a test can check that no action ran without handling the
    // missing file itself.
    std::string ran() const { return device.exists("Out/ran.txt") ? device.read("Out/ran.txt") : ""; }

    ActionDevice device;
};

}  // namespace

// "Hidden" leads the sequence but is passed over, so "Manual" is offered, unchecked as its mode
// says.
TEST_F(PostExitActions, TheFirstShownActionIsOffered)
{
    PageEndInstallLogic end(device.controller, device.hal);
    CString name;
    CString text;
    // Starts as true so that the false expected below must have been written by the call.
    bool checked = true;
    ASSERT_TRUE(end.getPostExitAction(name, text, checked));
    EXPECT_EQ(name, u"Manual");
    EXPECT_EQ(text, u"Open the manual");
    EXPECT_FALSE(checked);
    // Asking for the action to offer must not start it.
    EXPECT_FALSE(end.isRunnerBusy());
}

TEST_F(PostExitActions, ARunWithoutWindowsNeverRunsThem)
{
    // Lets "Manual" finish if it were started after all, so that such an error shows up as a
    // failed comparison and not as a test that hangs.
    device.write("Out/go.txt", "");
    PageEndInstallLogic end(device.controller, device.hal);
    EXPECT_TRUE(end.runUnattended());
    EXPECT_EQ(ran(), "");
}

TEST_F(PostExitActions, TheChosenOnesRunOnTheirThreadOnceAtATime)
{
    // Declared outside the block so that it outlives the logic, whose thread still reports to it
    // while the logic is being destroyed.
    RecordingPostExitPage page;
    {
        PageEndInstallLogic end(device.controller, device.hal);
        end.setObserver(&page);
        // "Hidden" is named here too but never appears in the output: an action that is not shown
        // does not run, even when it is asked for.
        end.startPostExit({u"Manual", u"Tour", u"Hidden"});
        // Still waiting in "Manual": a second start does nothing.
        end.startPostExit({u"Tour"});
        // Written only after the second start, so that start surely came while the first run was
        // still busy. Had it been accepted, a further "Tour" would be found in the file.
        device.write("Out/go.txt", "");
        page.waitForEnds(1);
        EXPECT_EQ(ran(), "Manual\nTour\n");
        // Once they ended, the actions may run again on a new thread.
        end.startPostExit({u"Tour"});
        // Waits for the second end overall, since the page counts across runs.
        page.waitForEnds(2);
        EXPECT_EQ(ran(), "Manual\nTour\nTour\n");
        // Leaving the page while the actions run waits for them.
        end.startPostExit({u"Manual"});
    }
    // Nothing waits for a third end here. The line can be relied on because destroying the logic
    // waits for its thread. The go file still exists, so "Manual" did not loop this time.
    EXPECT_EQ(ran(), "Manual\nTour\nTour\nManual\n");
    // Three pairs for four calls: the start refused while busy reported nothing, and the last run
    // still reported its end although the page's logic was already being destroyed.
    EXPECT_EQ(page.journal.lines(),
              (std::vector<std::string> {"started", "ended 1", "started", "ended 1", "started", "ended 1"}));
}
