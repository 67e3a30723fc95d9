// Removal runs on an emulated device, from an installation that a builder-made payload put there:
// a feature removed, then the whole program, with the device tree and the registry store after
// each step; and the removal rules that decide what goes: folders shared by features, folders of
// features the installed log does not know, empty folders upward.
#include <filesystem>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "common/DeviceSnapshot.h"
#include "kxinstlogic/ArchiveTestSupport.h"
#include "kxinstlogic/engine/InstallationTestListener.h"
#include "kxinstlogic/engine/PlannedSteps.h"
#include "source/kx/core/hal/HalFileHelpers.h"
#include "source/kx/core/model/entries/Feature.h"
#include "source/kx/core/model/project/InstallData.h"
#include "source/kx/instlogic/archive/ItemMap.h"
#include "source/kx/instlogic/archive/ItemRecord.h"
#include "source/kx/instlogic/archive/PayloadArchive.h"
#include "source/kx/instlogic/controller/HalPathContext.h"
#include "source/kx/instlogic/controller/InstallerController.h"
#include "source/kx/instlogic/controller/WizardPages.h"
#include "source/kx/instlogic/engine/InstallationProcess.h"
#include "source/kx/instlogic/engine/InstallationSteps.h"
#include "source/kx/instlogic/engine/InstalledLog.h"
#include "source/kx/instlogic/maintenance/ProgramRemoval.h"
#include "source/kx/instlogic/maintenance/UninstallProgramOperation.h"
#include "zellibs/zelutils/fs/PlatformFile.h"

namespace {

const char16_t* const kProgram = u"5b0d3e52-7a1c-4c4e-9d61-2f8a4c3b1e07";

// A device tree as host paths below the root: folders as "/", files as their bytes.
using Tree = std::map<std::string, std::string>;

class RemovalRun : public ::testing::Test {
protected:
    RemovalRun()
    {
        writeHostFile(product / "main/bin/app.dll", sampleText(20000, 3));
        writeHostFile(product / "main/shared/common.txt", "common\n");
        writeHostFile(product / "extra/extra/e.txt", "extra\n");
        writeHostFile(product / "extra/shared/x.txt", "x\n");
        writeHostFile(product / "payload.txt", "package Feature/Main lzma\n"
                                               "  folder <TARGETDIR> main\n"
                                               "package Feature/Extra stored\n"
                                               "  folder <TARGETDIR> extra\n");
        EXPECT_EQ(runBuilder({(product / "payload.txt").string(), device.host("setup.kxres").string()}), 0);
        int error = 0;
        EXPECT_TRUE(archive.open(u"\\setup.kxres", error));
        top->addSubFeature(main);
        top->addSubFeature(extra);
        controller.getItemMap().addItem(*main, ITEM_ARCHIVE_ENTRY, u"Feature/Main", 1);
        controller.getItemMap().addItem(*extra, ITEM_ARCHIVE_ENTRY, u"Feature/Extra", 1);
        EXPECT_TRUE(controller.getInstallData()->getProperties().setProgramUuid(kProgram));
        // The program lives in its installation folder, beside its installed log.
        controller.getPathContext().setBaseFolder(controller.getTargetInstallFolder());
        device.write(u"\\Windows\\system.dat", "system\n");
    }

    // Reads the installed log back from its file, as a new installer run would.
    void readInstalledLog()
    {
        auto log = std::make_shared<InstalledLog>();
        std::vector<std::uint8_t> bytes;
        if (readWholeFile(device.hal, bytes, installedLogPath())) {
            ASSERT_TRUE(log->parse(bytes));
        }
        controller.setInstalledLog(log);
    }
    // The run's end state.
    int runStep(int mode, std::set<std::shared_ptr<Feature>> install, std::set<std::shared_ptr<Feature>> uninstall)
    {
        controller.setWizardMode(mode);
        PlannedSteps steps;
        steps.install = std::move(install);
        steps.uninstall = std::move(uninstall);
        InstallationProcess process(controller, archive, &listener, steps);
        process.start();
        process.join();
        return process.getState();
    }
    std::shared_ptr<Feature> installed(const CString& name) const
    {
        return controller.getInstalledLog()->findFeature(name);
    }
    // The program's installation folder as a host path below the root.
    std::string programFolder() const
    {
        std::string folder;
        for (char16_t c : controller.getTargetInstallFolder().str().substr(1))
            folder += c == u'\\' ? '/' : static_cast<char>(c);
        return folder;
    }
    CString installedLogPath() const { return controller.getTargetInstallFolder() + u"\\InstalledLog.xml"; }

