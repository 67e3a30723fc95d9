// The removal steps of an installation run, as the run calls them.
#include <set>

#include "source/kx/core/model/entries/Feature.h"
#include "source/kx/instlogic/controller/InstallerController.h"
#include "source/kx/instlogic/engine/InstallationProcess.h"
#include "source/kx/instlogic/engine/InstallationSteps.h"
#include "source/kx/instlogic/maintenance/AppClosingContext.h"
#include "source/kx/instlogic/maintenance/FeatureRemoval.h"
#include "source/kx/instlogic/maintenance/FeatureRemovalServices.h"
#include "source/kx/instlogic/maintenance/ProgramRemoval.h"

namespace {

// What the run itself does for a removed feature: its update script.
class RunRemovalServices : public FeatureRemovalServices {
public:
    explicit RunRemovalServices(InstallationProcess* process) : process_(process) { }
    void runUpdateScript(const Feature& feature) override
    {
        if (process_ != nullptr)
            process_->runFeatureUpdateScript(feature, false);
    }

private:
    InstallationProcess* process_;
};

std::function<bool()> cancelTest(InstallationProcess* process, InstallerController& controller)
{
    return [process, &controller] {
        return controller.isCancelRequested() ||
               (process != nullptr && process->getState() == InstallationProcess::Cancelled);
    };
}

}  // namespace

bool InstallationSteps::isProgramRunning()
{
    if (controller_ == nullptr)
        return false;
    return ProgramRemoval(*controller_, removalListener_, cancelTest(removalProcess_, *controller_)).isProgramRunning();
}

bool InstallationSteps::hasRemovalOperations()
{
    if (controller_ == nullptr)
        return false;
    return ProgramRemoval(*controller_, removalListener_, cancelTest(removalProcess_, *controller_))
            .hasRemovalOperations();
}

bool InstallationSteps::runRemovalOperations()
{
    if (controller_ == nullptr)
        return true;
    return ProgramRemoval(*controller_, removalListener_, cancelTest(removalProcess_, *controller_))
            .runRemovalOperations();
}

void InstallationSteps::wipeDestination()
{
    if (controller_ != nullptr)
        ProgramRemoval(*controller_, removalListener_, cancelTest(removalProcess_, *controller_)).wipeDestination();
}

bool InstallationSteps::removeFeatures(const std::set<std::shared_ptr<Feature>>& features, bool keepLog)
{
    if (controller_ == nullptr)
        return false;
    RunRemovalServices services(removalProcess_);
    FeatureRemoval removal(*controller_, removalListener_, cancelTest(removalProcess_, *controller_), services);
    removal.setPolicies(removalPolicies_);
    if (!closingContext_)
        closingContext_ = std::make_shared<AppClosingContext>(*controller_, controller_->getHalOut());
    removal.setClosingContext(closingContext_.get());
    return removal.run(features, keepLog);
}

bool InstallationSteps::uninstallFeatures()
{
    std::set<std::shared_ptr<Feature>> toInstall, toUninstall;
    computeInstallPlan(toInstall, toUninstall);
    return removeFeatures(toUninstall, false);
}

bool InstallationSteps::uninstallProgram()
{
    if (controller_ == nullptr)
        return true;
    RunRemovalServices services(removalProcess_);
    const auto cancelled = cancelTest(removalProcess_, *controller_);
    FeatureRemoval features(*controller_, removalListener_, cancelled, services);
    features.setPolicies(removalPolicies_);
    const std::uint64_t total = removalProcess_ != nullptr ? removalProcess_->getTotalBytes() : 0;
    return ProgramRemoval(*controller_, removalListener_, cancelled).uninstallProgram(features, services, total);
}

bool InstallationSteps::closeLockingApps(const std::vector<LockingProcess>& processes)
{
    if (controller_ == nullptr)
        return false;
    if (!closingContext_)
        closingContext_ = std::make_shared<AppClosingContext>(*controller_, controller_->getHalOut());
    return closingContext_->closeLockingApps(processes);
}
