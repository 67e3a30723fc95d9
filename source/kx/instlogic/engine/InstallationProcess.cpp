#include "source/kx/instlogic/engine/InstallationProcess.h"

#include "platform/os/registry/Registry.h"
#include "source/kx/core/bulletin/BulletinVersion.h"
#include "source/kx/core/bulletin/UpdateBulletin.h"
#include "source/kx/core/hal/HalFileHelpers.h"
#include "source/kx/core/hal/HalInterface.h"
#include "source/kx/core/model/entries/Feature.h"
#include "source/kx/core/model/project/InstallData.h"
#include "source/kx/instlogic/actions/RedistributableInstaller.h"
#include "source/kx/instlogic/archive/ItemMap.h"
#include "source/kx/instlogic/controller/AdminData.h"
#include "source/kx/instlogic/controller/HalPathContext.h"
#include "source/kx/instlogic/controller/InstallerOptions.h"
#include "source/kx/instlogic/engine/InstallTrace.h"
#include "source/kx/instlogic/engine/InstallationListener.h"
#include "source/kx/instlogic/engine/InstallationSteps.h"
#include "source/kx/instlogic/engine/InstalledItemsRecorder.h"
#include "source/kx/instlogic/engine/InstalledLog.h"
#include "source/kx/instlogic/engine/UpdatePlan.h"
#include "source/kx/instlogic/services/InstallerServices.h"
#include "zellibs/zelutils/log/FailureReason.h"
#include "zellibs/zelutils/log/Log.h"
#include "zellibs/zelutils/thread/ThreadUtils.h"
#include "platform/ui/window/ThreadJoin.h"

namespace {

constexpr std::uint16_t kPlatformWindowsMobile6 = 0;
const CString kPolicyKey = u"\\Security\\Policies\\Policies";
const CString kPolicyValue = u"0000101A";

// Modes that do not show the feature page still install its default selection, unless the choices
// come from (or go to) a configuration file or the run prepares a mobile deployment. A new
// installation skips the page too when nothing can be chosen: without the defaults it selected
// nothing, installed nothing and reported success.
void applyUnshownFeatureDefaults(InstallerServices& run)
{
    const InstallerOptions& options = run.getOptions();
    if (options.forMobile || options.configMode == CONFIG_MODE_MAKE || options.configMode == CONFIG_MODE_USE)
        return;
    const int mode = run.getWizardMode();
    const bool withoutChoice = mode == WIZARD_MODE_ADD_REMOVE || mode == WIZARD_MODE_CHANGE ||
                               mode == WIZARD_MODE_NEW_INSTALL || mode == WIZARD_MODE_CHANGE_DEVICE_INSTALL;
    const bool pageNotShown = mode == WIZARD_MODE_UPDATE || (withoutChoice && !run.hasFeatureToChoose());
    if (!pageNotShown)
        return;
    run.applyFeatureSelectionDefaults();
    // The runtimes the selection needs, as the pages list them when the selection is made there;
    // without them a required runtime was never installed.
    run.getRedistributableInstaller().collectRequired();
}

// After a successful update the program is at the version of the bulletin the run applied, when
// that is higher: the installed log and "data.xml" are written with it, so that the maintenance
// copy, which reads that "data.xml" as its project, compares like with like.
void adoptAppliedBulletinVersion(FeatureServices& features)
{
    const auto& bulletin = features.getUpdateBulletin();
    const auto version = bulletin ? bulletin->getFirstVersion() : nullptr;
    const auto& project = features.getInstallData();
    if (!features.isUsingOnlineFeatures() || !version || !project)
        return;
    auto& properties = project->getProperties();
    if (compareVersions(version->getVersion(), properties.getProgramVersion()) <= 0)
        return;
    LogPrintf(u"The program's version becomes %s", versionToString(version->getVersion()).GetString());
    properties.setProgramVersion(versionToString(version->getVersion()));
}

}  // namespace

InstallationProcess::InstallationProcess(InstallerServices& services, PayloadArchive& archive,
                                         InstallationListener* listener, InstallationSteps& steps)
    : services_(services),
      archive_(archive),
      listener_(listener),
      steps_(steps),
      halIn_(services.getHalIn()),
      halOut_(services.getHalOut()),
      halOutWork_(services.getHalOut()),
      estimator_(this)
{
    steps_.setServices(&services_);
    steps_.setPackageStageOwner(this);
    steps_.setProcess(this);
    steps_.setRemovalRun(this, listener_);
    buildPlan();
    saveAdministrativeData();
    steps_.fireEvent(u"INSTALL-BEGIN");
}