    static Tree treeOf(const DeviceSnapshot& snapshot)
    {
        Tree tree;
        for (const auto& [path, entry] : snapshot.entries())
            tree[path] = entry.kind == DeviceSnapshot::Entry::Kind::Folder ? "/" : entry.head;
        return tree;
    }
    Tree with(Tree tree, const std::map<std::string, std::string>& files) const
    {
        for (const auto& [path, source] : files) {
            for (auto slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1))
                tree[path.substr(0, slash)] = "/";
            tree[path] = source.empty() ? "/" : TempDeviceRoot::readHost(product / source);
        }
        return tree;
    }

    ArchiveDevice device;
    std::filesystem::path product = device.host("product");
    PayloadArchive archive {device.hal};
    InstallerController controller {device.hal, device.hal};
    std::shared_ptr<Feature> top = Feature::create(u"Feature");
    std::shared_ptr<Feature> main = Feature::create(u"Main");
    std::shared_ptr<Feature> extra = Feature::create(u"Extra");
    InstallationTestListener listener;
};

}  // namespace

TEST_F(RemovalRun, InstallThenRemoveAFeatureThenTheProgram)
{
    // The PC installer's copy goes to the deployment folder on the input side, which the program's
    // removal leaves alone (it is the PC's, shared with the target in this emulation).
    const DeviceSnapshotOptions options {
            false, {u"\\logs", u"\\Temp", u"\\setup.kxres", u"\\product", controller.getDeploymentFolder().str()}, {}};
    const DeviceSnapshot before = DeviceSnapshot::take(options);
    const Tree empty = treeOf(before);
    const std::string folder = programFolder();
    const std::map<std::string, std::string> mainFiles {{folder + "/bin/app.dll", "main/bin/app.dll"},
                                                        {folder + "/shared/common.txt", "main/shared/common.txt"}};
    const std::map<std::string, std::string> extraFiles {{folder + "/extra/e.txt", "extra/extra/e.txt"},
                                                         {folder + "/shared/x.txt", "extra/shared/x.txt"}};
    Tree both = with(with(empty, mainFiles), extraFiles);
    Tree mainOnly = with(empty, mainFiles);
    // The folder that holds the program's folder also holds the PC installer's deployment folder,
    // and stays with it.
    Tree removed = empty;
    removed[folder.substr(0, folder.rfind('/'))] = "/";

    struct Step {
        const char* name;
        int mode;
        bool installBoth;
        const char16_t* remove;  // an installed feature, or null for none
        const Tree* expected;
        bool logKept;
        const char* lastReport;
    } steps[] = {
            {"install both features", WIZARD_MODE_NEW_INSTALL, true, nullptr, &both, true, "installSucceeded"},
            // The shared folder keeps the other feature's file; the folder only Extra used goes.
            {"remove Extra", WIZARD_MODE_ADD_REMOVE, false, u"Feature/Extra", &mainOnly, true, "installSucceeded"},
            {"remove the program", WIZARD_MODE_UNINSTALL, false, nullptr, &removed, false, "installSucceeded"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        readInstalledLog();
        std::set<std::shared_ptr<Feature>> install, uninstall;
        if (step.installBoth)
            install = {main, extra};
        if (step.remove != nullptr)
            uninstall = {installed(step.remove)};
        if (step.mode == WIZARD_MODE_UNINSTALL) {
            // What later runs put beside the program: its languages and kept packages go with it.
            device.write(folder + "/lng/lng.ini", "[Languages]\n");
            device.write(folder + "/Packages/Feature_Main.pkg", "package");
        }
        EXPECT_EQ(runStep(step.mode, install, uninstall), InstallationProcess::Done);
        const DeviceSnapshot after = DeviceSnapshot::take(options);
        Tree actual = treeOf(after);
        const std::string logFile = folder + "/InstalledLog.xml";
        EXPECT_EQ(actual.count(logFile) != 0, step.logKept);
        actual.erase(logFile);
        // What the registration and the maintenance installer put beside the installed log stays
        // while the program is installed and goes with it.
        for (const char* written : {"/_install.xml", "/data.xml", "/setup.kxres"}) {
            EXPECT_EQ(actual.count(folder + written) != 0, step.logKept) << written;
            actual.erase(folder + written);
        }
        EXPECT_EQ(actual, *step.expected);
        for (const auto& difference : DeviceSnapshot::diff(before, after))
            EXPECT_LT(difference.kind, DeviceSnapshot::Difference::Kind::KeyAdded) << difference.line;
        EXPECT_EQ(listener.lines().back(), step.lastReport);
        EXPECT_EQ(controller.getInstallResult(), 0);
    }
}

TEST_F(RemovalRun, AnOtherProgramsUninstallCountsAsDoneWhateverItsExitCode)
{
    // The program found in the installation folder is removed by its own "setup.exe", which exits
    // with 7; the installation goes on all the same.
    const std::string setup = programFolder() + "/setup.exe";
    device.installHelper("kxinstlogic_installed_setup", setup);
    controller.getRemovalOperations().push_back(std::make_shared<UninstallProgramOperation>());
    EXPECT_EQ(runStep(WIZARD_MODE_NEW_INSTALL, {main}, {}), InstallationProcess::Done);
    EXPECT_TRUE(device.exists(programFolder() + "/bin/app.dll"));
    const auto lines = listener.lines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "oldInstallationRemovalStarted");
    EXPECT_EQ(lines[1], "oldInstallationRemovalFinished");
    EXPECT_NE(device.read(".device/processes.log").find("uninstall_mode dont_check_unique_instance no_welcome"),
              std::string::npos);
}

