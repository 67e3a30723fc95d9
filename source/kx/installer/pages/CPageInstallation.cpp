/*
 * Runs the installation page on its own thread: it starts the run, draws what the run reports, and
 * moves the wizard on or ends it afterwards. Reported values arrive through shared_: a handler
 * copies them under lock_, lets go of the lock and then draws. showStatusKind sets the text,
 * layout and empty bar for a phase, and the progress handlers fill them in. refreshPage has to
 * come before the first status kind, because applyLayout does nothing until the groups' positions
 * are recorded.
 */
#include "source/kx/installer/pages/CPageInstallation.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "platform/os/system/SystemApi.h"
#include "platform/ui/mfc/DataExchange.h"
#include "platform/ui/window/MessageApi.h"
#include "platform/ui/window/WindowApi.h"
#include "source/kx/installer/CInstallerWizard.h"
#include "source/kx/installer/WizardTexts.h"
#include "source/kx/instlogic/controller/InstallerController.h"
#include "source/kx/instlogic/pages/PageInstallationLogic.h"
#include "source_vk/vkUiUtils/ScreenTypes.h"
#include "source_vk/vkUiUtils/WindowThreads.h"
#include "zellibs/zelutils/log/Log.h"
#include "zellibs/zelutils/text/Xlate.h"

BEGIN_MESSAGE_MAP(CPageInstallation, CWizardPage)
ON_MESSAGE(kInstallProgressMessage, onInstallProgress)
ON_MESSAGE(kDownloadGroupMessage, onDownloadGroup)
ON_MESSAGE(kWaitingForDownloadMessage, onWaitingForDownload)
ON_MESSAGE(kValidationMessage, onValidation)
ON_MESSAGE(kRemainingTimeMessage, onRemainingTime)
ON_MESSAGE(kInstallPositionMessage, onInstallBar)
ON_MESSAGE(kRedistributableMessage, onRedistributable)
ON_MESSAGE(kRedistributablesBeginMessage, onRedistributablesBegin)
ON_MESSAGE(kInstallRefreshMessage, onInstallBar)
ON_MESSAGE(kStatusKindMessage, onStatusKind)
ON_MESSAGE(kRestoreOnTopMessage, onRestoreOnTop)
END_MESSAGE_MAP()

namespace {

// The wizard's results when the page ends it without the end page.
constexpr int kWizardResultOk = 1;
constexpr int kWizardResultCancel = 2;

}  // namespace

DialogTemplateIds installationPageTemplates()
{
    return makeDialogTemplateIds(2114, 2113, 2115, 2111);
}

CPageInstallation::CPageInstallation(PageInstallationLogic* logic, CInstallerWizard* wizard)
    : CWizardPage(logic, installationPageTemplates(), wizard)
{
    // The bar has to be at index 0: recordGroups measures the labels from it and placeGroup puts
    // it at the group's top. The installation group has three controls, so its last id stays 0 and
    // is skipped.
    download_.ids[0] = kDownloadBarId;
    download_.ids[1] = kDownloadLabelId;
    download_.ids[2] = kDownloadItemId;
    download_.ids[3] = kDownloadSizeId;
    install_.ids[0] = kInstallBarId;
    install_.ids[1] = kInstallStatusId;
    install_.ids[2] = kInstallDetailId;
}

CPageInstallation::~CPageInstallation()
{
    // Reports are cut off while the lock, the shared values and the window still exist. This can
    // be the second call, as endRun makes it too when the wizard ends here.
    beforeDestroy();
    if (m_hWnd)
        DestroyWindow();
}

PageInstallationLogic* CPageInstallation::installLogic() const
{
    // The cast is unchecked; it holds because the constructor accepts no other kind of logic.
    // Callers have to expect null once the logic is no longer current.
    return isLogicCurrent() ? static_cast<PageInstallationLogic*>(getLogic()) : nullptr;
}

void CPageInstallation::DoDataExchange(CDataExchange* exchange)
{
    CWizardPage::DoDataExchange(exchange);
    // Attaches the members to the template's controls. Until this has run their m_hWnd is null,
    // which is why the drawing code tests it.
    DDX_Control(exchange, kDownloadLabelId, downloadLabel_);
    DDX_Control(exchange, kDownloadItemId, downloadItem_);
    DDX_Control(exchange, kDownloadSizeId, downloadSize_);
    DDX_Control(exchange, kDownloadBarId, downloadBar_);
    DDX_Control(exchange, kInstallStatusId, status_);
    DDX_Control(exchange, kInstallDetailId, detail_);
    DDX_Control(exchange, kInstallBarId, installBar_);
}

