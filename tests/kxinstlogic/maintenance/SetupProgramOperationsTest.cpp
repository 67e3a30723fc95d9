// Removals that start an installed program's own "setup.exe": another product's features, and
// another program in the target installation folder. The started program records its command
// line on the device and exits with 7. The operations see a small stand-in for the run: its device
// access and its target installation folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <thread>

#include "kxinstlogic/FakeServices.h"
#include "kxinstlogic/maintenance/MaintenanceTestSupport.h"
#include "source/kx/core/hal/HalPaths.h"
#include "source/kx/instlogic/maintenance/SetupProgramRun.h"
#include "source/kx/instlogic/maintenance/UninstallFeatureOperation.h"
#include "source/kx/instlogic/maintenance/UninstallProgramOperation.h"
#include "zellibs/zelutils/text/TextEncoding.h"

namespace {

class ProductNames : public InstalledProductNames {
public:
    CString getName(int handle) const override
    {
        const auto it = names.find(handle);
        return it == names.end() ? CString() : it->second;
    }
    std::map<int, CString> names;
};

class SetupProgramOperations : public ::testing::Test {
protected:
    // Places the test's "setup.exe" in the device folder; returns its device path.
    CString installSetup(const CString& folder)
    {
        const CString program = joinPath(folder, u"setup.exe");
        std::string relative = toUtf8(program);
        std::replace(relative.begin(), relative.end(), '\\', '/');
        device.installHelper("kxinstlogic_installed_setup", relative.substr(1));
        return program;
    }
    std::string started(const CString& program, const char* commandLine) const
    {
        return toUtf8(program) + "\t" + commandLine;
    }

    MaintenanceDevice device;
    FakeDevice target {device.hal};
    FakeFolders folders;
    FakeFeatures features;
    MaintenanceRun run {target, folders, features};
    ProductNames products;
};

TEST_F(SetupProgramOperations, FeatureRemovalsRunTheProductsOwnSetupInTurnWhateverItsExitCode)
{
    // The running project merges into "merge projects"; another product is still found by its name.
    folders.targetInstallFolder = FolderServices::composeInstallFolder(*device.hal, true, u"{4B1D}");
    products.names = {{1, u"Survey Tools"}};
    const CString setup = installSetup(FolderServices::composeInstallFolder(*device.hal, false, u"Survey Tools"));

    UninstallFeatureOperation first(products, 1, 3, u"Maps");
    UninstallFeatureOperation second(products, 1, 3, u"Road Design");
    TestProgress progress;
    EXPECT_EQ(first.run(run, &progress), MaintenanceOperation::kDone);
    EXPECT_EQ(second.run(run, &progress), MaintenanceOperation::kDone);

    EXPECT_EQ(device.startedPrograms(),
              (std::vector<std::string> {started(setup, "dont_check_unique_instance uninstall_feature Maps"),
                                         started(setup, "dont_check_unique_instance uninstall_feature Road Design")}));
}

TEST_F(SetupProgramOperations, ProgramRemovalRunsTheSetupInTheTargetInstallationFolder)
{
    folders.targetInstallFolder = FolderServices::composeInstallFolder(*device.hal, true, u"{4B1D}");
    const CString setup = installSetup(folders.targetInstallFolder);
    ASSERT_NE(setup.Find(u"merge projects"), -1);

    UninstallProgramOperation operation;
    EXPECT_EQ(operation.run(run, nullptr), MaintenanceOperation::kDone);
    EXPECT_EQ(device.startedPrograms(),
              std::vector<std::string> {started(setup, "uninstall_mode dont_check_unique_instance no_welcome")});
}

TEST_F(SetupProgramOperations, FailsWithoutAProductNameOrAProgramAndCannotBeForced)
{
    products.names = {{1, u"Survey Tools"}, {2, u""}};  // no "setup.exe" for product 1
    folders.targetInstallFolder = FolderServices::composeInstallFolder(*device.hal, false, u"{4B1D}");
    struct Case {
        const char* name;
        std::shared_ptr<MaintenanceOperation> operation;
    } cases[] = {
            {"unknown handle", std::make_shared<UninstallFeatureOperation>(products, 9, 0, u"Maps")},
            {"empty name", std::make_shared<UninstallFeatureOperation>(products, 2, 0, u"Maps")},
            {"product without setup", std::make_shared<UninstallFeatureOperation>(products, 1, 0, u"Maps")},
            {"folder without setup", std::make_shared<UninstallProgramOperation>()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.operation->run(run, nullptr), MaintenanceOperation::kFailed);
        EXPECT_EQ(c.operation->getProgress(), 0u);  // so the run offers to force it...
        EXPECT_EQ(c.operation->force(run, nullptr), MaintenanceOperation::kNotPossible);  // ...in vain
    }
    EXPECT_TRUE(device.startedPrograms().empty());
}

TEST_F(SetupProgramOperations, CancelStopsTheWaitAndLeavesTheProgramRunning)
{
    const CString setup = installSetup(u"\\Program Files\\Other");
    device.write("hold-setup", "");
    TestProgress progress;
    progress.cancelFromPoll = 3;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(runSetupProgram(*device.hal, setup, u"uninstall_mode", &progress, 20), MaintenanceOperation::kStopped);
    // The held program never ends by itself: only the cancel ends the wait (the bound is wide, for
    // sanitizer builds on a loaded machine).
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(progress.polls, 3);
    // Still running: it was not ended, and ends by itself once the test lets it go.
    EXPECT_EQ(device.startedPrograms().size(), 1u);
    EXPECT_FALSE(device.exists("setup-released"));
    // Under load the program may still be starting: it is let go once it runs.
    const auto waitFor = [&](const char* file) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!device.exists(file) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    };
    waitFor("setup-started");
    std::filesystem::remove(device.host("hold-setup"));
    waitFor("setup-released");
    EXPECT_TRUE(device.exists("setup-released"));
}

}  // namespace