// make_config: the run records the user's choices into the named file instead of only using them;
// its result says whether that file was written.
void InstallationProcess::saveAdministrativeData()
{
    const InstallerOptions& options = services_.getOptions();
    if (options.configMode != CONFIG_MODE_MAKE)
        return;
    services_.storeAdministrativeData();
    const bool saved = services_.getAdminData().save(options.configFile);
    if (!saved)
        LogPrintf(u"The administrative data were not saved to %s", options.configFile.GetString());
    services_.setInstallResult(saved ? 0 : 1);
}

InstallationProcess::~InstallationProcess()
{
    join();
    steps_.releasePackageStage();
    steps_.setPackageStageOwner(nullptr);
    steps_.setProcess(nullptr);
}

void InstallationProcess::buildPlan()
{
    applyUnshownFeatureDefaults(services_);
    std::set<std::shared_ptr<Feature>> toInstall, ignored;
    steps_.computeInstallPlan(toInstall, ignored);
    for (const auto& feature : toInstall)
        totalBytes_ += feature->getRequiredSpace();
    bool possible = true;
    if (services_.getWizardMode() != WIZARD_MODE_NEWER_INSTALLER) {
        toInstall.clear();
        steps_.computeInstallPlan(toInstall, featuresToUninstall_);
        const ItemMap& map = services_.getItemMap();
        for (const auto& feature : toInstall) {
            if (!map.contains(*feature)) {
                LogFailureReason(u"No package source for feature %s", feature->getEntryPath().GetString());
                possible = false;
            }
        }
    }
    installPossible_ = possible && steps_.redistributablesAvailable();
    if (!installPossible_)
        return;
    recorder_ = std::make_unique<InstalledItemsRecorder>(services_.getInstalledLog());
    for (const auto& feature : toInstall) {
        plannedPaths_.push_back(feature->getEntryPath());
        plannedFeatures_.push_back(feature);
    }
    buildUpdatePlan(toInstall);
    featuresToCopy_ = toInstall;
    std::set<std::shared_ptr<Feature>> toDownload = featuresToCopy_;
    expectedDownloads_ = steps_.collectDownloads(featuresToCopy_);
    for (const auto& feature : featuresToCopy_)
        toDownload.erase(feature);
    estimator_.setWork({featuresToCopy_.begin(), featuresToCopy_.end()}, {toDownload.begin(), toDownload.end()});
}

void InstallationProcess::start()
{
    std::lock_guard<std::mutex> lock(stateLock_);
    if (thread_.joinable())
        return;
    state_ = Running;
    thread_ = startWorkerThread([this] { run(); }, "kx-install");
}

void InstallationProcess::pause()
{
    std::lock_guard<std::mutex> lock(stateLock_);
    if (state_ == Running)
        state_ = Paused;
}

void InstallationProcess::resume()
{
    std::lock_guard<std::mutex> lock(stateLock_);
    if (state_ == Paused) {
        state_ = Running;
        resumeSignal_.notify_all();
    }
}

void InstallationProcess::cancel()
{
    bool wasPaused = false;
    {
        std::lock_guard<std::mutex> lock(stateLock_);
        wasPaused = state_ == Paused;
        if (state_ == Running || state_ == Paused)
            state_ = Cancelled;
    }
    steps_.cancelRedistributables();
    steps_.cancelBackups();
    if (steps_.hasPackages())
        steps_.cancelDownloads();
    std::lock_guard<std::mutex> lock(stateLock_);
    if (wasPaused)
        resumeSignal_.notify_all();
    queueSignal_.notify_all();
}

void InstallationProcess::join()
{
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id())
        platform::ui::joinServingSentMessages(thread_);
}

int InstallationProcess::getState() const
{
    std::lock_guard<std::mutex> lock(stateLock_);
    return state_;
}

bool InstallationProcess::hasPackages() const
{
    return steps_.hasPackages();
}

bool InstallationProcess::cancelRequested() const
{
    return services_.isCancelRequested();
}

