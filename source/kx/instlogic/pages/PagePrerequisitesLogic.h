// The logic of the prerequisites page, the first real page of every run: it checks the payload's
// integrity on a thread of its own, then the target device, the internet connection and the
// update bulletin, offers a newer installer and new installer languages, and on Next decides
// whether the bulletin's features are used. It reports every step to its observer.
//
// The download callbacks run on the downloader's worker; the integrity check on its own thread.
// The destructor stops both without reporting to the observer.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "platform/base/CString.h"
#include "platform/ui/UiTypes.h"
#include "source/kx/core/model/PlatformId.h"
#include "source/kx/instlogic/controller/PageLogic.h"
#include "source/kx/instlogic/download/DownloadListener.h"
#include "source/kx/instlogic/pages/PrerequisiteObserver.h"
#include "zellibs/zelutils/text/Timestamp.h"

class Downloader;
class Feature;
class HalInterface;
class InstallerTranslations;
class LanguageDownloads;

class PagePrerequisitesLogic : public PageLogic, public DownloadListener {
public:
    // Integrity states.
    static constexpr int kIntegrityNotStarted = 0;
    static constexpr int kIntegrityRunning = 1;
    static constexpr int kIntegrityPaused = 2;
    static constexpr int kIntegrityPassed = 3;
    static constexpr int kIntegrityFailed = 4;
    static constexpr int kIntegrityPassedEarlier = 5;
    // Download result of a bulletin that arrived but was refused.
    static constexpr int kBulletinRefused = 3;
    // Time-out of every download of the page.
    static constexpr DWORD kDownloadTimeoutMs = 8000;

    // Sets the prerequisites wizard mode and fires "PREREQ-ENTER". The downloader is not owned.
    PagePrerequisitesLogic(InstallerController& controller, Downloader& downloader);
    ~PagePrerequisitesLogic() override;

    bool canGoNext() override;
    bool canGoBack() override { return false; }
    void onLeave() override;
    // All checks on the calling thread, the online part through an update check.
    bool runUnattended() override;

    // Not owned; clear it (or destroy the logic) before the observer goes. Once cleared, no
    // report to the old observer is under way.
    void setObserver(PrerequisiteObserver* observer)
    {
        std::lock_guard<std::recursive_mutex> lock(observerMutex_);
        observer_ = observer;
    }
    PrerequisiteObserver* getObserver() const
    {
        std::lock_guard<std::recursive_mutex> lock(observerMutex_);
        return observer_;
    }

    // --- The integrity check ---
    void restartChecks(WORD word);
    void startIntegrityCheck();
    void pauseIntegrityCheck();
    void resumeIntegrityCheck();
    void stopIntegrityCheck();
    int getIntegrityState() const { return integrityState_; }
    // Everything after the integrity check: the device, then the online checks.
    void onIntegrityChecked();

    // --- Device and connection ---
    // A PrerequisiteObserver device-check code; the message, device code and platform found.
    int checkDevice(CString& message, DeviceCode& device, PlatformId& platform);
    // Reports the connection check and goes on with the bulletin when online; returns online.
    bool checkInternetConnection();
    // The address whose reachability the connection check tests for a live-update location.
    static CString getConnectionCheckUrl(const CString& liveUpdateUrl);

    // --- Downloads ---
    // Queues the bulletin download unless one is running.
    void startBulletinDownload();
    void startLanguageDownloads();
    void startInstallerDownload();
    // Cancels the running downloads, asking first unless forced; false when the user declines.
    bool stopDownloads(bool force);
    // The received bulletin as the project's live-update location publishes it: a ".xml" location
    // is taken as it is; any other carries LZMA-alone data followed by the 20-byte SHA-1 of that
    // data, and is replaced by the decoded data. False when the trailer is missing or wrong or the
    // data does not decode; `bytes` is then left as it was.
    static bool verifyBulletin(const CString& liveUpdateUrl, std::vector<std::uint8_t>& bytes);
    // Ends the checks: the controller's offline flag, the language list, the observer's report.
    void completeChecks(bool offline);
    // The state that completeChecks leaves, without its report.
    void settleChecks(bool offline);
    // Reports the downloads' end and the checks' completion, the run settled first.
    void finishDownloads(int code, bool offline);

    // --- Leaving the page ---
    bool onNext();
    bool checkUpdateServer();
    // Whether an earlier installation blocks the run (the user asked where needed); `removed` when
    // another program's installation was removed.
    void checkInstalledState(bool& block, bool& removed);
    bool requiresAdministrator();

