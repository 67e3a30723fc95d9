// The prerequisites page: four rows of an icon and a text for the checks its logic runs (the
// installer's data, the target device, the internet connection, the search for updates), the
// download bar with Retry or Stop, and the choice of the installer's language. On Next it decides
// whether the wizard goes on, ends, or starts the installer again with administrative rights.
//
// The logic reports from the main thread, the integrity check's thread and the downloader's
// worker. A report off the main thread only stores its values under the page's lock and posts a
// message: the logic holds its observer lock while it reports, and a page waiting on the main
// thread for that lock would never see a report that waits for the main thread.
#pragma once

#include <cstdint>
#include <mutex>

#include "platform/ui/mfc/CComboBox.h"
#include "platform/ui/mfc/CProgressCtrl.h"
#include "source/kx/installer/CWizardPage.h"
#include "source/kx/instlogic/pages/PrerequisiteObserver.h"
#include "source_vk/vkUiUtils/controls/CZelComboBox.h"

class PagePrerequisitesLogic;

// Controls of the page.
constexpr UINT kPrereqRetryId = 1029;
constexpr UINT kPrereqIntegrityTextId = 1073;
constexpr UINT kPrereqDeviceTextId = 1031;
constexpr UINT kPrereqInternetTextId = 1033;
constexpr UINT kPrereqUpdateTextId = 1034;
constexpr UINT kPrereqIntegrityIconId = 1074;
constexpr UINT kPrereqDeviceIconId = 1036;
constexpr UINT kPrereqInternetIconId = 1037;
constexpr UINT kPrereqUpdateIconId = 1038;
constexpr UINT kPrereqProgressId = 1039;
constexpr UINT kPrereqLanguageComboId = 1090;
constexpr UINT kPrereqLanguageLabelId = 1089;

// Messages the page posts to itself.
constexpr UINT kPrereqDownloadsFinishedMessage = 1924;  // wParam: the result code
constexpr UINT kPrereqDownloadPercentMessage = 1925;    // wParam: the percentage
constexpr UINT kPrereqIntegrityEndedMessage = 1926;     // wParam: passed
constexpr UINT kPrereqUpdateAvailableMessage = 1927;    // wParam: languages
constexpr UINT kPrereqIntegrityPercentMessage = 1928;   // wParam: the percentage
// Reports that came off the main thread, their values stored by the page.
constexpr UINT kPrereqChecksCompletedMessage = 1940;
constexpr UINT kPrereqInstallerLaunchedMessage = 1941;
constexpr UINT kPrereqRowStartedMessage = 1942;  // wParam: the row's text control
constexpr UINT kPrereqDeviceEndedMessage = 1943;
constexpr UINT kPrereqInternetEndedMessage = 1944;
constexpr UINT kPrereqDownloadStartedMessage = 1945;
constexpr UINT kPrereqChecksRestartedMessage = 1946;
// The checks start this long after the page is shown.
constexpr UINT kPrereqStartTimerId = 5000;
constexpr UINT kPrereqStartDelayMs = 200;
// The language of a language file the user picked.
constexpr std::uint16_t kCustomLanguageId = 972;

// Row icons by screen type: QVGA, PPC and PPC Wide, IC.
constexpr UINT kPassedIcons[3] = {221, 219, 217};
constexpr UINT kFailedIcons[3] = {220, 218, 216};
constexpr UINT kWarningIcons[3] = {223, 222, 224};

DialogTemplateIds prerequisitesPageTemplates();

// The texts of the rows, by state. Device rows by result code, with the check's message and the
// device code; an update state without a text of its own gives an empty text.
CString integrityRowText(int state);
CString deviceRowText(int code, const CString& message, DeviceCode device);
CString internetRowText(int state);
CString updateRowText(int state);

class CPagePrerequisites : public CWizardPage, public PrerequisiteObserver {
public:
    // Update row states.
    enum UpdateState {
        kUpdateScanning = 0,
        kUpdateUnreachable = 1,
        kUpdateNotFound = 2,
        kUpdateCorrupted = 3,
        kUpdateCancelled = 4,
        kUpdateCompleted = 5,
        kUpdatePartial = 6,
        kUpdateRejected = 7,
    };

