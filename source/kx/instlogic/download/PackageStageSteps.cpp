// The package stage of an installation run: the features whose only package source is a download
// get a package each in a FeaturePackages stage, which reports to the run; the run installs each
// package that arrives.
#include <mutex>
#include <vector>

#include "source/kx/core/model/entries/Feature.h"
#include "source/kx/instlogic/download/FeaturePackages.h"
#include "source/kx/instlogic/engine/InstallationProcess.h"
#include "source/kx/instlogic/engine/InstallationSteps.h"
#include "source/kx/instlogic/services/InstallerServices.h"
#include "zellibs/zelutils/log/Log.h"

namespace {

// Gives null for a missing entry or one of another kind, which lets the callbacks below ignore
// what they cannot install.
std::shared_ptr<Feature> asFeature(const std::shared_ptr<PayloadEntry>& entry)
{
    if (!entry || entry->getEntryKind() != PayloadEntryKind::Feature)
        return nullptr;
    return std::static_pointer_cast<Feature>(entry);
}

}  // namespace

void InstallationProcess::onDownloadStarted(const std::shared_ptr<PayloadEntry>& entry, const PackageDownload&)
{
    if (const auto feature = asFeature(entry))
        estimator_.downloadStarted(feature);
}

void InstallationProcess::onDownloadProgress(std::uint64_t rate, std::uint64_t missing)
{
    estimator_.downloadProgress(rate, missing);
}

void InstallationProcess::onPackageReady(const std::shared_ptr<PayloadEntry>& entry, const CString& path)
{
    const auto feature = asFeature(entry);
    if (!feature)
        return;
    estimator_.downloadFinished();
    // The false marks a package that has a file to install; onPackageSkipped queues the same
    // record with true and an empty path.
    queueDownloadedPackage({feature, false, path});
}

void InstallationProcess::onPackageSkipped(const std::shared_ptr<PayloadEntry>& entry)
{
    const auto feature = asFeature(entry);
    if (!feature)
        return;
    estimator_.downloadFinished();
    // A skipped feature goes through the same queue as an arrived one, so the run still learns
    // what became of it.
    queueDownloadedPackage({feature, true, CString()});
}

void InstallationProcess::onPackagesFailed()
{
    // Both flags change under the lock before the signal, so a thread that tests them under this
    // lock cannot miss the wake-up between its test and its wait.
    std::lock_guard<std::mutex> lock(stateLock_);
    downloadsDone_ = true;
    stopRequested_ = true;
    queueSignal_.notify_all();
}

std::uint32_t InstallationSteps::collectDownloads(std::set<std::shared_ptr<Feature>>& toCopy)
{
    // toCopy is left unchanged on this path, so no feature is lost from the copy.
    if (services_ == nullptr || packageOwner_ == nullptr) {
        LogPrintf(u"Package stage without a run: every feature is copied from the payload");
        return 0;
    }
    // The old stage is dropped before the new one is built; assigning over it would create the
    // second while the first might still have downloads running.
    releasePackageStage();
    packageStage_ = std::make_shared<FeaturePackages>(*packageOwner_, *services_);
    const std::vector<std::shared_ptr<Feature>> features(toCopy.begin(), toCopy.end());
    std::vector<std::shared_ptr<Feature>> withoutDownload, withDownload;
    packageStage_->collectPackages(features, withoutDownload, withDownload);
    // Only the features without a download stay in toCopy: of 10 features with 3 downloads, 7
    // remain and 3 is returned. When the installer updates itself both lists are empty, so toCopy
    // is emptied and 0 returned.
    toCopy = std::set<std::shared_ptr<Feature>>(withoutDownload.begin(), withoutDownload.end());
    return static_cast<std::uint32_t>(withDownload.size());
}

bool InstallationSteps::hasPackages()
{
    // Asks the stage's list instead of relying on the count from collectDownloads, which is 0 for
    // a self-update even though a package waits.
    return packageStage_ && !packageStage_->getPackages().empty();
}

bool InstallationSteps::checkPackages()
{
    // Without a stage there is nothing that could be missing, so the check succeeds.
    return !packageStage_ || packageStage_->checkPresence();
}

void InstallationSteps::startDownloads(InstallationListener* listener)
{
    if (packageStage_)
        packageStage_->startDownloads(listener);
}

void InstallationSteps::cancelDownloads()
{
    if (packageStage_)
        packageStage_->cancelDownloads();
}

void InstallationSteps::releasePackageStage()
{
    // The wait happens in the stage's destructor, so it blocks the calling thread only if this was
    // the last reference. Without a stage the call does nothing.
    packageStage_.reset();  // waits for the downloads it started
}