void InstallationProcess::fail()
{
    {
        std::lock_guard<std::mutex> lock(stateLock_);
        state_ = Failed;
    }
    if (steps_.hasPackages())
        steps_.cancelDownloads();
    if (services_.getWizardMode() == WIZARD_MODE_NEW_INSTALL) {
        removePlacedInstallers();
        removeMadeDestination();
    }
    if (listener_ != nullptr) {
        services_.setInstallResult(static_cast<int>(InstallResult::Failed));
        listener_->installFailed(0);
    }
}

bool InstallationProcess::waitWhilePaused()
{
    bool cancelled = false;
    bool stopped = false;
    {
        std::unique_lock<std::mutex> lock(stateLock_);
        resumeSignal_.wait(lock, [this] { return state_ != Paused; });
        cancelled = state_ == Cancelled || services_.isCancelRequested();
        stopped = stopRequested_;
    }
    if (cancelled)
        noteCancel();
    return !(cancelled || stopped);
}

void InstallationProcess::noteCancel()
{
    if (!cancelSeen_.exchange(true))
        LogFailureReason(u"The installation was cancelled");
}

void InstallationProcess::reportRemainingTime(std::uint32_t shownSeconds, std::uint32_t computedSeconds)
{
    if (listener_ != nullptr)
        listener_->remainingTime(shownSeconds, computedSeconds);
}

void InstallationProcess::run()
{
    const int mode = services_.getWizardMode();
    if (mode == WIZARD_MODE_NEWER_INSTALLER) {
        runUpdate();
        return;
    }
    if (mode == WIZARD_MODE_UNINSTALL) {
        if (steps_.uninstallProgram()) {
            std::lock_guard<std::mutex> lock(stateLock_);
            state_ = Done;
        } else {
            fail();
        }
    } else if (mode == WIZARD_MODE_FULL_BACKUP) {
        createFullBackup();
    } else {
        const bool relaxed = relaxSecurityPolicies();
        installFeatures();
        if (relaxed)
            restoreSecurityPolicies();
    }
    steps_.fireEvent(u"INSTALL-EXIT");
}

void InstallationProcess::createFullBackup()
{
    const int code = steps_.createFullBackup(listener_);
    {
        std::lock_guard<std::mutex> lock(stateLock_);
        state_ = Done;
    }
    if (listener_ != nullptr)
        listener_->backupFinished(code, 0);
}

void InstallationProcess::runUpdate()
{
    if (services_.isBackupRequested()) {
        steps_.createFullBackup(listener_);
        std::lock_guard<std::mutex> lock(stateLock_);
        state_ = Done;
    }
    if (listener_ != nullptr)
        listener_->installerDownloadStarted();
    if (steps_.hasPackages()) {
        steps_.startDownloads(listener_);
        afterCopy();
    }
    int state = Done;
    {
        std::lock_guard<std::mutex> lock(stateLock_);
        if (state_ != Cancelled)
            state_ = Done;
        state = state_;
    }
    if (state == Cancelled)
        noteCancel();
    if (listener_ == nullptr)
        return;
    if (state != Cancelled) {
        listener_->installSucceeded();
    } else {
        services_.setInstallResult(static_cast<int>(InstallResult::Cancelled));
        listener_->installFailed(0);
    }
}

// Only the first platform relaxes its policy, and only while the stored value is exactly 0.
bool InstallationProcess::relaxSecurityPolicies()
{
    if (services_.getTargetPlatform() != kPlatformWindowsMobile6)
        return false;
    HalRegKey key = 0;
    if (!halOutWork_->regOpenKey(HAL_HKEY_LOCAL_MACHINE, kPolicyKey, 0, 1, key))
        return false;
    DWORD type = 0, value = 1, size = sizeof(value);
    bool changed = false;
    if (halOutWork_->regQueryValue(key, kPolicyValue, type, reinterpret_cast<BYTE*>(&value), size) &&
        size == sizeof(value) && value == 0) {
        const DWORD one = 1;
        changed = halOutWork_->regSetValue(key, kPolicyValue, REG_DWORD, reinterpret_cast<const BYTE*>(&one),
                                           sizeof(one));
    }
    halOutWork_->regCloseKey(key);
    return changed;
}

