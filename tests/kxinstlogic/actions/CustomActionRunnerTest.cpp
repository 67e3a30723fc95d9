// Custom actions on an emulated device: which actions apply to the installer, target and wizard
// situation, the run at each of the installation's and wizard's moments with the action's package
// unpacked beside it, feature scripts run by name, and the failures: a missing action, a script
// error, a name that would leave the temporary folder, an endless script cancelled.
#include <thread>

#include "common/TestHelpers.h"
#include "kxinstlogic/LogCapture.h"
#include "kxinstlogic/actions/ActionTestSupport.h"
#include "source/kx/instlogic/actions/CustomActionRunner.h"
#include "source/kx/instlogic/engine/InstallationSteps.h"
#include "source/kx/instlogic/lua/ScriptFunctions.h"

namespace {

// A script action whose exec appends `mark` and a line of its package file to "\Out\ran.txt".
std::shared_ptr<CustomAction> markingAction(const CString& name, const std::string& mark, int type = 1)
{
    auto action = CustomAction::create();
    action->setName(name);
    action->setActionType(type);
    // Not the real size of the package. The actions here that come with a package set a size,
    // while those without one leave it unset.
    action->setCompressedSize(1);
    // The script passes two layers of escaping: '\\\\data.txt' here is '\\data.txt' in Lua and
    // \data.txt at run time. The mark is pasted into a Lua literal as it is, so it must hold no
    // quote or backslash. Opening with 'a' appends, which makes the file a record of the running
    // order. Without the unpacked data.txt, io.open gives nil and the script fails.
    action->setCommand(scriptText("function exec()"
                                  "  local folder = KX_GetVariableValue('ScriptFolder')"
                                  "  local data = io.open(folder .. '\\\\data.txt'):read('a')"
                                  "  local out = io.open('\\\\Out\\\\ran.txt', 'a') out:write('" +
                                  mark +
                                  ":' .. data .. '\\n') out:close() "
                                  "end"));
    return action;
}

// Shared setting of the tests: a new installation onto a WM6 target, with project, payload and
// runner all belonging to one ActionDevice. Tests collect packages in entries and must call
// openPayload once the last is added, because the archive is written from the list at that moment.
class CustomActions : public ::testing::Test {
protected:
    void SetUp() override
    {
        device.controller.setWizardMode(WIZARD_MODE_NEW_INSTALL);
        device.controller.setTargetPlatform(PLATFORM_WM6);
    }

    // A marking action with its package "CustomAction/<name>".
    void addAction(const std::shared_ptr<CustomAction>& action)
    {
        device.project()->addCustomAction(action);
        // The package's one file holds the action's own name, so a line such as "before:Before"
        // proves that the script ran beside its own package and not another's.
        entries.push_back({u"CustomAction/" + action->getName().str(), ARCHIVE_METHOD_STORED,
                           packageOf({{u"data.txt", scriptNarrow(action->getName())}})});
    }
    // A missing file and an empty one both read as "", so tests can compare against "" when
    // nothing should have run.
    std::string ran() const { return device.exists("Out/ran.txt") ? device.read("Out/ran.txt") : ""; }

