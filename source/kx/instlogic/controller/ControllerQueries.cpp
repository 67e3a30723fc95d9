// What the controller derives from the project, its configuration and the devices.
#include "source/kx/core/hal/HalFolderWalk.h"
#include "source/kx/core/hal/HalInterface.h"
#include "source/kx/core/hal/HalPaths.h"
#include "source/kx/core/model/entries/Feature.h"
#include "source/kx/core/model/project/InstallData.h"
#include "source/kx/instlogic/archive/ItemMap.h"
#include "source/kx/instlogic/controller/InstallerController.h"
#include "source/kx/instlogic/engine/InstalledLog.h"
#include "zellibs/zelutils/text/Xlate.h"

PlatformId InstallerController::getInstallerPlatformId() const
{
    // A PC installer is answered without asking a device. Any other needs the input side's device
    // to be connected, or the platform is unknown.
    if (installerInfo_.installerPlatform == 0)  // a PC installer
        return PLATFORM_WIN32;
    DeviceCode code = DeviceCode::None;
    if (halIn_->getDeviceType(code, false) != DetectionResult::DeviceConnected)
        return PLATFORM_UNKNOWN;
    return deviceCodeToPlatformId(code);
}

CString InstallerController::getProgramName() const
{
    return installData_->getProperties().getProgramName();
}

PlatformMask InstallerController::getTargetPlatformMask() const
{
    // A chosen platform from 0 to 8 becomes a single bit, so 3 gives 1 << 3 = 8. With any other
    // value the mask holds the platforms that both the configuration and the project allow.
    if (targetPlatform_ >= 0 && targetPlatform_ < 9)
        return PlatformMask(1) << targetPlatform_;
    return installerInfo_.targetPlatformMask & installData_->getProperties().getAvailablePlatformsMask();
}

CString InstallerController::getTargetPlatformName() const
{
    return platformName(targetPlatform_, true);
}

bool InstallerController::usesInputSideDeployment() const
{
    return options_.forMobile || (!isControllerInstaller() && !isDesktopTarget());
}

CString InstallerController::getDeploymentFolder() const
{
    if (!usesInputSideDeployment())
        return getTargetInstallFolder();
    CString folder;
    halIn_->getInstallerPath(folder);
    // The UUID in the folder name keeps the deployments of different programs apart when they lie
    // beside the same installer.
    return joinPath(folder, installData_->getProperties().getProgramUuid() + u"-forMobile");
}

CString InstallerController::getPackagesFolder() const
{
    return joinPath(getDeploymentFolder(), u"Packages");
}

CString InstallerController::getDeploymentRollbackFolder() const
{
    return joinPath(getDeploymentFolder(), u"Rollback");
}

CString InstallerController::getRollbackFolder() const
{
    return joinPath(getTargetInstallFolder(), u"Rollback");
}

InstallerController::WorkFolderRemoval::~WorkFolderRemoval()
{
    // The current translation may be a file of the work folder.
    unloadXlateTable();
    // The HAL and the folder are set by createSpineMembers. A controller that never got so far has
    // nothing to delete.
    if (!hal || folder.IsEmpty())
        return;
    // The contents are deleted before the folder itself is removed.
    deleteTree(hal, folder, nullptr);
    hal->removeDirectory(folder);
}

void InstallerController::scanInstalledFeatures()
{
    // Both flags start from the favourable answer. When the installed version differs from the
    // project's, that is how they stay, and the installed log is not looked at.
    incompleteFeatures_ = false;
    allInstalledAvailable_ = true;
    if (installedVersionOrder_ != 0)
        return;
    for (int i = 0; i < installedLog_->getFeatureCount(); ++i) {
        const auto& installed = installedLog_->getFeature(i);
        if (installed->getInstallState() != 0)
            incompleteFeatures_ = true;
        if (!itemMap_->contains(*installed))
            allInstalledAvailable_ = false;
    }
}