    CPagePrerequisites(PagePrerequisitesLogic* logic, CInstallerWizard* wizard);
    ~CPagePrerequisites() override;

    BOOL OnInitDialog() override;
    void refreshPage() override;
    void beforeDestroy() override;
    bool isNextEnabled() override;
    bool isBackEnabled() override;
    CString getNextCaption() override;
    CString getPageTitle() override;
    bool isNextVisible() override;
    bool isBackVisible() override { return false; }
    bool handleCancel() override;
    bool onNext() override;
    bool canExit() override;

    // PrerequisiteObserver.
    void checksRestarted(WORD word, int reserved) override;
    void checksCompleted() override;
    void integrityCheckEnded(bool passed, int state) override;
    void integrityCheckProgress(int percent) override;
    void deviceCheckStarted() override;
    void deviceCheckEnded(int code, const CString& message, DeviceCode device) override;
    void internetCheckStarted() override;
    void internetCheckEnded(bool online) override;
    void downloadStarted(std::uint64_t totalKb) override;
    void downloadAdvanced(std::uint64_t kb) override;
    void downloadsFinished(int code) override;
    void updateAvailable(bool languages) override;
    void installerUpdateLaunched() override;

    // The row states shown (for display only; every decision is the logic's).
    int getIntegrityRowState() const { return integrityRow_; }
    int getUpdateRowState() const { return updateRow_; }
    // The bitmap id each row's icon shows now, 0 for none.
    UINT getIconBitmap(UINT iconId) const;

protected:
    void DoDataExchange(CDataExchange* exchange) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Asks for a language file; false when the user gives up. Tests answer it themselves.
    virtual bool chooseLanguageFile(CString& path);

private:
    PagePrerequisitesLogic* logic() const;
    // Whether the logic is still this page's: its handlers never touch a logic that went.
    bool hasLogic() const { return isLogicCurrent(); }
    bool onMainThread() const;
    void post(UINT message, WPARAM wParam = 0);
    void detachFromLogic();

    void showChecksRestarted();
    void enableRowText(UINT textId);
    void showDeviceResult();
    void showInternetResult();
    void showDownloadStarted();
    void showUpdateResult(int code);
    void showIntegrityResult(bool passed);
    void showChecksCompleted();
    void showRetryIfDownloadsEnded();
    void setRowIcon(UINT iconId, const UINT (&icons)[3]);
    void setRowTexts();
    void redrawPageAndWizard();
    void endWizard();

    // Languages.
    void fillLanguageList();
    void selectLanguageItem(std::uint16_t lcid);
    void applyLanguage(std::uint16_t lcid);
    void onLanguageChanged();
    void onRetryOrStop();

    CZelButton retryButton_;
    CStatic integrityText_;
    CStatic deviceText_;
    CStatic internetText_;
    CStatic updateText_;
    CStatic integrityIcon_;
    CStatic deviceIcon_;
    CStatic internetIcon_;
    CStatic updateIcon_;
    CProgressCtrl progress_;
    CZelComboBox languageCombo_;
    CStatic languageLabel_;

    // Values the reports store, under the lock; the rows' states are the main thread's.
    mutable std::mutex lock_;
    int deviceCode_ = 0;
    CString deviceMessage_;
    DeviceCode device_ = DeviceCode::None;
    bool online_ = false;
    std::uint64_t downloadTotal_ = 0;
    std::uint64_t downloadAmount_ = 0;
    int lastPercent_ = 0;

    int integrityRow_ = 0;  // 0 checking, 1 validated, 2 corrupted
    int internetRow_ = 0;   // 0 checking, 1 available, 2 not available
    int updateRow_ = kUpdateScanning;
    UINT iconBitmaps_[4] {};

    DECLARE_MESSAGE_MAP()
};