void InstallationProcess::restoreSecurityPolicies()
{
    HalRegKey key = 0;
    if (!halOutWork_->regOpenKey(HAL_HKEY_LOCAL_MACHINE, kPolicyKey, 0, 1, key))
        return;
    const DWORD zero = 0;
    halOutWork_->regSetValue(key, kPolicyValue, REG_DWORD, reinterpret_cast<const BYTE*>(&zero), sizeof(zero));
    halOutWork_->regCloseKey(key);
}

void InstallationProcess::installFeatures()
{
    if (cancelRequested() || !installPossible_ || steps_.isProgramRunning())
        return fail();
    services_.queueProductActions();
    if (steps_.hasRemovalOperations()) {
        if (listener_ != nullptr)
            listener_->oldInstallationRemovalStarted();
        const bool removed = steps_.runRemovalOperations();
        if (listener_ != nullptr)
            listener_->oldInstallationRemovalFinished();
        if (!removed)
            return fail();
    }
    steps_.fireEvent(u"INSTALL-UNINSTPREV");
    if (services_.getWizardMode() == WIZARD_MODE_NEW_INSTALL) {
        steps_.wipeDestination();
        if (steps_.isProgramRunning() || cancelRequested())
            return fail();
    }
    const bool redistributablesToInstall = services_.getRedistributableInstaller().hasAnyToInstall();
    const int redist = steps_.installRedistributables(listener_);
    redistributablesInstalled_ = redistributablesToInstall && (redist == 0 || redist == 1);
    if (redist == 1)
        services_.setRebootRequired(true);
    else if (redist == 2 || redist == 3)
        return fail();
    steps_.fireEvent(u"INSTALL-REDIST");
    if (steps_.hasPackages()) {
        if (listener_ != nullptr)
            listener_->packageCheckStarted();
        if (!steps_.checkPackages())
            return fail();
    }
    // An installer older than this one cannot read what the new installation writes: its copy is
    // replaced only after a successful run, and no rollback needs it then.
    if (!services_.isInstallerChanged() && !steps_.placeInstallers(*this, true))
        return fail();
    const CString destination = services_.getPathContext().getBaseFolder();
    if (!destination.IsEmpty() && !halOutWork_->exists(destination, nullptr)) {
        madeDestinationFolders_ = missingFolders(*halOutWork_, destination);
        createDirectoryRec(*halOutWork_, destination);
    }
    if (cancelRequested())
        return fail();
    bool removed = false;
    steps_.recordRegistrationDue();
    if (services_.getWizardMode() != WIZARD_MODE_REPAIR) {
        if (listener_ != nullptr)
            listener_->featureRemovalStarted();
        keepLoggedFeatures();
        removed = steps_.uninstallFeatures();
    }
    steps_.fireEvent(u"INSTALL-UNINST");
    const bool downloads = steps_.hasPackages();
    if (downloads)
        steps_.startDownloads(listener_);
    if (listener_ != nullptr) {
        listener_->installStarted();
        listener_->copyStarted();
    }
    // The measurement writes into the destination: a paused run waits before it, as the copy does.
    if (waitWhilePaused())
        calibrateCopyTiming();
    bool copied = copyAllFeatures();
    steps_.fireEvent(u"INSTALL-COPYFILES");
    if (downloads && !afterCopy())
        copied = false;
    bool rolledBack = false;
    const bool stopped = !copied || getState() == Cancelled || stopRequested_;
    if (stopped && steps_.rollbackAllowed() && (copiedSomething_ || removed) && listener_ != nullptr &&
        listener_->askRollback()) {
        steps_.rollback(*this);
        rolledBack = true;
    }
    if (stopped && !rolledBack && !removed && services_.getWizardMode() == WIZARD_MODE_NEW_INSTALL) {
        removeStoppedInstallation();
        copied = false;  // nothing of it is left to register or record
    }
    finishRun(copied, removed, rolledBack);
}

// A new installation that stops part-way leaves nothing of the product behind: what its copy
// wrote goes, as the new files go in the rollback of an update. Without it a full card kept half
// a program, and an emptied file where the copy ran out of space. The removal undoes a cancel, so
// the cancel does not stop it.
void InstallationProcess::removeStoppedInstallation()
{
    collectCopiedFeatures();
    if (featuresToUninstall_.empty())
        return;
    traceLog(u"The stopped installation's files are removed");
    undoingStoppedRun_ = true;
    steps_.uninstallFeatures();
    undoingStoppedRun_ = false;
    installedFeatures_.clear();
}

