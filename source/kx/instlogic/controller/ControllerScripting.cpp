// The controller's scripting members: the custom-action runner and the redistributable installer,
// made on first use, and the table of other installed products that scripts open.
#include "source/kx/instlogic/actions/CustomActionRunner.h"
#include "source/kx/instlogic/actions/RedistributableInstaller.h"
#include "source/kx/instlogic/controller/InstallerController.h"
#include "source/kx/instlogic/maintenance/InstalledProducts.h"

CustomActionRunner& InstallerController::getCustomActionRunner()
{
    std::lock_guard<std::mutex> guard(scriptingLock_);
    if (!customActions_)
        customActions_ = std::make_shared<CustomActionRunner>(*this);
    return *customActions_;
}

RedistributableInstaller& InstallerController::getRedistributableInstaller()
{
    std::lock_guard<std::mutex> guard(scriptingLock_);
    if (!redistributables_)
        redistributables_ = std::make_shared<RedistributableInstaller>(*this);
    return *redistributables_;
}

ScriptProductTable* InstallerController::getScriptProducts()
{
    if (scriptProducts_)
        return scriptProducts_.get();
    return &installedProducts_;
}
