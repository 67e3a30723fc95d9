// The removal steps of an installation run, as the run calls them.
#include <set>

#include "source/kx/core/hal/HalInterface.h"
#include "source/kx/core/model/components/FeatureScript.h"
#include "source/kx/core/model/content/FileEntryBase.h"
#include "source/kx/core/model/entries/Feature.h"
#include "source/kx/instlogic/engine/InstallationProcess.h"
#include "source/kx/instlogic/engine/InstallationSteps.h"
#include "source/kx/instlogic/engine/RemovalPolicy.h"
#include "source/kx/instlogic/engine/UpdatePlan.h"
#include "source/kx/instlogic/maintenance/AppClosingContext.h"
#include "source/kx/instlogic/maintenance/FeatureRemoval.h"
#include "source/kx/instlogic/maintenance/FeatureRemovalServices.h"
#include "source/kx/instlogic/maintenance/ProgramRemoval.h"
#include "source/kx/instlogic/registration/FeatureScriptStep.h"
#include "source/kx/instlogic/registration/FileRegistrar.h"
#include "source/kx/instlogic/registration/InstallationRegistrar.h"
#include "source/kx/instlogic/services/InstallerServices.h"

namespace {

// What the run does for a removed feature besides taking its files: its removal scripts, the
// unregistration of its files, its update script, its registry values and file associations.
class RunRemovalServices : public FeatureRemovalServices {
public:
    RunRemovalServices(InstallerServices& run, InstallationProcess* process)
        : run_(run), process_(process), hal_(run.getHalOut()), registrar_(run, *hal_, files_, nullptr)
    {
    }
    void runRemovalScripts(const Feature& feature) override
    {
        // Matching scripts run in the order the feature lists them; those with another execution
        // time are passed over.
        for (int i = 0; i < feature.getScriptCount(); ++i)
            if (feature.getScript(i)->getExecutionTime() == FEATURE_SCRIPT_ON_UNINSTALL)
                runFeatureScriptByName(run_, feature.getScript(i)->getName());
    }
    // The registrar call serves both directions, and false asks for the unregistration.
    void unregisterFiles(const Feature& feature) override { registrar_.registerFiles(feature, false); }
    void runUpdateScript(const Feature& feature) override
    {
        // Without an installation process the update script is skipped.
        if (process_ != nullptr)
            process_->runFeatureUpdateScript(feature, false);
    }
    bool removeRegistry(const RegistryRoot& registry) override { return registrar_.removeRegistryTree(registry); }
    bool removeFileAssociations(const Feature& feature) override { return registrar_.removeFileAssociations(feature); }

private:
    InstallerServices& run_;
    InstallationProcess* process_;
    // The registrar is constructed from the device access and the file registrar, and members are
    // built in declaration order, so both must stay declared above it.
    std::shared_ptr<HalInterface> hal_;
    FileRegistrar files_;
    InstallationRegistrar registrar_;
};

// The update plan's policy for a feature, as the feature removal applies it; the folders that
// files were moved aside from stay, also while the rollback removes the new files.
FileRemovalPolicy planPolicy(const std::shared_ptr<UpdatePlan>& plan, const std::shared_ptr<Feature>& feature)
{
    const std::shared_ptr<RemovalPolicy> policy = plan->policyFor(feature);
    FileRemovalPolicy result;
    // The callbacks hold the policy and the plan by shared pointer, so both stay alive for as long
    // as the removal keeps the callbacks, also after this function has returned.
    result.begin = [policy] { policy->begin(); };
    result.enterFolder = [policy](const std::shared_ptr<FileEntryBase>& folder, const CString& path) {
        policy->onFolder(folder, path);
    };
    result.removeFile = [policy](const std::shared_ptr<FileEntryBase>& file, const CString& path) {
        return policy->removeFile(file, path);
    };
    // This question goes to the plan as a whole, not to the feature's policy, so a folder the plan
    // holds moved files for is kept whichever feature is being removed.
    result.keepFolder = [plan](const CString& path) { return plan->holdsMovedFolder(path); };
    return result;
}

// The returned test asks afresh on each call, so a cancel during a long removal is noticed. It
// holds the run by reference and the process by plain pointer; both must outlive it.
std::function<bool()> cancelTest(InstallationProcess* process, RunServices& run)
{
    return [process, &run] { return run.isCancelRequested() || (process != nullptr && process->removalsStop()); };
}

}  // namespace