BOOL CPageInstallation::OnInitDialog()
{
    const BOOL result = CWizardPage::OnInitDialog();
    // The template holds a hidden place for the banners; the banner window takes its place and id.
    if (CWnd* place = getControl(kInstallBannerId, false)) {
        // The rectangle is read before the placeholder goes, and the placeholder goes before its
        // id is used again. Without a placeholder banners_ never gets a window, and the banner
        // code skips it.
        const RECT rect = childRect(*place);
        place->DestroyWindow();
        if (banners_.create(this, rect, kInstallBannerId))
            banners_.ShowWindow(SW_HIDE);
    }
    // Registered before the page is first shown; reports may come from now on.
    startLogicReports([this] { installLogic()->setObserver(this); });
    return result;
}

void CPageInstallation::beforeDestroy()
{
    // The logic may live on (Cancel ends the wizard on this page): it reports to no one from now.
    stopLogicReports([this] { installLogic()->clearObserver(); });
}

// ---- Cancel ----

bool CPageInstallation::handleCancel()
{
    // Nothing is asked here: the request goes to the logic, and the question to the user is put in
    // confirmAbort.
    if (PageInstallationLogic* logic = installLogic())
        logic->requestCancel();
    return true;
}

void CPageInstallation::confirmAbort()
{
    PageInstallationLogic* logic = installLogic();
    if (!logic || !getWizard())
        return;
    const InstallerOptions& options = getWizard()->getOptions();
    // A backup made while moving to a new version counts as part of the installation, so that case
    // gets the installation question.
    const bool backup = options.createBackup && options.updateMode != UPDATE_MODE_NEW_VERSION;
    const CString text = xlateText(backup ? u"Are you sure you want to abort the backup process?"
                                          : u"Are you sure you want to abort installation?");
    const int answer = showMessageBox(m_hWnd, text, getWizard()->getTitle(false), MB_YESNO | MB_ICONQUESTION);
    // Either answer has to reach the logic, since the run is paused meanwhile. Anything but IDYES
    // resumes it.
    if (answer == IDYES) {
        logic->confirmCancel();
        return;
    }
    // Painted at once, so that the area the message box covered is restored before the run goes
    // on.
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    getWizard()->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    logic->resumeInstallation();
}

void CPageInstallation::refreshPage()
{
    for (UINT id : {kDownloadLabelId, kDownloadItemId, kDownloadSizeId, kInstallStatusId, kInstallDetailId})
        setItemText(id, u"");
    // The order matters: loadBanners decides whether the banner window shows, recordGroups moves
    // the groups up if it does not, and showStatusKind needs the recorded positions for its
    // layout.
    loadBanners();
    recordGroups();
    // Not stored, because this is just the first drawing: the logic is not told of a kind that the
    // run has not reported.
    showStatusKind(INSTALL_STATUS_INSTALLING, false);
    for (CProgressCtrl* bar : {&installBar_, &downloadBar_}) {
        if (!bar->m_hWnd)
            continue;
        // Both bars work in percent; setBar caps its values to this range.
        bar->SetRange32(0, 100);
        bar->SetPos(0);
    }
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    if (getWizard() && getWizard()->m_hWnd)
        getWizard()->UpdateWindow();
    // Whole seconds since the system started, from which endRun takes the elapsed time.
    startSeconds_ = GetTickCount64() / 1000;
    CWizardPage::refreshPage();
}

void CPageInstallation::checkDialogSize()
{
    CWizardPage::checkDialogSize();
    if (started_)
        return;
    // Set before the start, so that a call arriving while startInstallation is still running
    // cannot start a second run.
    started_ = true;
    if (PageInstallationLogic* logic = installLogic())
        logic->startInstallation();
}

void CPageInstallation::relayoutForScreen()
{
    // Banners are chosen by screen type, so a change of screen needs them loaded again. The status
    // row is shared last, because it measures the controls as they then stand.
    loadBanners();
    CWizardPage::relayoutForScreen();
    shareStatusRow();
}