    // --- What the page shows ---
    bool isConfigModeOff() const;
    bool isNewVersionUpdate() const;
    bool areChecksCompleted() const { return checksCompleted_; }
    bool areDownloadsEnded() const { return downloadsEnded_; }
    bool isReadyForNext() const;
    bool canCheckForUpdates() const;
    bool needsOnlineData() const;
    bool getNewInstallerVersion(CString& version) const;
    bool hasLanguageFeature() const;
    std::uint16_t getCurrentOrDefaultLanguage() const;
    std::uint16_t getCurrentLanguage() const;
    int getLanguageCount() const { return static_cast<int>(languageFeatures_.size()); }
    // False for an index outside the list.
    bool getLanguage(int index, std::uint16_t& lcid, CString& name, CString& nativeName) const;
    void selectLanguage(std::uint16_t lcid);
    void loadCurrentLanguage();
    void refreshLanguages(const CString& packagePath);
    bool isLanguageShownByFont(std::uint16_t lcid, HDC dc) const;
    // What the bulletin says of a newer empty installer that is not offered here.
    bool getEmptyInstallerInfo(CString& text, Timestamp& timestamp) const;

    // The process-wide values, as in a new process.
    static void resetProcessStateForTests();
    // The pauses before the connection check and before the bulletin download (400 ms), shortened
    // by tests.
    static void setSettleDelayForTests(int milliseconds) { settleDelayMs_ = milliseconds; }

    // Downloader callbacks.
    void onContentLength(DownloadJob& job, std::uint64_t length) override;
    void onStart(DownloadJob& job) override;
    bool onData(DownloadJob& job, std::uint64_t count, const BYTE* bytes) override;
    void onFinished(DownloadJob& job, int code, bool& retry) override;

private:
    enum class JobKind { Bulletin, Installer, Other };

    std::unique_ptr<InstallerTranslations> makeTranslations(const std::shared_ptr<HalInterface>& hal) const;
    bool isIntegrityCheckNeeded();
    void runIntegrityCheck();
    bool waitWhilePaused();
    void continueChecks();
    bool checkPlatformSupport(DeviceCode device, PlatformId& platform, CString& message, int& code);
    bool checkRequirements(PlatformId platform, CString& message);
    bool checkConnection();
    JobKind classify(const DownloadJob& job);
    std::vector<std::uint8_t>* bufferOf(JobKind kind);
    void bulletinFinished(int code);
    void installerFinished(int code);
    void endDownloads(int code);
    bool acceptBulletin();
    bool checkEmptyInstaller();
    bool runReceivedInstaller(bool downloaded);
    bool checkLanguageDownloads();
    bool removeForeignInstallation(const CString& programName);
    bool hasObserver() const { return getObserver() != nullptr; }
    // Calls the observer unless there is none or the logic is going; false when not called.
    template <class Report> bool notify(Report&& report)
    {
        std::lock_guard<std::recursive_mutex> lock(observerMutex_);
        if (stopping_ || observer_ == nullptr)
            return false;
        report(*observer_);
        return true;
    }

    // Values that outlive the page: a passed integrity check, the one empty-installer check and
    // the one proxy question of the process.
    static inline std::atomic<bool> integrityPassed_ {false};
    static inline std::atomic<bool> emptyInstallerChecked_ {false};
    static inline std::atomic<bool> proxyQuestionAsked_ {false};
    static inline std::atomic<int> settleDelayMs_ {400};

    std::mutex jobsMutex_;  // the two jobs, set on the main thread and dropped on the worker
    std::condition_variable jobsEnded_;
    std::set<const DownloadJob*> unfinishedJobs_;  // queued here, their last call not yet returned
    std::shared_ptr<DownloadJob> bulletinJob_;
    std::shared_ptr<DownloadJob> installerJob_;
    std::shared_ptr<LanguageDownloads> languageDownloads_;
    std::unique_ptr<InstallerTranslations> translations_;
    mutable std::recursive_mutex observerMutex_;  // held around every report
    PrerequisiteObserver* observer_ = nullptr;
    Downloader& downloader_;

    std::thread checkThread_;
    std::mutex checkMutex_;
    std::condition_variable checkCondition_;
    bool abortCheck_ = false;  // under checkMutex_
    std::atomic<int> integrityState_ {kIntegrityNotStarted};

    std::vector<std::shared_ptr<Feature>> languageFeatures_;
    std::atomic<bool> checksCompleted_ {false};
    std::atomic<bool> downloadsEnded_ {false};
    std::atomic<bool> deviceOk_ {false};
    std::atomic<bool> online_ {false};
    std::atomic<bool> stopping_ {false};  // the destructor runs: no reports, no further steps
    bool emptyInstallerInfoSet_ = false;
    Timestamp emptyInstallerTimestamp_;
    CString emptyInstallerText_;
    std::vector<std::uint8_t> bulletinBytes_;
    std::vector<std::uint8_t> installerBytes_;
    CString installerDigest_;
    std::uint64_t installerSize_ = 0;  // as the bulletin announces it
    CString installerUrl_;
    CString installerPath_;
};
