#include "source/kx/instlogic/engine/InstallationSteps.h"

#include "source/kx/instlogic/controller/InstallerController.h"

void InstallationSteps::computeInstallPlan(std::set<std::shared_ptr<Feature>>& toInstall,
                                           std::set<std::shared_ptr<Feature>>&)
{
    if (controller_ != nullptr)
        toInstall = controller_->getSelectedFeatures();
}
