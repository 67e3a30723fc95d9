// The installation's steps that scripts carry out: named events, feature scripts and the
// redistributables. They run on the installation thread, so their scripts stop at the run's
// cancel.
#include "source/kx/instlogic/actions/CustomActionRunner.h"
#include "source/kx/instlogic/actions/RedistributableInstaller.h"
#include "source/kx/instlogic/engine/InstallTrace.h"
#include "source/kx/instlogic/engine/InstallationSteps.h"
#include "source/kx/instlogic/lua/InstallerScript.h"
#include "source/kx/instlogic/services/InstallerServices.h"

void InstallationSteps::fireEvent(const CString& name)
{
    // A run without services has no scripts to run, so each step here returns at once, with a
    // successful result where it has one.
    if (!services_)
        return;
    // A named local, so that the run's cancel flag stays in force until runEvent returns.
    CustomActionRunner::CancelScope scope(&services_->getScriptCancelFlag());
    services_->getCustomActionRunner().runEvent(name);
}

bool InstallationSteps::runScript(const CString& script)
{
    if (!services_)
        return true;
    ScriptLimits limits;
    limits.cancel = &services_->getScriptCancelFlag();
    InstallerScript host(*services_, limits);
    // exec is called only once the script has loaded; a failure of either ends in the log with the
    // host's error text.
    if (host.loadScript(script) && host.callFunction(u"exec", 0, nullptr, 0, nullptr))
        return true;
    traceLogFramed(CString(u"Feature script failed: ") + host.getErrorText());
    return false;
}

bool InstallationSteps::redistributablesAvailable()
{
    return !services_ || services_->getRedistributableInstaller().allPackagesAvailable();
}

int InstallationSteps::installRedistributables(InstallationListener* listener)
{
    if (!services_)
        return 0;
    CustomActionRunner::CancelScope scope(&services_->getScriptCancelFlag());
    return services_->getRedistributableInstaller().installAll(listener);
}

void InstallationSteps::cancelRedistributables()
{
    if (!services_)
        return;
    // installAll both runs scripts and waits for downloads, so the cancel goes to the scripts and
    // to the installer itself.
    services_->cancelScripts();
    services_->getRedistributableInstaller().cancel();
}
