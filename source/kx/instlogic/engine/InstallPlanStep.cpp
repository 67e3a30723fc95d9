/*
 * Passes the plan request on to the services; while none are set, both sets stay as the caller
 * gave them.
 */
#include "source/kx/instlogic/engine/InstallationSteps.h"
#include "source/kx/instlogic/services/InstallerServices.h"

void InstallationSteps::computeInstallPlan(std::set<std::shared_ptr<Feature>>& toInstall,
                                           std::set<std::shared_ptr<Feature>>& toUninstall)
{
    if (services_ != nullptr)
        services_->computeInstallPlan(toInstall, toUninstall);
}
