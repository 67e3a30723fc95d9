// One installation run on its own worker thread: the normal installation with its phases, the
// update run, the program's removal or a full backup, as the wizard mode says. It reports through
// its listener, may be paused, resumed and cancelled from another thread, and installs the feature
// packages through the copy stage.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "platform/base/CString.h"
#include "source/kx/core/model/PlatformId.h"
#include "source/kx/instlogic/controller/WizardPages.h"
#include "source/kx/instlogic/engine/CopyStageHost.h"
#include "source/kx/instlogic/engine/PackageStageListener.h"
#include "source/kx/instlogic/engine/RemainingTimeEstimator.h"

class Feature;
class HalInterface;
class InstallationListener;
class InstallationSteps;
class InstalledItemsRecorder;
class InstallerServices;
class PayloadArchive;
class UpdatePlan;

// A package that the download worker delivered.
struct DownloadedPackage {
    std::shared_ptr<Feature> feature;
    bool failed = false;
    CString path;
};

// Install results, kept by the run (its services' kResult*).
enum class InstallResult : int {
    Success = 0,
    Failed = 1,
    NothingChanged = 2,
    Cancelled = 3,
    RollbackFailed = 4,
    RolledBack = 5,
};

class InstallationProcess : public RemainingTimeReport, public CopyStageHost, public PackageStageListener {
public:
    enum State : int { Built = 0, Running = 1, Paused = 2, Cancelled = 3, Failed = 4, Done = 5 };

    // Builds the plan and fires "INSTALL-BEGIN". The run's services, archive, listener and steps are
    // not owned; the listener may be absent (no questions, no reports).
    InstallationProcess(InstallerServices& services, PayloadArchive& archive, InstallationListener* listener,
                        InstallationSteps& steps);
    // Joins the worker.
    ~InstallationProcess() override;
    InstallationProcess(const InstallationProcess&) = delete;
    InstallationProcess& operator=(const InstallationProcess&) = delete;

    void start();
    void pause();
    void resume();
    void cancel();
    // Waits for the worker to end (the owner's call before reading the result).
    void join();
    // Removes the folder that runs for a mobile device deploy into (packages, installer copies,
    // saved settings), on the caller's thread; true when nothing of it is left.
    bool removeMobileDeployment();
    int getState() const;
    std::uint64_t getTotalBytes() const { return totalBytes_; }
    bool hasPackages() const;
    bool isInstallPossible() const { return installPossible_; }
    const std::vector<std::shared_ptr<Feature>>& getInstalledFeatures() const { return installedFeatures_; }
    // The features the plan installs, by entry path.
    const std::vector<CString>& getPlannedFeaturePaths() const { return plannedPaths_; }

    // A package delivered by the download worker, queued for the installation thread.
    void queueDownloadedPackage(DownloadedPackage package);
    void setDownloadsDone();

    void reportRemainingTime(std::uint32_t shownSeconds, std::uint32_t computedSeconds) override;

    // The package stage's reports, on the download worker: ready and skipped packages join the
    // download queue; a package failed for good stops the run.
    void onDownloadStarted(const std::shared_ptr<PayloadEntry>& entry, const PackageDownload& package) override;
    void onDownloadProgress(std::uint64_t rate, std::uint64_t missing) override;
    void onPackageReady(const std::shared_ptr<PayloadEntry>& entry, const CString& path) override;
    void onPackageSkipped(const std::shared_ptr<PayloadEntry>& entry) override;
    void onAllPackagesDone() override { }
    void onPackagesFailed() override;

    // Copy stage services.
    InstallerServices& getServices() override { return services_; }
    // Blocks while paused; false when the run was cancelled or stopped.
    bool waitWhilePaused() override;
    // Logs the cancel once, where the run first sees it, and keeps it as the run's failure reason:
    // what stops because of it (a copy, a decoding) fails after it.
    void noteCancel();
    bool drainDownloadQueue() override;
    void reportBytes(const CString& text, std::uint64_t count) override;
    void estimatorSample(std::uint32_t low, std::uint32_t high) override;
    bool closeLockingApps(const std::vector<LockingProcess>& processes) override;

    // Copies one feature's package: from the item map's source, or from a downloaded file.
    bool copyFeature(const std::shared_ptr<Feature>& feature, bool fromLocalFile, const CString& path);
    bool runFeatureUpdateScript(const Feature& feature, bool installing);
    bool afterCopy();
    bool installDownloadedPackage(const DownloadedPackage& package);
    void calibrateCopyTiming();