    ActionDevice device;
    std::vector<TestEntry> entries;
    // Bound to the controller inside device, so device has to stay declared before it.
    CustomActionRunner& runner = device.controller.getCustomActionRunner();
};

TEST_F(CustomActions, RunAtEachMomentWithTheirPackage)
{
    // Sixteen moments, so the actions below are named Act0 to Act15.
    const char* events[] = {"INSTALL-BEGIN",     "INSTALL-UNINSTPREV", "INSTALL-REDIST", "INSTALL-UNINST",
                            "INSTALL-COPYFILES", "INSTALL-REGISTRY",   "INSTALL-SCRIPT", "INSTALL-IIS",
                            "INSTALL-EXIT",      "PREREQ-ENTER",       "PREREQ-EXIT",    "FEATSEL-ENTER",
                            "FEATSEL-CHANGE",    "FEATSEL-EXIT",       "POST-ENTER",     "POST-EXIT"};
    std::string sequence;
    std::string expected;
    int n = 0;
    for (const char* event : events) {
        const std::string name = "Act" + std::to_string(n++);
        addAction(markingAction(scriptText(name), event));
        // Builds "[INSTALL-BEGIN]Act0;[INSTALL-UNINSTPREV]Act1;" and so on: the event in brackets,
        // then its actions, then a semicolon. The matching expected line is "INSTALL-BEGIN:Act0".
        sequence += std::string("[") + event + "]" + name + ";";
        expected += std::string(event) + ":" + name + "\n";
    }
    device.project()->setCustomActionsSequence(scriptText(sequence));
    device.openPayload(entries);
    InstallationSteps steps;
    steps.setServices(&device.controller);
    // The results of fireEvent are not looked at; an action that failed shows as a line missing
    // from ran.txt.
    for (const char* event : events)
        steps.fireEvent(scriptText(event));
    // One comparison covers three things: each action ran once, at its own event, and with its own
    // package unpacked.
    EXPECT_EQ(ran(), expected);
    // Each folder was removed again; the exec folder keeps the last one.
    EXPECT_FALSE(device.exists("Temp/Act0"));
    EXPECT_FALSE(device.exists("Temp/Act15"));
    EXPECT_EQ(scriptNarrow(getCustomActionExecFolder()), "\\Temp\\Act15");
    // An event absent from the sequence has nothing to run and counts as success.
    EXPECT_TRUE(runner.runEvent(u"NO-SUCH-EVENT"));
}

TEST_F(CustomActions, ApplyByInstallerTargetAndSituation)
{
    // Each row sets all the conditions afresh. A mask of 15 has the four low bits set, so only the
    // other conditions can stop the action there; the rows with 2, 4 or 8 test one bit each.
    // Removal matches 2, repair matches 4, and repair with version order -1 matches 8, while the
    // newer-installer mode matches none of the 15.
    struct Case {
        const char* name;
        int installerType;
        bool controllerInstaller;
        PlatformMask platforms;
        std::uint32_t mask;
        int mode;
        int versionOrder;
        bool runs;
    } cases[] = {
            {"both, new installation", CUSTOM_ACTION_BOTH, false, PLATFORM_MASK_ALL, 15, WIZARD_MODE_NEW_INSTALL, 0,
             true},
            {"controller only on a PC installer", CUSTOM_ACTION_CONTROLLER_ONLY, false, PLATFORM_MASK_ALL, 15,
             WIZARD_MODE_NEW_INSTALL, 0, false},
            {"Windows only on a controller installer", CUSTOM_ACTION_WINDOWS_ONLY, true, PLATFORM_MASK_ALL, 15,
             WIZARD_MODE_NEW_INSTALL, 0, false},
            {"other platform", CUSTOM_ACTION_BOTH, false, platformMaskFromId(PLATFORM_WIN32), 15,
             WIZARD_MODE_NEW_INSTALL, 0, false},
            {"mask 2 on a new installation", CUSTOM_ACTION_BOTH, false, PLATFORM_MASK_ALL, 2, WIZARD_MODE_NEW_INSTALL,
             0, false},
            {"mask 2 on removal", CUSTOM_ACTION_BOTH, false, PLATFORM_MASK_ALL, 2, WIZARD_MODE_UNINSTALL, 0, true},
            {"mask 8 with another version", CUSTOM_ACTION_BOTH, false, PLATFORM_MASK_ALL, 8, WIZARD_MODE_REPAIR, -1,
             true},
            {"repair gives bit 4", CUSTOM_ACTION_BOTH, false, PLATFORM_MASK_ALL, 4, WIZARD_MODE_REPAIR, 0, true},
            {"update gives no bit", CUSTOM_ACTION_BOTH, false, PLATFORM_MASK_ALL, 15, WIZARD_MODE_NEWER_INSTALLER, 0,
             false},
    };
    auto action = CustomAction::create();
    action->setName(u"Probe");
    // The script never closes its file, so the 'x' is sure to be on disk only once Lua has
    // collected the handle or closed the state. The check after runEvent relies on that having
    // happened by then. The action has no package, so this test opens no payload.
    action->setCommand(u"function exec() io.open('\\\\Out\\\\ran.txt', 'a'):write('x') end");
    device.project()->addCustomAction(action);
    device.project()->setCustomActionsSequence(u"[POST-ENTER]Probe;");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InstallerConfiguration info;
        info.installerPlatform = c.controllerInstaller ? 1 : 0;
        device.controller.setInstallerInfo(info);
        // The project holds this same object through its shared pointer, so changing it here
        // changes what the runner sees in this row.
        action->setInstallerType(c.installerType);
        action->setPlatformMask(c.platforms);
        action->setExecutionMask(c.mask);
        device.controller.setWizardMode(c.mode);
        device.controller.setInstalledVersionOrder(c.versionOrder);
        // The script appends, so an 'x' left from an earlier row would make a skipped action look
        // as if it had run. Removing a file that does not exist is no error, which covers the
        // first row.
        std::filesystem::remove(device.host("Out/ran.txt"));
        // True in every row: an action that does not apply is passed over and is not a failure.
        EXPECT_TRUE(runner.runEvent(u"POST-ENTER"));
        EXPECT_EQ(ran(), c.runs ? "x" : "");
        std::vector<std::shared_ptr<CustomAction>> applicable;
        // Collecting must pick by the same conditions as running, so the count is 1 exactly in the
        // rows where the action runs.
        runner.collectAll(applicable);
        EXPECT_EQ(applicable.size(), c.runs ? 1u : 0u);
    }
}

