#include "source/kx/instlogic/controller/InstallerController.h"
#include "source/kx/instlogic/engine/InstallationSteps.h"

void InstallationSteps::setController(InstallerController* controller)
{
    controller_ = controller;
    services_ = controller;
}

void InstallationSteps::computeInstallPlan(std::set<std::shared_ptr<Feature>>& toInstall,
                                           std::set<std::shared_ptr<Feature>>& toUninstall)
{
    if (controller_ != nullptr)
        controller_->computeInstallPlan(toInstall, toUninstall);
}
