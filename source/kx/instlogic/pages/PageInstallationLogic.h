// The page on which the run happens: installation, update, removal or full backup. It owns the
// run, starts it, and turns every report of the run into what the page shows, a question to the
// user or the controller's install result. Without a page it reports to the console and waits
// for the end.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/base/CString.h"
#include "source/kx/instlogic/controller/PageLogic.h"
#include "source/kx/instlogic/engine/InstallationListener.h"

class InstallationObserver;
class InstallationProcess;
class InstallationSteps;

class PageInstallationLogic : public PageLogic, public InstallationListener {
public:
    // Makes the run (which fires "INSTALL-BEGIN") with the installation's own steps.
    explicit PageInstallationLogic(InstallerController& controller);
    // The run with other steps (the run keeps them as long as it lives).
    PageInstallationLogic(InstallerController& controller, std::unique_ptr<InstallationSteps> steps);
    // Waits for a running run to end; a paused one is cancelled first.
    ~PageInstallationLogic() override;

    bool canGoNext() override { return true; }
    bool canGoBack() override { return false; }
    // Runs the installation to its end, reporting to the console; false when it failed or never
    // reported an end.
    bool runUnattended() override;

    // The page that shows the run. Clearing waits for a report in progress to return, so the
    // observer may go once it is cleared.
    void setObserver(InstallationObserver* observer);
    void clearObserver() { setObserver(nullptr); }

    // With make_config nothing runs: the run ends well at once. Otherwise its thread starts.
    void startInstallation();
    // Pauses the run and lets the page ask whether to abort.
    void requestCancel();
    void confirmCancel();
    void resumeInstallation();
    // Feature packages, or redistributables outside the payload, are downloaded by the run.
    bool hasPackageDownloads() const;
    bool hasRedistributableDownloads() const;
    void setShownStatusKind(int kind) { shownStatusKind_ = kind; }
    int getShownStatusKind() const { return shownStatusKind_; }

    // The project's slideshow: none in a backup-only run; the interval in milliseconds; the
    // picture of a banner in the work folder and its link, empty for an index out of range or a
    // screen kind the banner has no picture for.
    int getBannerCount() const;
    int getBannerInterval() const;
    CString getBanner(int index, int screenKind, CString& link) const;

    // The run's reports.
    void begin(std::uint64_t totalItems) override;
    void onFile(const CString& path, std::uint64_t itemsDone) override;
    void end() override { }
    void oldInstallationRemovalStarted() override;
    void oldInstallationRemovalFinished() override;
    void operationProgress(const CString& text, std::uint32_t position, std::uint32_t range) override;
    void packageCheckStarted() override;
    void programRemovalStarted() override;
    void wipeStarted() override;
    void featureRemovalStarted() override;
    void installerDownloadStarted() override;
    void copyStarted() override;
    void installStarted() override;
    void rollbackStarted() override;
    void featureRetryStarted() override;
    void progressRewound(std::uint64_t bytes) override;
    void downloadsStarted(std::uint64_t totalBytes) override;
    void downloadMessage(const CString& displayName, std::uint64_t bytesDone) override;
    void downloadsFinished(int code, const PackageDownload* package) override;
    bool askRetryFeatureDownload(const CString& displayName, int code) override;
    bool askSkipFeatureDownload(const CString& displayName) override;
    void bytesCopied(const CString& text, std::uint64_t bytes) override;
    void installSucceeded() override;
    void installFailed(int ignored) override;
    void waitingForDownloads(bool waiting) override;
    bool askResumeInstall() override;
    bool askSkipFeatureInstall(const CString& featureName) override;
    bool askRetryUninstall() override;
    bool askForceUninstall() override;
    bool askResumeUninstall(std::uint32_t first, std::uint32_t second) override;
    bool askRollback() override;
    void backupStarted(bool writing, std::uint32_t range, std::uint32_t position) override;
    void backupProgress(const CString& text, std::uint32_t percent, std::uint32_t value) override;
    void backupFinished(int code, int value) override;
    void redistributablesStarted(int count) override;
    void redistributableStarted(const CString& shortName) override;
    void redistributableSucceeded() override;
    void redistributablesFinished() override;
    void installError(const CString& name) override;
    void remainingTime(std::uint32_t shownSeconds, std::uint32_t computedSeconds) override;
    void registrationFailed(const CString& name, bool registering) override;

private:
    // Calls the observer under its lock; nothing without one.
    template <typename Report> void notify(Report&& report);
    void showStatus(int kind);
    // use_config or no_welcome: the wizard ends with the run.
    bool leavesWizard() const;
    bool isNewerInstallerRun() const;

    std::unique_ptr<InstallationSteps> steps_;
    std::unique_ptr<InstallationProcess> process_;
    std::mutex observerLock_;
    std::atomic<InstallationObserver*> observer_ {nullptr};
    // Download messages: one thousandth of the download total, and the last message passed on.
    std::uint64_t messageWindow_ = 0;
    CString lastMessage_;
    std::uint64_t lastMessagePosition_ = 0;
    std::atomic<int> shownStatusKind_ {0};
};
