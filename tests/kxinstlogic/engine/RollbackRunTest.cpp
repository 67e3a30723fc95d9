// Failed updates on an emulated device: a file held open, a full card or a damaged package stop
// the copy, the user agrees to the rollback, and the device is back as it was before the update,
// byte for byte; a package that the rollback itself needs and cannot copy makes it fail.
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "common/DeviceSnapshot.h"
#include "kxinstlogic/ArchiveTestSupport.h"
#include "kxinstlogic/engine/InstallationTestListener.h"
#include "kxinstlogic/engine/RollbackTestSupport.h"
#include "platform/os/files/FileApi.h"
#include "source/kx/core/model/VersionNumber.h"
#include "source/kx/core/model/content/FileComponent.h"
#include "source/kx/core/model/content/FileList.h"
#include "source/kx/core/model/entries/Feature.h"
#include "source/kx/instlogic/archive/ItemMap.h"
#include "source/kx/instlogic/archive/ItemRecord.h"
#include "source/kx/instlogic/archive/PayloadArchive.h"
#include "source/kx/instlogic/controller/HalPathContext.h"
#include "source/kx/instlogic/controller/InstallerController.h"
#include "source/kx/instlogic/controller/WizardPages.h"
#include "source/kx/instlogic/engine/InstallationProcess.h"
#include "source/kx/instlogic/engine/InstallationSteps.h"
#include "source/kx/instlogic/engine/InstalledLog.h"
#include "source/kx/instlogic/engine/UpdatePlan.h"

namespace {

// Removes the features of the process's removal set with the plan's policies, as the feature
// removal does, and names the old features to remove in the install plan.
class UpdateSteps : public InstallationSteps {
public:
    void computeInstallPlan(std::set<std::shared_ptr<Feature>>& toInstall,
                            std::set<std::shared_ptr<Feature>>& toUninstall) override
    {
        toInstall = controller_->getSelectedFeatures();
        toUninstall = removed;
    }
    bool uninstallFeatures() override
    {
        const auto plan = controller_->getUpdatePlan();
        for (const auto& feature : process->getFeaturesToUninstall()) {
            const auto policy =
                    plan ? plan->policyFor(feature) : std::make_shared<DeleteRemovalPolicy>(controller_->getHalOut());
            removeFeatureWithPolicy(*policy, controller_->getPathContext(), *feature);
        }
        return !process->getFeaturesToUninstall().empty();
    }
    // The card fills up between the plan and the copy, when a profile is given for that moment.
    void fireEvent(const CString& name) override
    {
        if (name == u"INSTALL-UNINST" && !profileAtCopy.empty())
            device->profile(profileAtCopy);
    }

    std::set<std::shared_ptr<Feature>> removed;
    InstallationProcess* process = nullptr;
    const ArchiveDevice* device = nullptr;
    std::string profileAtCopy;
};

DeviceSnapshotOptions withoutLogFiles()
{
    DeviceSnapshotOptions options;
    options.ignorePaths = {u"\\logs", u"\\Temp", u"\\.device\\profile.ini"};
    return options;
}

class RollbackRun : public ::testing::Test {
protected:
    RollbackRun()
    {
        writeHostFile(product / "tree/bin/new.dll", sampleText(300000, 4));
        writeHostFile(product / "payload.txt", "package Feature/Extra lzma\n"
                                               "  folder <TARGETDIR> tree\n"
                                               "package Feature/Kept lzma\n"
                                               "  folder <TARGETDIR> tree\n");
        EXPECT_EQ(runBuilder({(product / "payload.txt").string(), device.host("setup.kxres").string()}), 0);

        controller.setWizardMode(WIZARD_MODE_UPDATE);
        log->setInstallerVersion(VersionNumber(CString(u"5.1")));
        controller.setInstalledLog(log);
        controller.getPathContext().setBaseFolder(u"\\Storage Card\\App");
        device.mkdir("Storage Card");
        for (const auto& feature : {gone, extra, kept})
            root->addSubFeature(feature);
        steps.device = &device;

        // Installed before the update: "Gone", which only a download could bring back.
        auto docs = FileList::create(u"docs");
        targetFolderOf(*gone)->addChild(docs);
        for (const char16_t* name : {u"a.txt", u"b.txt"})
            docs->addChild(FileComponent::create(name));
        gone->setRequiredSpace(2000);
        log->addFeature(gone);
        controller.getItemMap().addItem(*gone, ITEM_DOWNLOAD, u"http://updates.invalid/gone", 2000);
        device.write("Storage Card/App/docs/a.txt", sampleText(1000, 7));
        device.write("Storage Card/App/docs/b.txt", sampleText(1000, 8));
        device.mkdir(relativeHostPath(controller.getTargetInstallFolder()));
        steps.removed = {gone};
    }

