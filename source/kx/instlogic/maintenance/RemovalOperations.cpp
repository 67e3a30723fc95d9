// The removal operations for earlier installations, run in order before the installation.
#include "source/kx/instlogic/engine/InstallationListener.h"
#include "source/kx/instlogic/maintenance/EarlierCabInstallation.h"
#include "source/kx/instlogic/maintenance/MaintenanceOperation.h"
#include "source/kx/instlogic/maintenance/ProgramRemoval.h"
#include "source/kx/instlogic/maintenance/RemovalProgress.h"

bool ProgramRemoval::hasRemovalOperations() const
{
    return !features_.getRemovalOperations().empty();
}

bool ProgramRemoval::runRemovalOperations()
{
    // A copy: an operation may not change the list it is run from.
    const auto operations = features_.getRemovalOperations();
    for (const auto& operation : operations) {
        RemovalProgress progress(cancelled_, listener_);
        const int result = operation->run({device_, folders_, features_}, &progress);
        if (result == MaintenanceOperation::kStopped)
            return false;
        if (result != MaintenanceOperation::kFailed)
            continue;
        if (operation->getProgress() != 0 || listener_ == nullptr || !listener_->askForceUninstall())
            return false;
        if (operation->force({device_, folders_, features_}, &progress) == MaintenanceOperation::kNotPossible)
            return false;
    }
    return true;
}

void ProgramRemoval::removeProgramOperation()
{
    std::shared_ptr<CabUninstaller> uninstaller;
    if (!makeOwnCabUninstaller(hal_, device_, features_, uninstaller) || !uninstaller)
        return;
    RemovalProgress progress(cancelled_, listener_);
    uninstaller->run({device_, folders_, features_}, &progress);  // what it left is no reason to stop the removal
}
