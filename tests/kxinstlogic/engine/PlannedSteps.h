// Installation steps whose install plan the test gives: the features to copy and the installed
// features to remove; every other step is the run's own.
#pragma once

#include <memory>
#include <set>

#include "source/kx/core/model/entries/Feature.h"
#include "source/kx/instlogic/engine/InstallationSteps.h"

class PlannedSteps : public InstallationSteps {
public:
    void computeInstallPlan(std::set<std::shared_ptr<Feature>>& toInstall,
                            std::set<std::shared_ptr<Feature>>& toUninstall) override
    {
        toInstall = install;
        toUninstall = uninstall;
    }
    std::set<std::shared_ptr<Feature>> install;
    std::set<std::shared_ptr<Feature>> uninstall;
};
