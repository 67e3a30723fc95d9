// The page on which the run happens: a status line and the installation bar with its detail line
// (remaining time or the redistributable), a download group, and the project's banners. The run's
// reports come on its worker thread: each stores its values under the page's lock and posts a
// message, so no report ever waits for the page's thread; the handlers draw. When the run ends the
// page moves the wizard on (or ends it) by itself.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/ui/mfc/CProgressCtrl.h"
#include "platform/ui/mfc/CStatic.h"
#include "source/kx/installer/CBannerWindow.h"
#include "source/kx/installer/CWizardPage.h"
#include "source/kx/instlogic/pages/InstallationObserver.h"

class PageInstallationLogic;

// The page's controls.
constexpr UINT kInstallBarId = 1051;
constexpr UINT kDownloadBarId = 1052;
constexpr UINT kDownloadSizeId = 1053;
constexpr UINT kDownloadLabelId = 1054;
constexpr UINT kDownloadItemId = 1055;
constexpr UINT kInstallStatusId = 1050;
constexpr UINT kInstallDetailId = 1056;
constexpr UINT kInstallBannerId = 1075;

// Messages the page posts to itself (lParam 0).
constexpr UINT kInstallProgressMessage = 2024;  // the bar, or the end of the run
constexpr UINT kDownloadGroupMessage = 2029;
constexpr UINT kWaitingForDownloadMessage = 2034;  // wParam: waiting
constexpr UINT kValidationMessage = 2039;          // wParam: validation begins
constexpr UINT kRemainingTimeMessage = 2044;
constexpr UINT kInstallPositionMessage = 2049;
constexpr UINT kRedistributableMessage = 2054;
constexpr UINT kRedistributablesBeginMessage = 2059;
constexpr UINT kInstallRefreshMessage = 2064;
constexpr UINT kStatusKindMessage = 2069;  // wParam: the status kind
constexpr UINT kRestoreOnTopMessage = 2074;

DialogTemplateIds installationPageTemplates();

class CPageInstallation : public CWizardPage, public InstallationObserver {
public:
    // The run's states, as the page keeps them.
    enum RunState : int { RUN_RUNNING = 0, RUN_FINISHED = 2, RUN_FINISHED_UNCHANGED = 3, RUN_FAILED = 4, RUN_IDLE = 5 };
    enum DownloadState : int {
        DOWNLOAD_STARTED = 0,
        DOWNLOAD_RUNNING = 1,
        DOWNLOAD_COMPLETED = 2,
        DOWNLOAD_FAILED = 4,
        DOWNLOAD_IDLE = 5,
    };
    static constexpr std::uint32_t kNoSecondsRemaining = 0xFFFFFFFFu;

    CPageInstallation(PageInstallationLogic* logic, CInstallerWizard* wizard);
    ~CPageInstallation() override;

    BOOL OnInitDialog() override;
    void refreshPage() override;
    void beforeDestroy() override;
    CString getPageTitle() override { return CString(); }
    bool isNextVisible() override { return false; }
    bool isBackVisible() override { return false; }
    bool isNextEnabled() override { return false; }
    bool isBackEnabled() override { return false; }
    // Cancel pauses the run and asks whether to abort it.
    bool handleCancel() override;
    // The deferred initialisation: the run starts once the page is on screen.
    void checkDialogSize() override;
    void relayoutForScreen() override;

    // The run's reports.
    void setInstallRange(std::uint64_t total) override;
    void setInstallProgress(const CString& text, std::uint64_t done) override;
    void installEnded(bool succeeded, bool madeChanges, bool leaveWizard) override;
    void confirmAbort() override;
    void setWaitingForDownload(bool waiting) override;
    void setDownloadProgress(const CString& itemName, std::uint32_t bytesDone) override;
    void setDownloadSize(std::uint32_t totalBytes) override;
    void downloadEnded(bool failed) override;
    void setSecondsRemaining(std::uint32_t shownSeconds, std::uint32_t computedSeconds) override;
    void beginValidation() override;
    void beginRedistributables(int count) override;
    void redistributableStarted(const CString& name) override;
    void redistributableEnded() override;
    void refreshInstallProgress() override;
    void endValidation() override;
    void setStatusKind(int kind) override;
    void restoreOnTop() override;
    void setInstallPosition(const CString& text, std::uint64_t position) override;
    void setBackupRange(std::uint64_t total) override;
    void setBackupPosition(const CString& text, std::uint64_t position) override;
    void backupEnded(bool succeeded) override;