TEST_F(RemovalRun, AProgramRemovalThatCannotStartRemovesNothing)
{
    ASSERT_EQ(runStep(WIZARD_MODE_NEW_INSTALL, {main, extra}, {}), InstallationProcess::Done);
    device.write(programFolder() + "/bin/tool.exe", "MZ");
    const DeviceSnapshotOptions options {false, {u"\\logs", u"\\Temp"}, {}};
    const DeviceSnapshot installed = DeviceSnapshot::take(options);
    struct Case {
        const char* name;
        bool holdProgram;
        bool failingOperation;
        int state;
        const char* lastReport;
    } cases[] = {
            // A program still running stops the removal before anything goes; the run itself ends.
            {"a program is running", true, false, InstallationProcess::Done, "installFailed"},
            // An earlier installation that cannot be removed fails the run.
            {"a removal operation fails", false, true, InstallationProcess::Failed, "installFailed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        readInstalledLog();
        controller.setInstallResult(0);
        controller.getRemovalOperations().clear();
        if (c.failingOperation)
            controller.getRemovalOperations().push_back(std::make_shared<UninstallProgramOperation>());
        HalFileHandle held = HAL_NO_FILE;
        if (c.holdProgram)
            held = device.hal->openFileWithFlags(controller.getTargetInstallFolder() + u"\\bin\\tool.exe",
                                                 PF_OPEN_EXISTING | PF_READ | PF_DENY_WRITE, nullptr);
        InstallationTestListener seen;
        controller.setWizardMode(WIZARD_MODE_UNINSTALL);
        PlannedSteps steps;
        {
            InstallationProcess process(controller, archive, &seen, steps);
            process.start();
            process.join();
            EXPECT_EQ(process.getState(), c.state);
        }
        if (held != HAL_NO_FILE)
            device.hal->closeFile(held);
        EXPECT_EQ(controller.getInstallResult(), 1);
        EXPECT_EQ(seen.lines().back(), c.lastReport);
        EXPECT_DEVICE_UNCHANGED(installed);
    }
}
