// The installation's steps that scripts carry out: named events, feature scripts and the
// redistributables. They run on the installation thread, so their scripts stop at the run's
// cancel.
#include "source/kx/instlogic/actions/CustomActionRunner.h"
#include "source/kx/instlogic/actions/RedistributableInstaller.h"
#include "source/kx/instlogic/controller/InstallerController.h"
#include "source/kx/instlogic/engine/InstallTrace.h"
#include "source/kx/instlogic/engine/InstallationSteps.h"
#include "source/kx/instlogic/lua/InstallerScript.h"

void InstallationSteps::fireEvent(const CString& name)
{
    if (!controller_)
        return;
    CustomActionRunner::CancelScope scope(&controller_->getScriptCancelFlag());
    controller_->getCustomActionRunner().runEvent(name);
}

bool InstallationSteps::runScript(const CString& script)
{
    if (!controller_)
        return true;
    ScriptLimits limits;
    limits.cancel = &controller_->getScriptCancelFlag();
    InstallerScript host(*controller_, limits);
    if (host.loadScript(script) && host.callFunction(u"exec", 0, nullptr, 0, nullptr))
        return true;
    traceLogFramed(CString(u"Feature script failed: ") + host.getErrorText());
    return false;
}

bool InstallationSteps::redistributablesAvailable()
{
    return !controller_ || controller_->getRedistributableInstaller().allPackagesAvailable();
}

int InstallationSteps::installRedistributables(InstallationListener* listener)
{
    if (!controller_)
        return 0;
    CustomActionRunner::CancelScope scope(&controller_->getScriptCancelFlag());
    return controller_->getRedistributableInstaller().installAll(listener);
}

void InstallationSteps::cancelRedistributables()
{
    if (!controller_)
        return;
    controller_->cancelScripts();
    controller_->getRedistributableInstaller().cancel();
}