    // ---- registration ----
    // What the registration steps work on: the run's output side, the payload and the record of
    // what this run installed (null when the run could not start).
    const std::shared_ptr<HalInterface>& getHalOutWork() const { return halOutWork_; }
    PayloadArchive& getArchive() const { return archive_; }
    InstalledItemsRecorder* getRecorder() const { return recorder_.get(); }
    // ---- end of registration ----
    // Update plan and rollback: the plan of this run (null when the plan was impossible), the
    // features the removal step takes away, and the rollback of a failed or cancelled update.
    const std::shared_ptr<UpdatePlan>& getUpdatePlan() const { return plan_; }
    const std::set<std::shared_ptr<Feature>>& getFeaturesToUninstall() const { return featuresToUninstall_; }
    void rollback();
    void removeStoppedInstallation();
    // A cancel stops the removals of the run, except the one that takes a cancelled new
    // installation away again.
    bool removalsStop() const;
    void collectCopiedFeatures();
    // The maintenance installer for the target and, for a device installed from a PC, the PC
    // installer; false when a copy could not be completed (the old pair then stays).
    bool placeInstallers(bool keepOldInstaller);
    bool buildInstallerCopy(bool forPc, const std::shared_ptr<HalInterface>& hal, const CString& folder,
                            PlatformId platform);
    // A new installation that failed before its installed log was written takes away the installer
    // copies it placed: without the log no later run could use or remove them.
    void removePlacedInstallers();

private:
    void removeMadeDestination();
    void saveAdministrativeData();
    void buildPlan();
    void buildUpdatePlan(const std::set<std::shared_ptr<Feature>>& toInstall);
    void run();
    void runUpdate();
    void createFullBackup();
    void installFeatures();
    bool copyAllFeatures();
    void finishRun(bool copied, bool removed, bool rolledBack);
    void recordUnfinishedFeatures();
    void fail();
    bool relaxSecurityPolicies();
    void restoreSecurityPolicies();
    bool cancelRequested() const;
    void keepPackage(const Feature& feature, int source, const CString& path);
    void readInstallerBytes(PlatformId platform, std::vector<std::uint8_t>& bytes) const;
    void keepLoggedFeatures();
    void restoreLoggedFeatures();
    bool askAfterFailedCopy(const std::shared_ptr<Feature>& feature, bool& skipAsked, bool abortedByUser,
                            bool writable);

    InstallerServices& services_;
    PayloadArchive& archive_;
    InstallationListener* listener_;
    InstallationSteps& steps_;
    std::shared_ptr<HalInterface> halIn_;
    std::shared_ptr<HalInterface> halOut_;
    std::shared_ptr<HalInterface> halOutWork_;
    std::unique_ptr<InstalledItemsRecorder> recorder_;
    RemainingTimeEstimator estimator_;
    std::shared_ptr<UpdatePlan> plan_;
    std::set<std::shared_ptr<Feature>> featuresToUninstall_;
    std::set<std::shared_ptr<Feature>> featuresToCopy_;
    std::vector<CString> plannedPaths_;
    std::vector<std::shared_ptr<Feature>> plannedFeatures_;
    std::set<const Feature*> copiedFeatures_;  // installed whole by this run
    std::vector<std::shared_ptr<Feature>> installedFeatures_;
    std::deque<DownloadedPackage> downloadQueue_;
    std::condition_variable queueSignal_;
    mutable std::mutex stateLock_;
    std::thread thread_;
    std::condition_variable resumeSignal_;
    int state_ = Built;
    std::uint64_t totalBytes_ = 0;
    std::atomic<std::uint64_t> copiedBytes_ {0};
    std::uint64_t lastReportedBytes_ = 0;
    std::uint32_t expectedDownloads_ = 0;
    std::uint32_t installedDownloads_ = 0;
    bool downloadsDone_ = false;
    bool stopRequested_ = false;
    std::atomic<bool> cancelSeen_ {false};  // noteCancel has logged the cancel
    bool keepPackages_ = false;  // the package cache wants a copy of each package
    bool installPossible_ = true;
    bool copiedSomething_ = false;
    // The installed log's features before this run removed any, for the rollback.
    std::vector<std::shared_ptr<Feature>> loggedFeatures_;
    bool loggedFeaturesKept_ = false;
    // An installer copy this run placed where there was none, with the folders it made for it
    // (deepest first).
    struct PlacedInstallerCopy {
        std::shared_ptr<HalInterface> hal;
        CString folder;
        std::vector<CString> files;
        std::vector<CString> folders;
    };
    std::vector<PlacedInstallerCopy> placedCopies_;
    bool redistributablesInstalled_ = false;
    // The destination folder and its parents as this run made them, deepest first.
    std::vector<CString> madeDestinationFolders_;
    std::atomic<bool> undoingStoppedRun_ {false};
};