void CPageInstallation::loadBanners()
{
    PageInstallationLogic* logic = installLogic();
    if (!banners_.m_hWnd || !logic)
        return;
    banners_.stopBanners();
    const int count = logic->getBannerCount();
    const int screen = static_cast<int>(getScreenType());
    for (int index = 0; index < count; ++index) {
        CString link;
        // An empty path means no banner for this index and screen, and it is skipped. The link is
        // declared inside the loop so that one banner's link cannot carry over to the next.
        const CString path = logic->getBanner(index, screen, link);
        if (!path.IsEmpty())
            banners_.addBanner(path, link);
    }
    if (banners_.getBannerCount() == 0) {
        banners_.ShowWindow(SW_HIDE);
        return;
    }
    centerControlHorizontally(&banners_);
    banners_.ShowWindow(SW_SHOW);
    const int interval = logic->getBannerInterval();
    // A negative interval would turn into a huge unsigned one (-1 into 4294967295), so anything
    // below 1 is passed as 0.
    banners_.startBanners(interval > 0 ? static_cast<UINT>(interval) : 0);
}

void CPageInstallation::setBar(CProgressCtrl& bar, std::uint64_t value)
{
    // Capped before narrowing to int: 4294967297 gives 100 here, where a plain cast would give 1.
    if (bar.m_hWnd)
        bar.SetPos(static_cast<int>(value > 100 ? 100 : value));
}

void CPageInstallation::setTextIfChanged(UINT id, const CString& text)
{
    // Progress reports tend to repeat the same name; leaving equal text alone spares the line a
    // repaint each time.
    if (getItemText(id) != text)
        setItemText(id, text);
}

// ---- Status kinds ----

void CPageInstallation::showStatusKind(int kind, bool store)
{
    // A new phase starts with an empty detail line and bar. This clears the controls alone;
    // shared_.installValue keeps its value until a report changes it.
    setItemText(kInstallDetailId, u"");
    setBar(installBar_, 0);
    if (store) {
        // onDownloadGroup and onWaitingForDownload read this later to choose their line and text.
        shownKind_ = kind;
        if (PageInstallationLogic* logic = installLogic())
            logic->setShownStatusKind(kind);
    }
    PageInstallationLogic* logic = installLogic();
    auto status = [this](const char16_t* text) { setItemText(kInstallStatusId, xlateText(text)); };
    switch (kind) {
    case INSTALL_STATUS_INSTALLING:
        status(u"Installing...");
        applyLayout(logic && logic->hasPackageDownloads() ? Layout::Both : Layout::InstallOnly);
        // placeGroup leaves the detail line's visibility alone when it shows the group, so a phase
        // that needs the line has to show it itself.
        showItem(kInstallDetailId, SW_SHOW);
        break;
    case INSTALL_STATUS_CLEANING_FOLDERS:
        status(u"Cleaning installation folders...");
        applyLayout(Layout::InstallOnly);
        break;
    case INSTALL_STATUS_DOWNLOADING_INSTALLER:
        status(u"Downloading installer of the new version...");
        applyLayout(Layout::DownloadOnly);
        showItem(kInstallDetailId, SW_HIDE);
        break;
    case INSTALL_STATUS_COPY_STARTING:
        // Keeps the previous text and layout; the detail line and the bar were already cleared
        // above.
        break;
    case INSTALL_STATUS_REMOVING_FEATURES:
        // No layout is applied, so the groups stay where the previous phase put them.
        status(u"Removing files...");
        showItem(kInstallDetailId, SW_SHOW);
        break;
    case INSTALL_STATUS_UNINSTALLING:
        status(u"Uninstalling...");
        showItem(kInstallDetailId, SW_SHOW);
        applyLayout(Layout::InstallOnly);
        break;
    case INSTALL_STATUS_REDISTRIBUTABLES:
        status(u"Installing redistributables...");
        applyLayout(logic && logic->hasRedistributableDownloads() ? Layout::Both : Layout::InstallOnly);
        break;
    case INSTALL_STATUS_REMOVING_OLD_INSTALLATION:
        status(u"Removing old installation...");
        applyLayout(Layout::InstallOnly);
        // The wizard stops staying on top from here until onRestoreOnTop turns it back on.
        if (getWizard())
            getWizard()->keepOnTop(false);
        break;
    case INSTALL_STATUS_BACKUP:
        status(u"Backup in progress...");
        // This layout also hides the banners, and no other layout shows them again; that is left
        // to loadBanners.
        applyLayout(Layout::Backup);
        break;
    case INSTALL_STATUS_RESTORE:
        status(u"Restoring backup in progress...");
        applyLayout(Layout::InstallOnly);
        break;
    case INSTALL_STATUS_ROLLBACK:
        status(u"Rolling back...");
        applyLayout(Layout::InstallOnly);
        break;
    case INSTALL_STATUS_CHECKING_PACKAGES:
        status(u"Checking packages availability...");
        applyLayout(Layout::InstallOnly);
        break;
    default:
        // By now the unknown kind is already stored and passed to the logic if store was set; just
        // the text and layout stay unchanged.
        LogPrintf(u"Installation page: unknown status kind %d", kind);
        break;
    }
    // Comes after the text and visibility are settled, since a hidden detail line counts as having
    // no width.
    shareStatusRow();
    Invalidate(TRUE);
    UpdateWindow();
}

