/*
 * Shows the progress of the logic's checks and decides what Next and Cancel do. The page registers
 * as observer in OnInitDialog, and refreshPage sets a timer whose first tick starts the checks.
 * Reports on the main thread may update the rows directly; from other threads they store their
 * values under lock_ and post a message, which WindowProc passes to the same show function.
 * Reports that can end the wizard or call back into the logic are posted from every thread, so
 * that they are handled after the report has returned. A message can outlive the logic, hence the
 * hasLogic tests.
 */
#include "source/kx/installer/pages/CPagePrerequisites.h"

#include <algorithm>

#include "platform/os/system/SystemApi.h"
#include "platform/ui/mfc/DataExchange.h"
#include "platform/ui/window/MessageApi.h"
#include "platform/ui/window/WindowApi.h"
#include "source/kx/core/bulletin/UpdateBulletin.h"
#include "source/kx/installer/CInstallerWizard.h"
#include "source/kx/installer/WizardTexts.h"
#include "source/kx/instlogic/controller/InstallerController.h"
#include "source/kx/instlogic/pages/PagePrerequisitesLogic.h"
#include "source_vk/vkUiUtils/DialogFonts.h"
#include "source_vk/vkUiUtils/ScreenTypes.h"
#include "zellibs/zelutils/log/Log.h"
#include "zellibs/zelutils/text/Xlate.h"

namespace {

// The result for each early end this page asks for, also for Finish after a failed integrity check
// and after an updated installer has been launched.
constexpr int kWizardCancelled = 2;

// The row icons in the order of the page's icon bitmaps.
constexpr UINT kIconIds[4] = {kPrereqIntegrityIconId, kPrereqDeviceIconId, kPrereqInternetIconId, kPrereqUpdateIconId};

// Two states count as passed, so callers must not compare with kIntegrityPassed alone.
bool hasPassed(int integrityState)
{
    return integrityState == PagePrerequisitesLogic::kIntegrityPassed ||
           integrityState == PagePrerequisitesLogic::kIntegrityPassedEarlier;
}

}  // namespace

DialogTemplateIds prerequisitesPageTemplates()
{
    return makeDialogTemplateIds(2137, 2138, 2139, 2136);
}

BEGIN_MESSAGE_MAP(CPagePrerequisites, CWizardPage)
ON_BN_CLICKED(kPrereqRetryId, onRetryOrStop)
ON_CONTROL(CBN_SELCHANGE, kPrereqLanguageComboId, onLanguageChanged)
END_MESSAGE_MAP()

CPagePrerequisites::CPagePrerequisites(PagePrerequisitesLogic* logic, CInstallerWizard* wizard)
    : CWizardPage(logic, prerequisitesPageTemplates(), wizard)
{
}

CPagePrerequisites::~CPagePrerequisites()
{
    // Reports are stopped while the window still exists, so that none is sent to a window that is
    // going.
    detachFromLogic();
    // Destroyed here and not left to a base destructor, where the overrides of this class would no
    // longer be called.
    if (m_hWnd)
        DestroyWindow();
}

void CPagePrerequisites::DoDataExchange(CDataExchange* exchange)
{
    CWizardPage::DoDataExchange(exchange);
    DDX_Control(exchange, kPrereqRetryId, retryButton_);
    DDX_Control(exchange, kPrereqIntegrityTextId, integrityText_);
    DDX_Control(exchange, kPrereqDeviceTextId, deviceText_);
    DDX_Control(exchange, kPrereqInternetTextId, internetText_);
    DDX_Control(exchange, kPrereqUpdateTextId, updateText_);
    DDX_Control(exchange, kPrereqIntegrityIconId, integrityIcon_);
    DDX_Control(exchange, kPrereqDeviceIconId, deviceIcon_);
    DDX_Control(exchange, kPrereqInternetIconId, internetIcon_);
    DDX_Control(exchange, kPrereqUpdateIconId, updateIcon_);
    DDX_Control(exchange, kPrereqProgressId, progress_);
    DDX_Control(exchange, kPrereqLanguageComboId, languageCombo_);
    DDX_Control(exchange, kPrereqLanguageLabelId, languageLabel_);
}

PagePrerequisitesLogic* CPagePrerequisites::logic() const
{
    return static_cast<PagePrerequisitesLogic*>(getLogic());
}

BOOL CPagePrerequisites::OnInitDialog()
{
    const BOOL answer = CWizardPage::OnInitDialog();
    // Registered after the base class has set up the dialog, because a report on the main thread
    // writes to the controls directly.
    startLogicReports([this] { logic()->setObserver(this); });
    return answer;
}

void CPagePrerequisites::beforeDestroy()
{
    detachFromLogic();
}