    void install(const std::shared_ptr<Feature>& feature, std::uint64_t space)
    {
        feature->setRequiredSpace(space);
        controller.getSelectedFeatures().insert(feature);
        controller.getItemMap().addItem(*feature, ITEM_ARCHIVE_ENTRY, feature->getEntryPath(), 1);
    }

    // Runs the update with the user agreeing to the rollback.
    void runUpdate()
    {
        int error = 0;
        ASSERT_TRUE(archive.open(u"\\setup.kxres", error));
        listener.rollbackAnswer = true;
        InstallationProcess process(controller, archive, &listener, steps);
        steps.process = &process;
        ASSERT_TRUE(process.getUpdatePlan() && process.getUpdatePlan()->isRollbackPossible());
        process.start();
        process.join();
        EXPECT_EQ(process.getState(), InstallationProcess::Failed);
    }

    void damage(const char* entry)
    {
        PayloadArchive reader(device.hal);
        int error = 0;
        ASSERT_TRUE(reader.open(u"\\setup.kxres", error));
        const auto found = reader.getEntry(static_cast<unsigned>(reader.findEntry(CString(entry))));
        std::fstream file(device.host("setup.kxres"), std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(static_cast<std::streamoff>(found.offset + found.storedSize / 2));
        file.put('\x5a');
    }

    ArchiveDevice device;
    std::filesystem::path product = device.host("product");
    PayloadArchive archive {device.hal};
    InstallerController controller {device.hal, device.hal};
    std::shared_ptr<InstalledLog> log = std::make_shared<InstalledLog>();
    std::shared_ptr<Feature> root = Feature::create(u"Feature");
    std::shared_ptr<Feature> gone = Feature::create(u"Gone");
    std::shared_ptr<Feature> extra = Feature::create(u"Extra");
    std::shared_ptr<Feature> kept = Feature::create(u"Kept");
    UpdateSteps steps;
    InstallationTestListener listener;
};

}  // namespace

TEST_F(RollbackRun, AFailedUpdateIsRolledBackByteForByte)
{
    const char* const kinds[] = {"held open", "full card", "damaged package"};
    for (const char* kind : kinds) {
        SCOPED_TRACE(kind);
        const std::string name = kind;
        HANDLE held = INVALID_HANDLE_VALUE;
        device.profile("");
        steps.profileAtCopy.clear();
        if (name == "held open") {
            install(extra, 300000);
            device.write("Storage Card/App/bin/new.dll", "a file that another program holds");
            held = CreateFileW(u"\\Storage Card\\App\\bin\\new.dll", GENERIC_READ, FILE_SHARE_READ, nullptr,
                               OPEN_EXISTING, 0, nullptr);
            ASSERT_NE(held, INVALID_HANDLE_VALUE);
        } else if (name == "full card") {
            // Room for the plan's reserve, then a card that another program filled.
            device.profile("[DiskSpace]\n\\Storage Card=" + std::to_string(UpdatePlan::kSpaceReserve + 400000) +
                           ",99999999999\n");
            steps.profileAtCopy = "[DiskSpace]\n\\Storage Card=1000,99999999999\n";
            install(extra, 300000);
        } else {
            damage("Feature/Extra");
            install(extra, 300000);
        }
        const DeviceSnapshot before = DeviceSnapshot::take(withoutLogFiles());
        runUpdate();
        if (held != INVALID_HANDLE_VALUE)
            CloseHandle(held);
        EXPECT_EQ(controller.getInstallResult(), InstallerController::kResultRolledBack);
        EXPECT_TRUE(listener.saw("rollbackStarted"));
        EXPECT_DEVICE_UNCHANGED(before);
        EXPECT_EQ(device.read("Storage Card/App/docs/a.txt"), sampleText(1000, 7));
        controller.getSelectedFeatures().clear();
        std::filesystem::remove_all(device.host("Storage Card/App/bin"));
    }
}

TEST_F(RollbackRun, APackageTheRollbackCannotCopyFailsIt)
{
    // "Kept" was installed too and comes back from the payload, whose entry is damaged.
    log->addFeature(kept);
    controller.getItemMap().addItem(*kept, ITEM_ARCHIVE_ENTRY, u"Feature/Kept", 1);
    steps.removed = {gone, kept};
    damage("Feature/Kept");
    damage("Feature/Extra");
    install(extra, 300000);
    runUpdate();
    EXPECT_EQ(controller.getInstallResult(), InstallerController::kResultRollbackFailed);
    EXPECT_EQ(device.read("Storage Card/App/docs/b.txt"), sampleText(1000, 8)) << "the moved files came back";
}