TEST_F(CustomActions, FeatureScriptsRunOnlyByNameAndTheEndPageRunsTickedOnes)
{
    addAction(markingAction(u"Feat", "feature", CUSTOM_ACTION_FEATURE_SCRIPT));
    addAction(markingAction(u"Shown", "shown"));
    addAction(markingAction(u"Hidden", "hidden"));
    // Only Shown gets a mode for the end page; Hidden keeps the default.
    device.project()->findCustomAction(u"Shown")->setPostInstallMode(CUSTOM_ACTION_SHOW_CHECKED);
    device.project()->setCustomActionsSequence(u"[INSTALL-SCRIPT]Feat;[POST-EXIT]Shown,Hidden;");
    device.openPayload(entries);

    // Feat stands in the sequence of this event, yet the event passes it over and still succeeds.
    EXPECT_TRUE(runner.runEvent(u"INSTALL-SCRIPT"));
    EXPECT_EQ(ran(), "");
    // Lower case on purpose: the name is found without regard to case.
    EXPECT_TRUE(runner.runByName(u"feat"));
    EXPECT_TRUE(runner.runByName(u"Shown"));  // not a feature script: passed over
    EXPECT_EQ(ran(), "feature:Feat\n");
    // Hidden is ticked as well, to show that a tick alone is not enough for an action that the end
    // page does not offer.
    const std::set<CString> ticked {u"Shown", u"Hidden"};
    EXPECT_TRUE(runner.runEvent(u"POST-EXIT", &ticked));
    EXPECT_EQ(ran(), "feature:Feat\nshown:Shown\n");
}

TEST_F(CustomActions, FailuresStopTheEventWithTheirReason)
{
    LogCapture log;
    auto broken = CustomAction::create();
    broken->setName(u"Broken");
    broken->setCommand(u"function exec() error('boom') end");
    auto coded = CustomAction::create();
    coded->setName(u"Coded");
    // The code 3 and its text end up in the log as "Error (3): disk full".
    coded->setCommand(u"function execEx() return 3, 'disk full' end");
    auto quiet = CustomAction::create();
    quiet->setName(u"Quiet");
    // A code given as the string '0' must count as success just like a number.
    quiet->setCommand(u"function execEx() return '0', 'fine' end");
    for (const auto& action : {broken, coded, quiet})
        device.project()->addCustomAction(action);
    addAction(markingAction(u"Before", "before"));
    // Hostile names: packages exist for them, so only the name keeps them inside the temporary folder.
    for (const char16_t* name : {u"..", u"Sub\\Dir"}) {
        // The action is complete and its package exists, so a missing file cannot be the reason
        // for its refusal.
        auto hostile = markingAction(name, "hostile");
        device.project()->addCustomAction(hostile);
        entries.push_back(
                {u"CustomAction/" + std::u16string(name), ARCHIVE_METHOD_STORED, packageOf({{u"data.txt", "evil"}})});
    }
    // Missing is never added to the project, and Quiet follows it to show whether the event goes
    // on. In POST-ENTER, Broken follows Coded, so its failure in the log shows that a returned
    // error code does not keep the next action from its turn.
    device.project()->setCustomActionsSequence(
            u"[PREREQ-ENTER]Before,Missing,Quiet;[POST-ENTER]Quiet,Coded,Broken,Quiet;[FEATSEL-ENTER]..;"
            u"[FEATSEL-EXIT]Sub\\Dir;");
    device.openPayload(entries);

    EXPECT_FALSE(runner.runEvent(u"PREREQ-ENTER"));
    // Before stood ahead of the missing action, so its work is done and stays done.
    EXPECT_EQ(ran(), "before:Before\n");
    EXPECT_TRUE(log.has("Custom action Missing not found."));
    EXPECT_FALSE(log.has("Executing Quiet"));

    log.clear();
    EXPECT_FALSE(runner.runEvent(u"POST-ENTER"));
    EXPECT_TRUE(log.has("Error (3): disk full"));
    EXPECT_TRUE(log.has("Custom action Broken failed"));
    EXPECT_FALSE(log.has("Custom action Quiet failed"));

    for (const char16_t* event : {u"FEATSEL-ENTER", u"FEATSEL-EXIT"}) {
        // Both names give the same message, so without clearing, the second check could pass on
        // the first event's line.
        log.clear();
        EXPECT_FALSE(runner.runEvent(event));
        EXPECT_TRUE(log.has("is not a plain folder name"));
    }
    EXPECT_EQ(ran(), "before:Before\n");
    // Unpacking into \Temp\.. would have put data.txt in the device's root, and Sub\Dir would have
    // created Temp\Sub.
    EXPECT_FALSE(device.exists("data.txt"));
    EXPECT_FALSE(device.exists("Temp/Sub"));
}