// ---- Handlers (the page's thread) ----

LRESULT CPageInstallation::onStatusKind(WPARAM wParam, LPARAM)
{
    showStatusKind(static_cast<int>(wParam), true);
    return 0;
}

LRESULT CPageInstallation::onRestoreOnTop(WPARAM, LPARAM)
{
    if (getWizard())
        getWizard()->keepOnTop(true);
    return 0;
}

LRESULT CPageInstallation::onInstallProgress(WPARAM, LPARAM)
{
    int state = RUN_IDLE;
    std::uint64_t value = 0;
    bool leaveWizard = false;
    {
        std::lock_guard lock(lock_);
        state = shared_.installState;
        value = shared_.installValue;
        leaveWizard = shared_.leaveWizard;
        // The end is taken once, under the same lock that read it. If progress messages are still
        // queued when the run ends, the first one handled does the ending and the rest find
        // RUN_IDLE and do nothing.
        if (state == RUN_FINISHED || state == RUN_FINISHED_UNCHANGED || state == RUN_FAILED)
            shared_.installState = RUN_IDLE;
    }
    if (state == RUN_RUNNING)
        setBar(installBar_, value);
    else if (state == RUN_FINISHED || state == RUN_FINISHED_UNCHANGED || state == RUN_FAILED)
        endRun(state, leaveWizard);
    return 0;
}

void CPageInstallation::endRun(int state, bool leaveWizard)
{
    CInstallerWizard* wizard = getWizard();
    if (wizard && wizard->getOptions().takeTimes) {
        CString text;
        // Both times are cut to whole seconds: from 120.9 s to 185.1 s reads as 185 - 120 = 65.
        text.Format(u"Elapsed: %lld", static_cast<long long>(GetTickCount64() / 1000 - startSeconds_));
        showMessageBox(m_hWnd, text, wizard->getTitle(false), MB_OK);
    }
    // The window is tested after the message box, which dispatches messages while it is open.
    if (!wizard || !wizard->m_hWnd)
        return;
    if (leaveWizard) {
        // The end page is skipped: the modal run ends directly, not through the wizard's close,
        // which would wait for this page.
        beforeDestroy();
        wizard->endWizard(state == RUN_FAILED ? kWizardResultCancel : kWizardResultOk);
        return;
    }
    // Posted, so that this handler returns before the wizard changes the page.
    wizard->PostMessage(kWizardNextPageMessage, 0, 0);
}

LRESULT CPageInstallation::onDownloadGroup(WPARAM, LPARAM)
{
    std::unique_lock lock(lock_);
    if (shared_.downloadState == DOWNLOAD_STARTED) {
        // Marked as running before the lock is released, so the preparation below happens once per
        // start. The lock is not held while drawing, or the worker's reports would wait for it.
        shared_.downloadState = DOWNLOAD_RUNNING;
        lock.unlock();
        // True for the first download alone. applyLayout had shown the installation group by
        // itself until now, but kept Both in layout_, so applying it again brings in the download
        // group.
        if (!std::exchange(downloadBegun_, true) && layout_ == Layout::Both)
            applyLayout(Layout::Both);
        setItemText(kDownloadLabelId, xlateText(u"Downloading..."));
        setItemText(kDownloadItemId, u"");
        setItemText(kDownloadSizeId, u"");
        showItem(kDownloadSizeId, SW_SHOW);
        setBar(downloadBar_, 0);
        lock.lock();
    }
    // Read again after the gap: the download may have ended during the drawing, and then the
    // result is shown straight away.
    const int state = shared_.downloadState;
    if (state == DOWNLOAD_RUNNING) {
        const std::uint64_t done = shared_.downloadDone;
        const std::uint64_t total = shared_.downloadTotal;
        const CString item = shared_.downloadItem;
        lock.unlock();
        // In kibibytes, so that the product stays within 64 bits; under 1 KiB the bar waits.
        const std::uint64_t totalKb = total >> 10;
        // 3145728 of 12582912 bytes gives 3072 * 100 / 12288 = 25.
        setBar(downloadBar_, totalKb == 0 ? 0 : ((done >> 10) * 100) / totalKb);
        CString size;
        size.Format(u"%.2f Mb/%.2f Mb", static_cast<double>(done) / 1048576.0, static_cast<double>(total) / 1048576.0);
        setItemText(kDownloadSizeId, size);
        // Redistributables name the item on the detail line next to the status, so the row has to
        // be shared again for the new text.
        if (shownKind_ == INSTALL_STATUS_REDISTRIBUTABLES) {
            showItem(kDownloadItemId, SW_HIDE);
            setTextIfChanged(kInstallDetailId, item);
            shareStatusRow();
        } else {
            setTextIfChanged(kDownloadItemId, item);
        }
        return 0;
    }
    if (state == DOWNLOAD_COMPLETED || state == DOWNLOAD_FAILED) {
        // Back to idle under the lock, so that messages still queued do not show the result again.
        shared_.downloadState = DOWNLOAD_IDLE;
        lock.unlock();
        // The bar is filled after a failure too; the label alone tells the outcome.
        setBar(downloadBar_, 100);
        showItem(kDownloadSizeId, SW_HIDE);
        showItem(kDownloadItemId, SW_HIDE);
        if (downloadLabel_.m_hWnd && downloadBar_.m_hWnd) {
            const RECT label = childRect(downloadLabel_);
            const RECT bar = childRect(downloadBar_);
            downloadLabel_.MoveWindow(label.left, label.top, bar.right - bar.left, label.bottom - label.top, TRUE);
        }
        setItemText(kDownloadLabelId,
                    xlateText(state == DOWNLOAD_COMPLETED ? u"Download completed" : u"Download failed"));
    }
    return 0;
}