bool InstallationProcess::removalsStop() const
{
    return getState() == Cancelled && !undoingStoppedRun_;
}

// The folders this run made for the destination go once they are empty again (the removal of the
// features may have taken the deepest already).
void InstallationProcess::removeMadeDestination()
{
    for (const CString& folder : madeDestinationFolders_)
        if (!halOutWork_->removeDirectory(folder) && halOutWork_->exists(folder, nullptr))
            break;
    madeDestinationFolders_.clear();
}

void InstallationProcess::keepLoggedFeatures()
{
    const auto& log = services_.getInstalledLog();
    if (!log)
        return;
    loggedFeatures_.clear();
    for (int i = 0; i < log->getFeatureCount(); ++i)
        loggedFeatures_.push_back(log->getFeature(i));
    loggedFeaturesKept_ = true;
}

bool InstallationProcess::copyAllFeatures()
{
    for (const auto& feature : featuresToCopy_)
        if (!copyFeature(feature, false, CString()))
            return false;
    return true;
}

// A feature that this run did not install whole is recorded failed, never at its new version as
// if it were installed: the next run installs it again. Only the features whose copy began or
// whose earlier version this run took away have a record to keep.
void InstallationProcess::recordUnfinishedFeatures()
{
    if (!recorder_)
        return;
    for (const auto& feature : plannedFeatures_) {
        if (copiedFeatures_.count(feature.get()) != 0 || feature->isFailed())
            continue;
        const CString path = feature->getEntryPath();
        bool removedEarlier = false;
        for (const auto& removed : featuresToUninstall_)
            removedEarlier = removedEarlier || removed->getEntryPath().CompareNoCase(path.GetString()) == 0;
        if (!removedEarlier && !recorder_->hasRecord(path))
            continue;
        traceLogFramed(u"Feature " + path + u" was not installed whole: it is recorded as failed");
        recorder_->beginFeature(feature);
        recorder_->markFailed();
    }
}

void InstallationProcess::finishRun(bool copied, bool removed, bool rolledBack)
{
    // The registrations, "InstalledLog.xml" or "data.xml" did not reach the target, or registry
    // values of removed features stayed.
    bool recordLost = steps_.registryRemovalsLost();
    if (!stopRequested_ && !rolledBack) {
        if (copied || removed) {
            if (copied)
                adoptAppliedBulletinVersion(services_);
            if (!steps_.registerInstallation())
                recordLost = true;
            if (!copied)
                recordUnfinishedFeatures();
            if (recorder_)
                recorder_->commit();
            if (!steps_.writeInstalledLog()) {
                traceFailureFramed(u"InstalledLog.xml was not written");
                recordLost = true;
            } else if (plan_) {
                plan_->setOutcomeRecorded();
            }
            if (services_.isInstallerChanged() && !steps_.placeInstallers(*this, false))
                recordLost = true;
        }
        const int mode = services_.getWizardMode();
        if ((copied || removed || mode == 3 || mode == 4 || mode == 6 || mode == 7) && !steps_.writeProjectData()) {
            traceFailureFramed(u"data.xml was not written");
            recordLost = true;
        }
    }
    steps_.endOfRun();
    bool succeeded = false;
    int state = Failed;
    {
        std::lock_guard<std::mutex> lock(stateLock_);
        if (rolledBack) {
            state_ = Failed;  // a rolled-back run is over, whatever the rollback's own result
        } else if (state_ != Cancelled) {
            if (!copied || stopRequested_ || services_.isCancelRequested() || recordLost) {
                state_ = Failed;
            } else {
                state_ = Done;
                succeeded = true;
                steps_.finishInstallation();
            }
        }
        state = state_;
    }
    if (state == Cancelled)
        noteCancel();
    if (!succeeded && services_.getWizardMode() == WIZARD_MODE_NEW_INSTALL) {
        removePlacedInstallers();
        removeMadeDestination();
    }
    if (succeeded && services_.getFullBackupMode())
        steps_.restoreFullBackup(listener_);
    if (listener_ == nullptr)
        return;
    if (succeeded) {
        listener_->bytesCopied(CString(), totalBytes_);
        listener_->installSucceeded();
        return;
    }
    if (!rolledBack)
        services_.setInstallResult(
                static_cast<int>(state == Cancelled ? InstallResult::Cancelled : InstallResult::Failed));
    listener_->installFailed(0);
}