// A ProgramRemoval is built for this one call and keeps nothing between steps; state that must
// last, such as the closing context, lives in InstallationSteps.
bool InstallationSteps::isProgramRunning()
{
    if (services_ == nullptr)
        return false;
    return ProgramRemoval(*services_, removalListener_, cancelTest(removalProcess_, *services_)).isProgramRunning();
}

bool InstallationSteps::hasRemovalOperations()
{
    if (services_ == nullptr)
        return false;
    return ProgramRemoval(*services_, removalListener_, cancelTest(removalProcess_, *services_)).hasRemovalOperations();
}

bool InstallationSteps::runRemovalOperations()
{
    // No services means no operations to run, which counts as success here, whereas removeFeatures
    // answers false in the same case.
    if (services_ == nullptr)
        return true;
    return ProgramRemoval(*services_, removalListener_, cancelTest(removalProcess_, *services_)).runRemovalOperations();
}

void InstallationSteps::wipeDestination()
{
    if (services_ != nullptr)
        ProgramRemoval(*services_, removalListener_, cancelTest(removalProcess_, *services_)).wipeDestination();
}

bool InstallationSteps::removeFeatures(const std::set<std::shared_ptr<Feature>>& features, bool keepLog)
{
    if (services_ == nullptr)
        return false;
    RunRemovalServices services(*services_, removalProcess_);
    FeatureRemoval removal(*services_, removalListener_, cancelTest(removalProcess_, *services_), services);
    FileRemovalPolicies policies = removalPolicies_;
    const auto plan = services_->getUpdatePlan();
    // Policies set on the steps win over those of the update plan. With neither, the removal is
    // given an empty function.
    if (!policies && plan)
        policies = [plan](const std::shared_ptr<Feature>& feature) { return planPolicy(plan, feature); };
    removal.setPolicies(policies);
    // Created on first use and then kept, so later removals and closeLockingApps work with the
    // same context. The removal gets a plain pointer while ownership stays here.
    if (!closingContext_)
        closingContext_ = std::make_shared<AppClosingContext>(services_->getHalOut());
    removal.setClosingContext(closingContext_.get());
    const bool removed = removal.run(features, keepLog);
    // The flag is only raised here: if one call keeps registry values and the next keeps none, it
    // stays true.
    registryRemovalsLost_ = registryRemovalsLost_ || removal.registryKept();
    return removed;
}

// The run's own removal set; once the rollback has begun, the features it removes (this run's new
// ones) were never in the installed log and the log keeps its entries.
bool InstallationSteps::uninstallFeatures()
{
    // A running process supplies its own removal set, and keepLog is true only while the plan's
    // rollback runs. Without services the plan is null and removeFeatures answers false.
    if (removalProcess_ != nullptr) {
        const auto plan = services_ != nullptr ? services_->getUpdatePlan() : nullptr;
        return removeFeatures(removalProcess_->getFeaturesToUninstall(), plan && plan->isRollbackRunning());
    }
    std::set<std::shared_ptr<Feature>> toInstall, toUninstall;
    // Both sets are computed, but only the removal half is used here; no rollback is considered on
    // this path, so the log entries are not kept.
    computeInstallPlan(toInstall, toUninstall);
    return removeFeatures(toUninstall, false);
}

bool InstallationSteps::uninstallProgram()
{
    if (services_ == nullptr)
        return true;
    // The same services object goes to the feature removal and to uninstallProgram, so features
    // and the registry tree are unregistered through one registrar.
    RunRemovalServices services(*services_, removalProcess_);
    const auto cancelled = cancelTest(removalProcess_, *services_);
    FeatureRemoval features(*services_, removalListener_, cancelled, services);
    // Only policies set on the steps apply here; the update plan is not consulted as it is in
    // removeFeatures.
    features.setPolicies(removalPolicies_);
    // Without a process there is no byte total, and 0 is reported as copied at the end.
    const std::uint64_t total = removalProcess_ != nullptr ? removalProcess_->getTotalBytes() : 0;
    return ProgramRemoval(*services_, removalListener_, cancelled).uninstallProgram(features, services, total);
}

bool InstallationSteps::closeLockingApps(const std::vector<LockingProcess>& processes)
{
    if (services_ == nullptr)
        return false;
    // A feature removal may have created the context already; it is then used again, with whatever
    // it holds from that removal.
    if (!closingContext_)
        closingContext_ = std::make_shared<AppClosingContext>(services_->getHalOut());
    return closingContext_->closeLockingApps(processes);
}
