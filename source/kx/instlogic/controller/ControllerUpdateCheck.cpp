// Whether the run looks for updates, and the preparation for the target once it answered.
#include "platform/net/WinInet.h"
#include "source/kx/core/bulletin/UpdateBulletin.h"
#include "source/kx/core/model/project/InstallData.h"
#include "source/kx/instlogic/controller/InstallerController.h"

bool InstallerController::hasUpdateBulletin() const
{
    return bulletin_ && bulletin_->getFirstVersion() != nullptr;
}

bool InstallerController::canCheckForUpdates() const
{
    if (!options_.updatesAllowed || installData_->getProperties().getLiveUpdateUrl().IsEmpty())
        return false;
    // The offline setting counts only in CONFIG_MODE_USE; in other modes an offline flag does not
    // stop the check.
    return !(options_.configMode == CONFIG_MODE_USE && adminData_->isOffline());
}

bool InstallerController::isConnectedViaProxy() const
{
    if (!canCheckForUpdates())
        return false;
    DWORD flags = 0;
    // The proxy flag is read only after the call reports a connection, so an offline machine gives
    // false.
    return InternetGetConnectedState(&flags, 0) && (flags & INTERNET_CONNECTION_PROXY) != 0;
}

void InstallerController::prepareForTarget(bool withBulletin)
{
    // decideWizardMode chooses by the installed log and version order, so the installed state must
    // be loaded before it runs.
    loadInstalledStateAndSettings();
    installedStateLoaded_ = true;
    decideWizardMode(withBulletin);
}