TEST_F(CustomActions, AnEndlessScriptStopsAtTheRunsCancel)
{
    auto endless = CustomAction::create();
    endless->setName(u"Endless");
    endless->setCommand(u"function exec() while true do end end");
    device.project()->addCustomAction(endless);
    device.project()->setCustomActionsSequence(u"[INSTALL-COPYFILES]Endless;");
    InstallationSteps steps;
    steps.setServices(&device.controller);
    // The event blocks this thread until the script ends, so the cancel has to come from another.
    // If the script ignored it, the test would hang here instead of failing.
    std::thread canceller([&steps] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        steps.cancelRedistributables();
    });
    LogCapture log;
    steps.fireEvent(u"INSTALL-COPYFILES");
    // The thread uses steps by reference and must be joined before steps goes; destroying a thread
    // still joinable would end the program.
    canceller.join();
    EXPECT_TRUE(log.has("Custom action Endless failed"));
    // On another thread, outside the run's steps, scripts are not bound by the run's cancel.
    auto once = CustomAction::create();
    once->setName(u"Once");
    once->setCommand(u"function exec() io.open('\\\\Out\\\\ran.txt', 'a'):write('after') end");
    device.project()->addCustomAction(once);
    device.project()->setCustomActionsSequence(u"[POST-EXIT]Once;");
    // Nothing has withdrawn the cancel given above. The action goes straight to the runner instead
    // of through steps, and runs to its end.
    EXPECT_TRUE(runner.runEvent(u"POST-EXIT"));
    EXPECT_EQ(ran(), "after");
}

}  // namespace

namespace {

TEST_F(CustomActions, AProgramActionStartsFromItsPackageAndIsWaitedFor)
{
    std::filesystem::path child;
    // Stops the test at once when the helper program cannot be found, since the rest would have
    // nothing to package.
    ASSERT_TRUE(findTestHelper("kxcore_child", child));
    const std::filesystem::path report = device.host("report.txt");
    auto launch = CustomAction::create();
    launch->setName(u"Launch");
    launch->setActionType(CUSTOM_ACTION_LAUNCH_EXECUTABLE);
    launch->setCompressedSize(1);
    // Relative to the unpacked package: it starts as \Temp\Launch\bin\child.
    launch->setCommand(u"bin\\child");
    // The report is named by its host path because the child is a real program of the host, which
    // knows nothing of the device's own paths.
    launch->setParam(scriptText("7 " + report.string() + " one"));
    device.project()->addCustomAction(launch);
    StreamWriter writer;
    // Written by hand because packageOf makes only a flat folder, and this package needs the
    // program inside bin.
    writer.folder(u"<TARGETDIR>", 1).folder(u"bin", 1).file(u"child", TempDeviceRoot::readHost(child));
    entries.push_back({u"CustomAction/Launch", ARCHIVE_METHOD_STORED, writer.finish()});
    device.project()->setCustomActionsSequence(u"[POST-ENTER]Launch;");
    device.openPayload(entries);

    // The exit code (7) is not looked at; the program has ended before the folder goes.
    EXPECT_TRUE(runner.runEvent(u"POST-ENTER"));
    // The child writes the report itself, so finding it complete right after runEvent shows that
    // the program was waited for.
    EXPECT_EQ(TempDeviceRoot::readHost(report), device.root().string() + "\none\n");
    EXPECT_FALSE(device.exists("Temp/Launch"));
    // The entry is the program's path, a tab, then the command line with the program in quotes and
    // the parameters added unchanged. Comparing the whole file also shows that just one process
    // was started.
    EXPECT_EQ(device.read(".device/processes.log"),
              "\\Temp\\Launch\\bin\\child\t\"\\Temp\\Launch\\bin\\child\" 7 " + report.string() + " one\n");
}

}  // namespace
