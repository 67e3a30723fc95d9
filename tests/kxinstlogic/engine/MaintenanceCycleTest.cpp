// One program's life on an emulated device through the run's own steps: installed, updated (one
// feature changed, one removed), an update that fails and is rolled back, and removed. After each
// step the program's folder holds exactly the expected files, and the rolled-back update leaves the
// whole device, registry store included, as the successful update left it.
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "common/DeviceSnapshot.h"
#include "kxinstlogic/ArchiveTestSupport.h"
#include "kxinstlogic/engine/InstallationTestListener.h"
#include "kxinstlogic/engine/PlannedSteps.h"
#include "kxinstlogic/engine/RollbackTestSupport.h"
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

namespace {

using Files = std::map<std::string, std::string>;  // path below the program's folder -> bytes

// One version of the main feature: its own project node under "Feature", and its payload.
struct Version {
    std::shared_ptr<Feature> root = Feature::create(u"Feature");
    std::shared_ptr<Feature> main = Feature::create(u"Main");
};

class MaintenanceCycle : public ::testing::Test {
protected:
    MaintenanceCycle()
    {
        EXPECT_TRUE(
                controller.getInstallData()->getProperties().setProgramUuid(u"0c5d9a1e-3b7f-4d2a-8e61-5f0b2c9d4a13"));
        controller.getPathContext().setBaseFolder(u"\\Storage Card\\App");
        device.profile("[DiskSpace]\n\\Storage Card=200000000,99999999999\n");
        device.write("Storage Card/App/_kx_tm", "");  // spares each run its timing files
        extra->setRequiredSpace(6);
        for (int v = 1; v <= 3; ++v) {
            Version& version = versions[v];
            version.root->addSubFeature(version.main);
            version.main->setVersion(CString(std::to_string(v).c_str()));
            version.main->setRequiredSpace(30000);
        }
        versions[1].root->addSubFeature(extra);
    }

    // Builds the payload of a version; main's files are its version's.
    void buildPayload(int v, const Files& mainFiles, bool withExtra)
    {
        const auto folder = device.host("product" + std::to_string(v));
        for (const auto& [path, bytes] : mainFiles)
            writeHostFile(folder / "main" / path, bytes);
        std::string list = "package Feature/Main lzma\n  folder <TARGETDIR> main\n";
        if (withExtra) {
            writeHostFile(folder / "extra/extra/e.txt", "extra\n");
            list += "package Feature/Extra stored\n  folder <TARGETDIR> extra\n";
        }
        writeHostFile(folder / "payload.txt", list);
        const std::string payload = "payload" + std::to_string(v) + ".kxres";
        ASSERT_EQ(runBuilder({(folder / "payload.txt").string(), device.host(payload).string()}), 0);
        controller.getItemMap().addItem(*versions[v].main, ITEM_ARCHIVE_ENTRY, u"Feature/Main", 1);
        if (withExtra)
            controller.getItemMap().addItem(*extra, ITEM_ARCHIVE_ENTRY, u"Feature/Extra", 1);
    }

    void readInstalledLog()
    {
        auto log = std::make_shared<InstalledLog>();
        std::vector<std::uint8_t> bytes;
        if (readWholeFile(device.hal, bytes, controller.getTargetInstallFolder() + u"\\InstalledLog.xml")) {
            EXPECT_TRUE(log->parse(bytes));
        }
        controller.setInstalledLog(log);
    }

    std::shared_ptr<Feature> installed(const char16_t* name) const
    {
        const auto feature = controller.getInstalledLog()->findFeature(name);
        EXPECT_TRUE(feature) << "installed: " << relativeHostPath(u"/" + CString(name));
        return feature;
    }

    int run(int mode, int v, std::set<std::shared_ptr<Feature>> install, std::set<std::shared_ptr<Feature>> uninstall)
    {
        PayloadArchive archive(device.hal);
        int error = 0;
        EXPECT_TRUE(archive.open(CString(("\\payload" + std::to_string(v) + ".kxres").c_str()), error));
        controller.setWizardMode(mode);
        controller.setInstallResult(0);
        PlannedSteps steps;
        steps.install = std::move(install);
        steps.uninstall = std::move(uninstall);
        listener.rollbackAnswer = true;
        InstallationProcess process(controller, archive, &listener, steps);
        process.start();
        process.join();
        return process.getState();
    }