// Stops what reports to the page, while its logic lives on, and clears the registration. After a
// page change the logic is gone with its reports.
void CPagePrerequisites::detachFromLogic()
{
    // The observer is cleared first, so whatever the two stops cause is no longer reported to this
    // page.
    stopLogicReports([this] {
        logic()->setObserver(nullptr);
        logic()->stopIntegrityCheck();
        logic()->stopDownloads(true);
    });
}

bool CPagePrerequisites::onMainThread() const
{
    // A window belongs to the thread that created it, here the main thread. Without a window the
    // answer is false, and the report goes to post, which drops it.
    return m_hWnd && ::GetWindowThreadProcessId(m_hWnd, nullptr) == ::GetCurrentThreadId();
}

void CPagePrerequisites::post(UINT message, WPARAM wParam)
{
    // PostMessageW with a null window would put the message in the calling thread's own queue, so
    // the test is needed.
    if (m_hWnd)
        ::PostMessageW(m_hWnd, message, wParam, 0);
}

void CPagePrerequisites::endWizard()
{
    if (getWizard())
        getWizard()->endWizard(kWizardCancelled);
}

// --- Page operations ---

CString CPagePrerequisites::getPageTitle()
{
    return xlateText(u"Prerequisites");
}

bool CPagePrerequisites::isBackEnabled()
{
    return hasLogic() && logic()->canGoBack();
}

bool CPagePrerequisites::isNextVisible()
{
    return hasLogic() && logic()->isConfigModeOff();
}

bool CPagePrerequisites::isNextEnabled()
{
    if (!hasLogic())
        return false;
    // A failed check enables Next too: it then reads Finish, and onNext ends the wizard.
    return logic()->getIntegrityState() == PagePrerequisitesLogic::kIntegrityFailed || logic()->canGoNext();
}

CString CPagePrerequisites::getNextCaption()
{
    if (hasLogic() && logic()->getIntegrityState() == PagePrerequisitesLogic::kIntegrityFailed)
        return xlateText(u"Finish");
    return CWizardPage::getNextCaption();
}

void CPagePrerequisites::refreshPage()
{
    if (hasLogic()) {
        if (!logic()->canCheckForUpdates())
            for (UINT id : {kPrereqInternetTextId, kPrereqUpdateTextId, kPrereqInternetIconId, kPrereqUpdateIconId})
                if (CWnd* control = getControl(id, false))
                    control->ShowWindow(SW_HIDE);
        if (!logic()->hasLanguageFeature()) {
            languageLabel_.ShowWindow(SW_HIDE);
            languageCombo_.ShowWindow(SW_HIDE);
        }
    }
    languageLabel_.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(getBoldDialogFont()), TRUE);
    languageLabel_.SetWindowText(xlateText(u"Select Language"));
    showChecksRestarted();
    CWizardPage::refreshPage();
    // Paints the page and the wizard now, so that they are on screen before the checks begin to
    // use the main thread.
    UpdateWindow();
    if (getWizard())
        getWizard()->UpdateWindow();
    // A second refresh before the tick sets the same timer id again, which restarts the 200 ms
    // wait and does not start the checks twice.
    SetTimer(kPrereqStartTimerId, kPrereqStartDelayMs);
}

bool CPagePrerequisites::onNext()
{
    if (!hasLogic())
        return false;
    PagePrerequisitesLogic& page = *logic();
    // Not only a failed check ends the wizard here: any state other than the two passed ones does.
    if (!hasPassed(page.getIntegrityState())) {
        endWizard();
        return false;
    }
    // A refusal by the logic keeps the page open, and the wizard goes on running.
    if (!page.onNext())
        return false;
    bool block = false;
    bool removed = false;
    page.checkInstalledState(block, removed);
    // Tested before removed, so a block wins if both flags are set.
    if (block) {
        endWizard();
        return false;
    }
    // Goes on at once, past the test for administrative rights and the saving of a new installer.
    if (removed)
        return true;
    // A relaunch ends the wizard itself: the page stays either way.
    if (page.requiresAdministrator()) {
        relaunchAsAdministrator();
        return false;
    }
    // The tests run from left to right and stop at the first that fails. With no new version, no
    // update or no wizard, nothing is saved and Next goes on; only a failed save ends the wizard.
    CString version;
    if (page.getNewInstallerVersion(version) && page.isNewVersionUpdate() && getWizard() &&
        !getWizard()->saveNewInstaller()) {
        endWizard();
        return false;
    }
    return true;
}

