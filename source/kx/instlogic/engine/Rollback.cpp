// The update plan of a run and the rollback of a failed or cancelled update: the new files go, the
// installer files and the moved-aside files come back, and the other removed features are copied
// again from their packages.
#include <cstdint>

#include "source/kx/core/model/entries/Feature.h"
#include "source/kx/instlogic/controller/WizardPages.h"
#include "source/kx/instlogic/download/PackageCache.h"
#include "source/kx/instlogic/engine/InstallTrace.h"
#include "source/kx/instlogic/engine/InstallationListener.h"
#include "source/kx/instlogic/engine/InstallationProcess.h"
#include "source/kx/instlogic/engine/InstallationSteps.h"
#include "source/kx/instlogic/engine/InstalledItemsRecorder.h"
#include "source/kx/instlogic/engine/InstalledLog.h"
#include "source/kx/instlogic/engine/UpdatePlan.h"
#include "source/kx/instlogic/services/InstallerServices.h"

void InstallationProcess::buildUpdatePlan(const std::set<std::shared_ptr<Feature>>& toInstall)
{
    plan_ = std::make_shared<UpdatePlan>(services_);
    std::uint64_t keepSum = 0, moveSum = 0;
    plan_->build(toInstall, featuresToUninstall_, keepSum, moveSum);
    bool dropRollback = false;
    keepPackages_ = services_.getPackageCache().planPackages(keepSum, moveSum, dropRollback);
    if (dropRollback)
        plan_->disableRollback();
    plan_->announceKeptPackages();
    services_.setUpdatePlan(plan_);
}

void InstallationProcess::rollback()
{
    traceLog(u"Rollback started");
    {
        std::lock_guard<std::mutex> lock(stateLock_);
        if (state_ == Cancelled)
            state_ = Running;
        stopRequested_ = false;
    }
    // The plan answers "delete" from here on, so the new files never go into "Rollback".
    std::vector<std::shared_ptr<Feature>> toCopy, toMoveBack;
    std::uint64_t copySum = 0, moveBackSum = 0;
    plan_->splitForRollback(toCopy, toMoveBack, copySum, moveBackSum);
    collectCopiedFeatures();
    steps_.uninstallFeatures();
    installedFeatures_.clear();
    traceLog(u"Rollback - New files removed");

    totalBytes_ = copySum + moveBackSum / 10;
    copiedBytes_ = 0;
    lastReportedBytes_ = 0;
    if (listener_ != nullptr)
        listener_->rollbackStarted();
    const bool restored = plan_->restoreSetupFiles();
    installedFeatures_.insert(installedFeatures_.end(), toMoveBack.begin(), toMoveBack.end());
    copiedBytes_ = moveBackSum / 10;
    lastReportedBytes_ = moveBackSum / 10;
    if (listener_ != nullptr)
        listener_->bytesCopied(CString(), moveBackSum / 10);
    restoreLoggedFeatures();
    if (restored)
        traceLog(u"Rollback - Contents files restored");
    else
        traceLogFramed(u"Rollback - Failed to restore contents file");

    bool copied = restored;
    if (restored) {
        for (const auto& feature : toCopy)
            if (!(copied = copyFeature(feature, false, CString())))
                break;
        if (copied)
            traceLog(u"Rollback - Packages files restored");
        else
            traceLogFramed(u"Rollback - Failed to restore packages files");
        if (copied) {
            steps_.registerInstallation();
            plan_->setOutcomeRecorded();  // the installed log names the earlier version again
        }
    }
    services_.setInstallResult(copied ? RunServices::kResultRolledBack
                                        : RunServices::kResultRollbackFailed);
    traceLog(u"Rollback prcoedure completed");
}

// The features this run's copy wrote something of become the ones to remove.
void InstallationProcess::collectCopiedFeatures()
{
    featuresToUninstall_.clear();
    if (recorder_)
        recorder_->collectFeatures(featuresToUninstall_);
}

// The update's removal took its features out of the installed log; the log lists again what it
// listed before, in its order.
void InstallationProcess::restoreLoggedFeatures()
{
    const auto& log = services_.getInstalledLog();
    if (!log || !loggedFeaturesKept_)
        return;
    while (log->getFeatureCount() > 0)
        log->removeFeature(log->getFeature(log->getFeatureCount() - 1));
    for (const auto& feature : loggedFeatures_)
        log->addFeature(feature);
}

bool InstallationSteps::rollbackAllowed()
{
    const auto plan = services_ != nullptr ? services_->getUpdatePlan() : nullptr;
    return plan && plan->isRollbackPossible();
}

void InstallationSteps::rollback(InstallationProcess& process)
{
    if (process.getUpdatePlan())
        process.rollback();
}