LRESULT CPageInstallation::onWaitingForDownload(WPARAM wParam, LPARAM)
{
    // When the wait ends, the text goes back to that of the current phase, taken from shownKind_.
    const char16_t* text = wParam ? u"Waiting for download..."
                           : shownKind_ == INSTALL_STATUS_REDISTRIBUTABLES ? u"Installing redistributables..."
                                                                           : u"Installing...";
    setItemText(kInstallStatusId, xlateText(text));
    shareStatusRow();
    return 0;
}

LRESULT CPageInstallation::onValidation(WPARAM wParam, LPARAM)
{
    setItemText(kInstallStatusId, xlateText(wParam ? u"Validating..." : u"Installing..."));
    // While validating, the hidden detail line leaves the whole row to the status.
    showItem(kInstallDetailId, wParam ? SW_HIDE : SW_SHOW);
    shareStatusRow();
    return 0;
}

LRESULT CPageInstallation::onRemainingTime(WPARAM, LPARAM)
{
    std::uint32_t seconds = kNoSecondsRemaining;
    {
        std::lock_guard lock(lock_);
        seconds = shared_.secondsRemaining;
    }
    CString text;
    if (seconds != kNoSecondsRemaining) {
        CString number;
        // Up to 60 the seconds are shown; above that, minutes rounded down: 61 gives 1 and 150
        // gives 2. Without an estimate the text stays empty and clears the line.
        number.Format(u"%u", seconds <= 60 ? seconds : seconds / 60);
        text = seconds <= 60 ? translateAndFormat("{1} seconds remaining", number)
                             : translateAndFormat("{1} minutes remaining", number);
    }
    setItemText(kInstallDetailId, text);
    shareStatusRow();
    return 0;
}

LRESULT CPageInstallation::onInstallBar(WPARAM, LPARAM)
{
    std::uint64_t value = 0;
    {
        std::lock_guard lock(lock_);
        // Draws the latest value whichever message brought it here, and does not look at the run's
        // state, so it cannot end the run.
        value = shared_.installValue;
    }
    setBar(installBar_, value);
    return 0;
}

LRESULT CPageInstallation::onRedistributable(WPARAM, LPARAM)
{
    std::uint64_t value = 0;
    CString text;
    {
        std::lock_guard lock(lock_);
        // Value and name are copied under one lock, so the bar and the line belong together.
        value = shared_.installValue;
        text = shared_.redistributableText;
    }
    setBar(installBar_, value);
    setItemText(kInstallDetailId, text);
    shareStatusRow();
    return 0;
}

LRESULT CPageInstallation::onRedistributablesBegin(WPARAM, LPARAM)
{
    showStatusKind(INSTALL_STATUS_REDISTRIBUTABLES, true);
    // The status kind leaves the detail line's visibility as it was, so it is shown here and the
    // row shared once more.
    showItem(kInstallDetailId, SW_SHOW);
    shareStatusRow();
    return 0;
}