// True means that the page has dealt with the cancel, even if the wizard stays open; false leaves
// it to the caller.
bool CPagePrerequisites::handleCancel()
{
    if (!hasLogic()) {
        endWizard();
        return true;
    }
    const int state = logic()->getIntegrityState();
    if (hasPassed(state))
        return false;
    // No check is running that could be lost, so the wizard ends without a question.
    if (state != PagePrerequisitesLogic::kIntegrityRunning) {
        endWizard();
        return true;
    }
    // Paused while the question is open. Yes then stops the check through canExit, and any other
    // answer resumes it below.
    logic()->pauseIntegrityCheck();
    const CString title = getWizard() ? getWizard()->getTitle(true) : CString();
    const CString question =
        translateAndFormat("Are you sure you want to stop the data validation process and exit {1}?", title);
    const int answer = showMessageBox(m_hWnd, question, title, MB_YESNO | MB_ICONQUESTION);
    // The box ran messages of its own: the page may have lost its logic meanwhile.
    if (!hasLogic())
        return true;
    if (answer == IDYES) {
        // Called for its effect, to stop the check and the downloads before the wizard ends; its
        // answer is always true.
        canExit();
        endWizard();
        return true;
    }
    // Repaints what the message box covered before the check takes up its work again.
    redrawPageAndWizard();
    logic()->resumeIntegrityCheck();
    return true;
}

bool CPagePrerequisites::canExit()
{
    if (hasLogic()) {
        logic()->stopIntegrityCheck();
        logic()->stopDownloads(true);
    }
    return true;
}

void CPagePrerequisites::redrawPageAndWizard()
{
    Invalidate(TRUE);
    UpdateWindow();
    if (getWizard() && getWizard()->m_hWnd)
        getWizard()->UpdateWindow();
}

UINT CPagePrerequisites::getIconBitmap(UINT iconId) const
{
    for (int row = 0; row < 4; ++row)
        if (kIconIds[row] == iconId)
            return iconBitmaps_[row];
    // Reached for an id that is not one of the four row icons.
    return 0;
}

void CPagePrerequisites::setRowIcon(UINT iconId, const UINT (&icons)[3])
{
    setStaticBitmapForScreen(iconId, icons[0], icons[1], icons[2], SW_SHOW);
    // A row's place in kIconIds is its place in iconBitmaps_: kPrereqInternetIconId is at index 2,
    // so its bitmap is kept in iconBitmaps_[2]. getIconBitmap relies on the same order.
    for (int row = 0; row < 4; ++row)
        if (kIconIds[row] == iconId)
            iconBitmaps_[row] = pickForScreenType(ScreenIdTriple {icons[0], icons[1], icons[2]});
}

// --- Messages ---

LRESULT CPagePrerequisites::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The page's own messages end here with 0; the timer and all others go on to the base class.
    switch (message) {
    case kPrereqDownloadsFinishedMessage:
        showUpdateResult(static_cast<int>(wParam));
        return 0;
    case kPrereqDownloadPercentMessage:
        // The progress bar may not be attached yet, or may be gone already, when a percentage
        // arrives.
        if (progress_.m_hWnd)
            progress_.SetPos(static_cast<int>(wParam));
        return 0;
    case kPrereqIntegrityEndedMessage:
        showIntegrityResult(wParam != 0);
        return 0;
    case kPrereqUpdateAvailableMessage:
        // Both branches below call into the logic, so a message that comes too late must stop
        // here.
        if (!hasLogic())
            return 0;
        updateText_.SetWindowText(wParam ? xlateText(u"Checking installer languages...")
                                         : xlateText(u"Updating installer..."));
        if (wParam)
            logic()->startLanguageDownloads();
        else
            logic()->startInstallerDownload();
        return 0;
    case kPrereqIntegrityPercentMessage: {
        CString percent;
        // At least two digits: 7 gives "(07%)" and 100 gives "(100%)".
        percent.Format(u"(%02d%%)", static_cast<int>(wParam));
        integrityText_.SetWindowText(translateAndFormat("Checking data integrity {1}...", percent));
        return 0;
    }
    case kPrereqChecksCompletedMessage:
        showChecksCompleted();
        return 0;
    case kPrereqInstallerLaunchedMessage:
        endWizard();
        return 0;
    case kPrereqRowStartedMessage:
        // wParam names the text control, so one message serves both the device and the internet
        // row.
        enableRowText(static_cast<UINT>(wParam));
        return 0;
    case kPrereqDeviceEndedMessage:
        showDeviceResult();
        return 0;
    case kPrereqInternetEndedMessage:
        showInternetResult();
        return 0;
    case kPrereqDownloadStartedMessage:
        showDownloadStarted();
        return 0;
    case kPrereqChecksRestartedMessage:
        showChecksRestarted();
        return 0;
    case WM_TIMER:
        if (wParam == kPrereqStartTimerId) {
            // A window timer repeats until it is killed. It goes before the checks start, so that
            // no further tick can restart them.
            KillTimer(kPrereqStartTimerId);
            if (hasLogic())
                logic()->restartChecks(0);
        }
        break;
    default:
        break;
    }
    return CWizardPage::WindowProc(message, wParam, lParam);
}

