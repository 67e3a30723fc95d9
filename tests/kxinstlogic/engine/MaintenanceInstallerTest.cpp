// The maintenance installer that an installation leaves on the target: its "setup.exe" is the
// payload's installer for the target platform, its "setup.kxres" a payload holding only what that
// installer needs, each entry's stored bytes those of the source payload; a copy that cannot be
// completed keeps the old pair and fails the run.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kxinstlogic/ArchiveTestSupport.h"
#include "kxinstlogic/engine/InstallationTestListener.h"
#include "kxinstlogic/engine/RollbackTestSupport.h"
#include "source/kx/core/model/entries/Feature.h"
#include "source/kx/core/xml/InstallerConfigurationXml.h"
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

// Reads the target's "setup.exe" at each event, so that a test sees when the copy was placed.
class WatchingSteps : public InstallationSteps {
public:
    void fireEvent(const CString& name) override
    {
        if (device != nullptr && !path.empty())
            seen[std::string(name.GetString(), name.GetString() + name.GetLength())] =
                    device->exists(path) ? device->read(path) : "";
    }
    const ArchiveDevice* device = nullptr;
    std::string path;
    std::map<std::string, std::string> seen;
};

class MaintenanceInstaller : public ::testing::Test {
protected:
    MaintenanceInstaller()
    {
        writeHostFile(product / "tree/bin/app.dll", sampleText(3000, 4));
        writeHostFile(product / "data.xml", sampleText(5000, 1));
        writeHostFile(product / "installer.exe", sampleText(20000, 2));
        writeHostFile(product / "reqinfo.xml", "<ReqInfo/>");
        writeHostFile(product / "map.bin", sampleText(700, 3));
        writeHostFile(product / "action.lua", "function exec() end");
        writeHostFile(product / "picture.bmp", sampleText(400, 5));
        // The pictures of every screen type: the device's own travel with its installer.
        std::string pictures;
        for (const char* name : {"Theme", "Theme_ppc", "Theme_ppc_wide", "Theme_ic", "Welcome_qvga", "Welcome_ppcV",
                                 "Welcome_ppcV_150", "Welcome_ppcH", "Welcome_pc"})
            pictures += std::string("file ") + name + " picture.bmp stored\n";
        writeHostFile(product / "payload.txt", pictures + "file Data data.xml lzma\n"
                                               "file DeviceInstaller_K7WinCE installer.exe lzma\n"
                                               "file ExtraData/ReqInfo reqinfo.xml stored\n"
                                               "file TranslationMap map.bin deflate\n"
                                               "file CustomAction/a action.lua stored\n"
                                               "package Feature/Main lzma\n"
                                               "  folder <TARGETDIR> tree\n");
        EXPECT_EQ(runBuilder({(product / "payload.txt").string(), device.host("setup.kxres").string()}), 0);
        int error = 0;
        EXPECT_TRUE(archive.open(u"\\setup.kxres", error));

        auto main = Feature::create(u"Main");
        top->addSubFeature(main);
        main->setRequiredSpace(3000);
        controller.getSelectedFeatures().insert(main);
        controller.getItemMap().addItem(*main, ITEM_ARCHIVE_ENTRY, u"Feature/Main", 1);
        controller.setInstalledLog(std::make_shared<InstalledLog>());
        controller.setWizardMode(WIZARD_MODE_NEW_INSTALL);
        controller.setTargetPlatform(3);  // K7WinCE
        controller.getPathContext().setBaseFolder(u"\\Program Files\\App");
        target = relativeHostPath(controller.getTargetInstallFolder());
    }

    int run()
    {
        InstallationTestListener listener;
        InstallationProcess process(controller, archive, &listener, steps);
        process.start();
        process.join();
        return process.getState();
    }

    ArchiveDevice device;
    std::filesystem::path product = device.host("product");
    PayloadArchive archive {device.hal};
    InstallerController controller {device.hal, device.hal};
    std::shared_ptr<Feature> top = Feature::create(u"Feature");
    WatchingSteps steps;
    std::string target;
};

}  // namespace

