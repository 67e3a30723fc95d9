// The controller's derived answers: the target platform mask, the deployment and rollback folders,
// the installer's platform, and the work folder that goes with the controller.
#include <gtest/gtest.h>

#include "kxinstlogic/ArchiveTestSupport.h"
#include "source/kx/core/hal/HalFileHelpers.h"
#include "source/kx/core/hal/HalInterface.h"
#include "source/kx/core/hal/HalPaths.h"
#include "source/kx/core/model/entries/Feature.h"
#include "source/kx/core/model/project/InstallData.h"
#include "source/kx/instlogic/archive/ItemMap.h"
#include "source/kx/instlogic/archive/ItemRecord.h"
#include "source/kx/instlogic/controller/InstallerController.h"
#include "source/kx/instlogic/engine/InstalledLog.h"
#include "zellibs/zelutils/text/Xlate.h"

namespace {

const char16_t kUuid[] = u"{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}";

}  // namespace

// Two conditions put the deployment folder on the "-forMobile" side: the forMobile option, or
// installer platform 0 with a target other than PLATFORM_WIN32. Platform 0 with target 2 gives
// "{uuid}-forMobile", while platform 1 with target 2 gives the plain "{uuid}".
TEST(ControllerFolders, DeploymentLivesOnTheInputSideForMobileTargetsAndPcInstallersOfDevicePrograms)
{
    ArchiveDevice device;
    CString installerPath;
    device.hal->getInstallerPath(installerPath);
    const CString mobile = joinPath(installerPath, CString(kUuid) + u"-forMobile");
    const CString target = joinPath(installerPath, kUuid);
    const struct {
        const char* name;
        bool forMobile;
        int installerPlatform;
        PlatformId targetPlatform;
        CString deployment;
    } cases[] = {
            {"controller installer", false, 1, 2, target},
            {"controller installer for mobile", true, 1, 2, mobile},
            {"PC installer of a device program", false, 0, 2, mobile},
            {"PC installer of a desktop program", false, 0, PLATFORM_WIN32, target},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        InstallerOptions options;
        options.forMobile = c.forMobile;
        // One HAL fills both constructor arguments, so the expected paths can all be built from
        // the single installer path read above.
        InstallerController controller(options, device.hal, device.hal);
        controller.getInstallData()->getProperties().setProgramUuid(kUuid);
        InstallerConfiguration configuration;
        configuration.installerPlatform = c.installerPlatform;
        controller.setInstallerInfo(configuration);
        controller.setTargetPlatform(c.targetPlatform);
        EXPECT_EQ(controller.getDeploymentFolder(), c.deployment);
        EXPECT_EQ(controller.getPackagesFolder(), joinPath(c.deployment, u"Packages"));
        EXPECT_EQ(controller.getDeploymentRollbackFolder(), joinPath(c.deployment, u"Rollback"));
        // This rollback folder stays under the plain "{uuid}" even when deployment moves to
        // "{uuid}-forMobile", so the two rollback folders coincide only in the rows that deploy to
        // target.
        EXPECT_EQ(controller.getRollbackFolder(), joinPath(target, u"Rollback"));
    }
}

TEST(ControllerQueries, TargetMaskAndInstallerPlatform)
{
    ArchiveDevice device;
    InstallerController controller(InstallerOptions(), device.hal, device.hal);
    InstallerConfiguration configuration;
    // 0x0C holds platforms 2 and 3, and the project's 0x06 below holds 1 and 2. The common bit is
    // 0x04, the answer while no target is set.
    configuration.targetPlatformMask = 0x0C;
    configuration.installerPlatform = 0;
    controller.setInstallerInfo(configuration);
    controller.getInstallData()->getProperties().setAvailablePlatforms(0x06);
    EXPECT_EQ(controller.getTargetPlatformMask(), 0x04) << "not detected yet: configuration and project";
    controller.setTargetPlatform(2);
    EXPECT_EQ(controller.getTargetPlatformMask(), 0x04);
    // Platform 2 gave the same 0x04 as the intersection, so platform 3 is the telling step: its
    // bit 0x08 is not in the project's 0x06, hence a target once set replaces the intersection
    // instead of narrowing it.
    controller.setTargetPlatform(3);
    EXPECT_EQ(controller.getTargetPlatformMask(), 0x08);
    EXPECT_EQ(controller.getInstallerPlatformId(), PLATFORM_WIN32) << "a PC installer never asks the device";
}

