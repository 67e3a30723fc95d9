// What the controller derives from the project, its configuration and the devices.
#include "source/kx/core/hal/HalInterface.h"
#include "source/kx/core/model/project/InstallData.h"
#include "source/kx/instlogic/controller/InstallerController.h"

PlatformId InstallerController::getInstallerPlatformId() const
{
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