    // The program's folder, files with their bytes ("_kx_tm" aside); the registration's record
    // "_install.xml" as the mark "(registration)".
    Files programFiles() const
    {
        Files files;
        const auto folder = device.host("Storage Card/App");
        if (!std::filesystem::exists(folder))
            return files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
            if (entry.is_regular_file() && entry.path().filename() != "_kx_tm")
                files[std::filesystem::relative(entry.path(), folder).string()] =
                        entry.path().filename() == "_install.xml" ? "(registration)"
                                                                  : TempDeviceRoot::readHost(entry.path());
        return files;
    }

    ArchiveDevice device;
    InstallerController controller {device.hal, device.hal};
    std::map<int, Version> versions;
    std::shared_ptr<Feature> extra = Feature::create(u"Extra");
    InstallationTestListener listener;
};

}  // namespace

TEST_F(MaintenanceCycle, InstallUpdateRollBackAndRemove)
{
    Files v1 {{"bin/app.dll", sampleText(30000, 1)}, {"bin/old.dll", "only in the first version\n"}};
    Files v2 {{"bin/app.dll", sampleText(30000, 2)}, {"doc/readme.txt", "second version\n"}};
    const Files v3 {{"bin/app.dll", sampleText(30000, 3)}};
    buildPayload(1, v1, true);
    buildPayload(2, v2, false);
    buildPayload(3, v3, false);
    v1["_install.xml"] = v2["_install.xml"] = "(registration)";
    damageEntry(device, "payload3.kxres", "Feature/Main");
    Files v1AndExtra = v1;
    v1AndExtra["extra/e.txt"] = "extra\n";

    // 1: a fresh installation of both features.
    readInstalledLog();
    EXPECT_EQ(run(WIZARD_MODE_NEW_INSTALL, 1, {versions[1].main, extra}, {}), InstallationProcess::Done);
    EXPECT_EQ(programFiles(), v1AndExtra);

    // 2: the update changes Main and removes Extra.
    readInstalledLog();
    EXPECT_EQ(run(WIZARD_MODE_UPDATE, 2, {versions[2].main}, {installed(u"Feature/Main"), installed(u"Feature/Extra")}),
              InstallationProcess::Done);
    EXPECT_EQ(programFiles(), v2);
    EXPECT_EQ(controller.getInstallResult(), 0);

    // 3: the next update's package is damaged; the installed Main could only be downloaded again,
    // so its files go aside and come back.
    readInstalledLog();
    const auto installedMain = installed(u"Feature/Main");
    ASSERT_TRUE(installedMain);
    controller.getItemMap().removeAll(*installedMain);
    controller.getItemMap().addItem(*installedMain, ITEM_DOWNLOAD, u"http://updates.invalid/main", 30000);
    DeviceSnapshotOptions options;
    options.ignorePaths = {u"\\logs", u"\\Temp", u"\\.device\\profile.ini", controller.getDeploymentFolder().str()};
    const DeviceSnapshot updated = DeviceSnapshot::take(options);
    std::vector<BYTE> logBefore, logAfter;
    controller.getInstalledLog()->writeXml(logBefore);
    EXPECT_EQ(run(WIZARD_MODE_UPDATE, 3, {versions[3].main}, {installedMain}), InstallationProcess::Failed);
    EXPECT_EQ(controller.getInstallResult(), InstallerController::kResultRolledBack);
    EXPECT_EQ(programFiles(), v2);
    EXPECT_DEVICE_UNCHANGED(updated);
    controller.getInstalledLog()->writeXml(logAfter);
    EXPECT_EQ(logAfter, logBefore);

    // 4: the program goes, with its installed log and maintenance installer.
    readInstalledLog();
    EXPECT_EQ(run(WIZARD_MODE_UNINSTALL, 2, {}, {}), InstallationProcess::Done);
    EXPECT_EQ(programFiles(), Files {});
    EXPECT_FALSE(device.exists(relativeHostPath(controller.getTargetInstallFolder())));
}