    // What the page holds of the run, for its handlers and tests.
    struct Shared {
        std::uint64_t installRange = 0;
        std::uint64_t installValue = 0;
        int installState = RUN_IDLE;
        bool leaveWizard = false;
        std::uint32_t secondsRemaining = kNoSecondsRemaining;
        std::uint64_t downloadTotal = 0;
        std::uint64_t downloadDone = 0;
        CString downloadItem;
        int downloadState = DOWNLOAD_IDLE;
        std::uint32_t redistributableCount = 0;
        CString redistributableText;
    };
    Shared getShared() const;
    // The status kind shown, and the wizard's result when the page ended it (0 before).
    int getShownStatusKind() const { return shownKind_; }
    CBannerWindow& getBannerWindow() { return banners_; }

protected:
    void DoDataExchange(CDataExchange* exchange) override;

    LRESULT onInstallProgress(WPARAM wParam, LPARAM lParam);
    LRESULT onDownloadGroup(WPARAM wParam, LPARAM lParam);
    LRESULT onWaitingForDownload(WPARAM wParam, LPARAM lParam);
    LRESULT onValidation(WPARAM wParam, LPARAM lParam);
    LRESULT onRemainingTime(WPARAM wParam, LPARAM lParam);
    LRESULT onInstallBar(WPARAM wParam, LPARAM lParam);
    LRESULT onRedistributable(WPARAM wParam, LPARAM lParam);
    LRESULT onRedistributablesBegin(WPARAM wParam, LPARAM lParam);
    LRESULT onStatusKind(WPARAM wParam, LPARAM lParam);
    LRESULT onRestoreOnTop(WPARAM wParam, LPARAM lParam);

private:
    enum class Layout { InstallOnly, DownloadOnly, Both, Backup };
    // Where a group's bar lies from the template and how far each label is from it.
    struct Group {
        int barTop = 0;
        int offsets[3] {};
        UINT ids[4] {};  // the bar first, then its labels (0 for none)
    };

    PageInstallationLogic* installLogic() const;
    // Stores under the lock, then posts (never sends) to the page's window.
    template <typename Store> void report(UINT message, WPARAM wParam, Store&& store);
    void post(UINT message, WPARAM wParam);
    void recordGroups();
    void liftGroupsWithoutBanners();
    void placeGroup(const Group& group, int barTop, bool shown);
    void applyLayout(Layout layout);
    void showStatusKind(int kind, bool store);
    void shareStatusRow();
    void endRun(int state, bool leaveWizard);
    void loadBanners();
    void setBar(CProgressCtrl& bar, std::uint64_t value);
    void setTextIfChanged(UINT id, const CString& text);

    mutable std::mutex lock_;
    Shared shared_;
    CStatic downloadLabel_;
    CStatic downloadItem_;
    CStatic downloadSize_;
    CProgressCtrl downloadBar_;
    CStatic status_;
    CStatic detail_;
    CProgressCtrl installBar_;
    CBannerWindow banners_;
    Group download_;
    Group install_;
    int middleTop_ = 0;
    bool groupsRecorded_ = false;
    Layout layout_ = Layout::InstallOnly;
    bool downloadBegun_ = false;  // a download started: the download group has a line to show
    bool started_ = false;
    int shownKind_ = INSTALL_STATUS_INSTALLING;
    std::uint64_t startSeconds_ = 0;

    DECLARE_MESSAGE_MAP()
};