TEST(ControllerQueries, ABackupRunNamesItsSettingsFileThenItsArchive)
{
    ArchiveDevice device;
    InstallerOptions options;
    options.createBackup = true;
    options.createBackupFirst = u"\\Temp\\backup.xml";
    options.createBackupSecond = u"\\Storage Card\\jobs.7z";
    // The controller is const here, so the backup queries have to remain const methods.
    const InstallerController backup(options, device.hal, device.hal);
    EXPECT_TRUE(backup.isBackupRequested());
    EXPECT_EQ(backup.getBackupSettingsPath(), u"\\Temp\\backup.xml");
    EXPECT_EQ(backup.getBackupArchivePath(), u"\\Storage Card\\jobs.7z");
    EXPECT_FALSE(InstallerController(InstallerOptions(), device.hal, device.hal).isBackupRequested());
}

TEST(ControllerLifetime, TheWorkFolderGoesWithTheController)
{
    ArchiveDevice device;
    // Declared outside the block so that the path is still at hand once the controller is
    // destroyed.
    CString folder;
    {
        InstallerController controller(InstallerOptions(), device.hal, device.hal);
        folder = controller.getWorkFolder();
        bool isFolder = false;
        ASSERT_TRUE(device.hal->exists(folder, &isFolder));
        EXPECT_TRUE(isFolder);
        // A subfolder with a file in it means the work folder is not empty when the controller
        // goes, so its removal has to be recursive.
        ASSERT_TRUE(device.hal->createDirectory(joinPath(folder, u"theme")));
        ASSERT_TRUE(writeWholeFile(device.hal, {1, 2, 3}, joinPath(folder, u"theme\\bkgnd.bmp")));
        // The language in use is a file of the work folder: "[Next]" translated as "[Weiter]".
        std::vector<std::uint8_t> table = {0xFF, 0xFE};
        // Each ASCII character is followed by a zero byte, which after the FF FE mark makes
        // little-endian UTF-16: "[" becomes 5B 00.
        for (char c : std::string("[Next]\r\n[Weiter]\r\n"))
            table.insert(table.end(), {static_cast<std::uint8_t>(c), 0});
        const CString current = joinPath(folder, u"CurrentLang.lng");
        ASSERT_TRUE(writeWholeFile(device.hal, table, current));
        ASSERT_TRUE(loadXlateTable(current));
        ASSERT_EQ(xlateText(u"Next"), u"Weiter");
    }
    EXPECT_FALSE(device.hal->exists(folder, nullptr));
    // The translation table is shared state outside the controller, so it has to be dropped along
    // with the file it came from. Without a table xlateText gives back its key.
    EXPECT_EQ(currentXlateTable(), nullptr);
    EXPECT_EQ(xlateText(u"Next"), u"Next");
}

TEST(ControllerQueries, InstalledFeaturesScannedOnlyForTheSameVersion)
{
    ArchiveDevice device;
    InstallerController controller(InstallerOptions(), device.hal, device.hal);
    auto mapped = Feature::create(u"Feature/Main");
    auto unmapped = Feature::create(u"Feature/Help");
    controller.getInstalledLog()->addFeature(mapped);
    // The map entry carries the feature's own path, which is what lets the first scan find the
    // installed feature complete and available.
    controller.getItemMap().addItem(*mapped, ITEM_ARCHIVE_ENTRY, u"Feature/Main", 1);
    controller.scanInstalledFeatures();
    EXPECT_FALSE(controller.hasIncompleteFeatures());
    EXPECT_TRUE(controller.areInstalledFeaturesAvailable());

    // Two things change before the next scan: the mapped feature gets install state 1, and the log
    // gains a feature that has no entry in the item map. Both answers turn round.
    mapped->setInstallState(1);
    controller.getInstalledLog()->addFeature(unmapped);
    controller.scanInstalledFeatures();
    EXPECT_TRUE(controller.hasIncompleteFeatures());
    EXPECT_FALSE(controller.areInstalledFeaturesAvailable());

    // Log and map stay as they were, only the version order is no longer that of the same version.
    // The scan has to run again for this to show, and it then clears both earlier findings.
    controller.setInstalledVersionOrder(-1);
    controller.scanInstalledFeatures();
    EXPECT_FALSE(controller.hasIncompleteFeatures());
    EXPECT_TRUE(controller.areInstalledFeaturesAvailable());
}