TEST_F(MaintenanceInstaller, AFreshInstallationGetsItsMaintenanceInstaller)
{
    ASSERT_FALSE(device.exists(target)) << "the folder and its parents are created";
    EXPECT_EQ(run(), InstallationProcess::Done);
    EXPECT_EQ(device.read(target + "/setup.exe"), sampleText(20000, 2));
    EXPECT_FALSE(device.exists(target + "/setup.exe.new"));
    EXPECT_FALSE(device.exists(target + "/setup.kxres.new"));

    PayloadArchive copy(device.hal);
    int error = 0;
    ASSERT_TRUE(copy.open(CString(("\\" + target + "/setup.kxres").c_str()), error)) << error;
    std::vector<std::string> names;
    for (unsigned i = 0; i < copy.getEntryCount(); ++i) {
        const CString name = copy.getEntry(i).name;
        names.push_back(relativeHostPath(u"/" + name));
    }
    // The device's screens are the PPC class: their backgrounds and welcome bands, under the names
    // the wizard reads (a scaled variant only for a desktop).
    EXPECT_EQ(names, (std::vector<std::string> {"Data", "ExtraData/ReqInfo", "InstallerInfo", "Theme_ppc",
                                                "Theme_ppc_wide", "Welcome_ppcV", "Welcome_ppcH", "TranslationMap"}))
            << "no feature package, no installer, no custom action for a device";

    // Each copied entry holds the source's stored bytes and method; the peer decodes the LZMA one.
    for (const char16_t* name : {u"Data", u"ExtraData/ReqInfo", u"TranslationMap"}) {
        std::vector<std::uint8_t> source, copied;
        std::uint64_t sourceSize = 0, copiedSize = 0;
        std::uint32_t sourceMethod = 0, copiedMethod = 0;
        ASSERT_TRUE(archive.copyEntryRawToBuffer(name, source, sourceSize, sourceMethod));
        ASSERT_TRUE(copy.copyEntryRawToBuffer(name, copied, copiedSize, copiedMethod));
        EXPECT_EQ(copied, source);
        EXPECT_EQ(copiedMethod, sourceMethod);
        EXPECT_EQ(copiedSize, sourceSize);
    }
    std::vector<std::uint8_t> stored;
    std::uint64_t size = 0;
    std::uint32_t method = 0;
    ASSERT_TRUE(copy.copyEntryRawToBuffer(u"Data", stored, size, method));
    const std::filesystem::path raw = device.host("data.lzma");
    writeHostFile(raw, toString(stored));
    const auto peer = runPeer({"xz", "-dc", "--format=lzma", raw.string()});
    EXPECT_EQ(peer.exitCode, 0);
    EXPECT_EQ(peer.out, sampleText(5000, 1));

    std::vector<std::uint8_t> info;
    ASSERT_TRUE(copy.extractToBuffer(u"InstallerInfo", info));
    InstallerConfiguration configuration;
    ASSERT_TRUE(readInstallerConfiguration(configuration, info));
    EXPECT_EQ(configuration.installerPlatform, 1) << "a device copy is a controller installer";
    EXPECT_EQ(configuration.targetPlatformMask, 1 << 3);
}

TEST_F(MaintenanceInstaller, ACopyThatCannotBeCompletedKeepsTheOldPairAndFailsTheRun)
{
    device.write(target + "/setup.exe", "old exe");
    device.write(target + "/setup.kxres", "old payload");
    device.write(target + "/setup.kxres.new/blocked", "a folder where the new payload would go");
    EXPECT_EQ(run(), InstallationProcess::Failed);
    EXPECT_EQ(controller.getInstallResult(), InstallerController::kResultFailed);
    EXPECT_EQ(device.read(target + "/setup.exe"), "old exe");
    EXPECT_EQ(device.read(target + "/setup.kxres"), "old payload");
    EXPECT_FALSE(device.exists(target + "/setup.exe.new"));
    EXPECT_FALSE(device.exists("Program Files/App/bin/app.dll")) << "nothing was installed";
}

// An installed program whose log an older installer wrote gets the new maintenance installer only
// after the run succeeded; otherwise it is in place before the copy starts.
TEST_F(MaintenanceInstaller, AnOlderInstallersCopyIsReplacedOnlyAfterASuccessfulRun)
{
    for (const bool older : {false, true}) {
        SCOPED_TRACE(older ? "older installer" : "same installer");
        device.write(target + "/setup.exe", "old exe");
        controller.setInstallerChanged(older);
        controller.setWizardMode(older ? WIZARD_MODE_UPDATE : WIZARD_MODE_NEW_INSTALL);
        steps.device = &device;
        steps.path = target + "/setup.exe";
        EXPECT_EQ(run(), InstallationProcess::Done);
        EXPECT_EQ(steps.seen["INSTALL-COPYFILES"], older ? "old exe" : sampleText(20000, 2));
        EXPECT_EQ(device.read(target + "/setup.exe"), sampleText(20000, 2));
    }
}

// The PC installer of a device program goes into the deployment folder on the input side, never over
// the device's own copy; with empty_installer it is the running program itself, without the payload
// appended to it (the copy's payload is the "setup.kxres" beside it).
TEST_F(MaintenanceInstaller, APcInstallerGoesIntoTheDeploymentFolder)
{
    const std::string deployment = relativeHostPath(controller.getDeploymentFolder());
    ASSERT_NE(deployment, target);
    writeHostFile(product / "running", "the running installer");
    device.mkdir("Apps");
    ASSERT_EQ(runBuilder({"--program", (product / "running").string(), (product / "payload.txt").string(),
                          device.host("Apps/setup.exe").string()}),
              0);
    ASSERT_GT(std::filesystem::file_size(device.host("Apps/setup.exe")), 1000u) << "the payload is appended";
    controller.setProgramPath(u"\\Apps\\setup.exe");
    for (const bool empty : {false, true}) {
        SCOPED_TRACE(empty ? "empty_installer" : "plain");
        InstallerOptions options;
        options.emptyInstaller = empty;
        controller.setStartOptions(options);
        std::filesystem::remove_all(device.host(deployment));
        EXPECT_EQ(run(), InstallationProcess::Done);
        EXPECT_EQ(device.read(target + "/setup.exe"), sampleText(20000, 2)) << "the device's copy";
        if (empty)
            EXPECT_EQ(device.read(deployment + "/setup.exe"), "the running installer");
        else
            EXPECT_FALSE(device.exists(deployment + "/setup.exe")) << "the payload has no PC installer";

        PayloadArchive copy(device.hal);
        int error = 0;
        ASSERT_TRUE(copy.open(CString(("\\" + deployment + "/setup.kxres").c_str()), error)) << error;
        std::vector<std::uint8_t> info;
        ASSERT_TRUE(copy.extractToBuffer(u"InstallerInfo", info));
        InstallerConfiguration configuration;
        ASSERT_TRUE(readInstallerConfiguration(configuration, info));
        EXPECT_EQ(configuration.installerPlatform, 0);
        EXPECT_EQ(configuration.targetPlatformMask, 16);
    }
}