// --- Reports ---

void CPagePrerequisites::checksRestarted(WORD, int)
{
    // On the main thread the rows change before the logic goes on; from another thread they change
    // when the message is handled.
    if (onMainThread())
        showChecksRestarted();
    else
        post(kPrereqChecksRestartedMessage);
}

void CPagePrerequisites::checksCompleted()
{
    // Acted on from the message even on the main thread: going on from here would delete the
    // logic inside its own report.
    post(kPrereqChecksCompletedMessage);
}

void CPagePrerequisites::integrityCheckEnded(bool passed, int)
{
    // Posted as the percentages are, so it is handled after those the same thread has already
    // posted.
    post(kPrereqIntegrityEndedMessage, passed ? 1 : 0);
}

void CPagePrerequisites::integrityCheckProgress(int percent)
{
    post(kPrereqIntegrityPercentMessage, static_cast<WPARAM>(percent));
}

void CPagePrerequisites::deviceCheckStarted()
{
    if (onMainThread())
        enableRowText(kPrereqDeviceTextId);
    else
        post(kPrereqRowStartedMessage, kPrereqDeviceTextId);
}

void CPagePrerequisites::deviceCheckEnded(int code, const CString& message, DeviceCode device)
{
    {
        // The three values change together, so a reader that takes the lock never sees the code of
        // one check with the message of another. The block ends before showDeviceResult, because a
        // std::mutex must not be locked twice by one thread.
        std::lock_guard<std::mutex> guard(lock_);
        deviceCode_ = code;
        deviceMessage_ = message;
        device_ = device;
    }
    if (onMainThread())
        showDeviceResult();
    else
        post(kPrereqDeviceEndedMessage);
}

void CPagePrerequisites::internetCheckStarted()
{
    if (onMainThread())
        enableRowText(kPrereqInternetTextId);
    else
        post(kPrereqRowStartedMessage, kPrereqInternetTextId);
}

void CPagePrerequisites::internetCheckEnded(bool online)
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        online_ = online;
    }
    // Being offline also counts as an end of the downloads, with code 1. That message is posted,
    // so on the main thread the internet row is updated first; from another thread the downloads'
    // end is first in the queue.
    if (!online)
        downloadsFinished(1);
    if (onMainThread())
        showInternetResult();
    else
        post(kPrereqInternetEndedMessage);
}

void CPagePrerequisites::downloadStarted(std::uint64_t totalKb)
{
    {
        // Total, amount and last percentage are reset as one step, so that a second download does
        // not go on from the first one's figures.
        std::lock_guard<std::mutex> guard(lock_);
        downloadTotal_ = totalKb;
        downloadAmount_ = 0;
        lastPercent_ = 0;
    }
    if (onMainThread())
        showDownloadStarted();
    else
        post(kPrereqDownloadStartedMessage);
}

void CPagePrerequisites::downloadAdvanced(std::uint64_t kb)
{
    int percent = 0;
    {
        std::lock_guard<std::mutex> guard(lock_);
        // A total of 0 would divide by zero below, so such a download reports no percentage.
        if (downloadTotal_ == 0)
            return;
        downloadAmount_ += kb;
        // The amount never makes the product overflow before the total is passed many times over.
        const std::uint64_t amount = std::min(downloadAmount_, downloadTotal_);
        // Rounded down: with a total of 400, an amount of 150 gives 37, 151 still gives 37 and is
        // not posted, and 152 gives 38.
        percent = static_cast<int>(amount * 100 / downloadTotal_);
        // Posting only changes keeps a download to at most 100 messages, however small its steps
        // are.
        if (percent == lastPercent_)
            return;
        lastPercent_ = percent;
    }
    // Posted after the lock is released, from the local copy of the percentage.
    post(kPrereqDownloadPercentMessage, static_cast<WPARAM>(percent));
}

void CPagePrerequisites::downloadsFinished(int code)
{
    post(kPrereqDownloadsFinishedMessage, static_cast<WPARAM>(code));
}

void CPagePrerequisites::updateAvailable(bool languages)
{
    // Always posted, because the handler starts a download in the logic, which holds its observer
    // lock during this report.
    post(kPrereqUpdateAvailableMessage, languages ? 1 : 0);
}

void CPagePrerequisites::installerUpdateLaunched()
{
    // From the message: ending the wizard inside the report would delete the reporting logic.
    post(kPrereqInstallerLaunchedMessage);
}
