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
// Pixels between the status line's text and the detail line's.
constexpr int kStatusRowGap = 8;

// The width of the control's text on one line in the control's font; 0 for no text.
int oneLineTextWidth(CWnd& control)
{
    CString text;
    control.GetWindowText(text);
    if (text.IsEmpty())
        return 0;
    return windowTextExtent(control.m_hWnd, nullptr, text.GetString(), text.GetLength(), DT_SINGLELINE, 0).cx;
}

}  // namespace

DialogTemplateIds installationPageTemplates()
{
    return makeDialogTemplateIds(2114, 2113, 2115, 2111);
}

CPageInstallation::CPageInstallation(PageInstallationLogic* logic, CInstallerWizard* wizard)
    : CWizardPage(logic, installationPageTemplates(), wizard)
{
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
    beforeDestroy();
    if (m_hWnd)
        DestroyWindow();
}

PageInstallationLogic* CPageInstallation::installLogic() const
{
    return isLogicCurrent() ? static_cast<PageInstallationLogic*>(getLogic()) : nullptr;
}

void CPageInstallation::DoDataExchange(CDataExchange* exchange)
{
    CWizardPage::DoDataExchange(exchange);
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
        const RECT rect = childRect(*place);
        place->DestroyWindow();
        if (banners_.create(this, rect, kInstallBannerId))
            banners_.ShowWindow(SW_HIDE);
    }
    // Registered before the page is first shown; reports may come from now on.
    if (PageInstallationLogic* logic = installLogic()) {
        logic->setObserver(this);
        markLogicReports();
    }
    return result;
}

void CPageInstallation::beforeDestroy()
{
    // The logic may live on (Cancel ends the wizard on this page): it reports to no one from now.
    stopLogicReports([this] { installLogic()->clearObserver(); });
}

CPageInstallation::Shared CPageInstallation::getShared() const
{
    std::lock_guard lock(lock_);
    return shared_;
}

// ---- The run's reports: store under the lock, then post ----

void CPageInstallation::post(UINT message, WPARAM wParam)
{
    if (m_hWnd)
        ::PostMessageW(m_hWnd, message, wParam, 0);
}

template <typename Store> void CPageInstallation::report(UINT message, WPARAM wParam, Store&& store)
{
    {
        std::lock_guard lock(lock_);
        store(shared_);
    }
    post(message, wParam);
}

void CPageInstallation::setInstallRange(std::uint64_t total)
{
    std::lock_guard lock(lock_);
    shared_.installRange = total;
    shared_.installState = RUN_RUNNING;
}

void CPageInstallation::setInstallProgress(const CString&, std::uint64_t done)
{
    {
        std::lock_guard lock(lock_);
        if (shared_.installRange == 0)
            return;
        shared_.installValue = done * 100 / shared_.installRange;
    }
    post(kInstallProgressMessage, 0);
}

void CPageInstallation::installEnded(bool succeeded, bool madeChanges, bool leaveWizard)
{
    report(kInstallProgressMessage, 0, [&](Shared& s) {
        s.leaveWizard = leaveWizard;
        s.installState = !succeeded ? RUN_FAILED : madeChanges ? RUN_FINISHED : RUN_FINISHED_UNCHANGED;
    });
}

void CPageInstallation::setWaitingForDownload(bool waiting)
{
    post(kWaitingForDownloadMessage, waiting ? 1 : 0);
}

void CPageInstallation::setDownloadProgress(const CString& itemName, std::uint32_t bytesDone)
{
    report(kDownloadGroupMessage, 0, [&](Shared& s) {
        s.downloadDone = bytesDone;
        s.downloadItem = itemName;
    });
}

void CPageInstallation::setDownloadSize(std::uint32_t totalBytes)
{
    std::lock_guard lock(lock_);
    shared_.downloadTotal = totalBytes;
    shared_.downloadState = DOWNLOAD_STARTED;
}

void CPageInstallation::downloadEnded(bool failed)
{
    report(kDownloadGroupMessage, 0,
           [&](Shared& s) { s.downloadState = failed ? DOWNLOAD_FAILED : DOWNLOAD_COMPLETED; });
}

void CPageInstallation::setSecondsRemaining(std::uint32_t shownSeconds, std::uint32_t)
{
    report(kRemainingTimeMessage, 0, [&](Shared& s) { s.secondsRemaining = shownSeconds; });
}

void CPageInstallation::beginValidation()
{
    post(kValidationMessage, 1);
}

void CPageInstallation::endValidation()
{
    post(kValidationMessage, 0);
}

void CPageInstallation::beginRedistributables(int count)
{
    report(kRedistributablesBeginMessage, 0, [&](Shared& s) {
        s.redistributableCount = count > 0 ? static_cast<std::uint32_t>(count) : 0;
        s.installValue = 0;
        s.redistributableText.Empty();
    });
}

namespace {

// Each redistributable moves the bar twice, by half its share; none to install moves nothing.
std::uint64_t redistributableStep(std::uint32_t count)
{
    return count == 0 ? 0 : 100 / (2 * static_cast<std::uint64_t>(count));
}

}  // namespace

void CPageInstallation::redistributableStarted(const CString& name)
{
    report(kRedistributableMessage, 0, [&](Shared& s) {
        s.installValue += redistributableStep(s.redistributableCount);
        s.redistributableText = name;
    });
}

void CPageInstallation::redistributableEnded()
{
    report(kInstallRefreshMessage, 0, [&](Shared& s) {
        s.installValue += redistributableStep(s.redistributableCount);
        s.downloadState = DOWNLOAD_STARTED;
    });
}

void CPageInstallation::refreshInstallProgress()
{
    post(kInstallRefreshMessage, 0);
}

void CPageInstallation::setStatusKind(int kind)
{
    post(kStatusKindMessage, static_cast<WPARAM>(kind));
}

void CPageInstallation::restoreOnTop()
{
    post(kRestoreOnTopMessage, 0);
}

void CPageInstallation::setInstallPosition(const CString&, std::uint64_t position)
{
    report(kInstallPositionMessage, 0, [&](Shared& s) { s.installValue = position; });
}

void CPageInstallation::setBackupRange(std::uint64_t total)
{
    setInstallRange(total);
}

void CPageInstallation::setBackupPosition(const CString&, std::uint64_t position)
{
    {
        std::lock_guard lock(lock_);
        if (shared_.installRange == 0)
            return;
        shared_.installValue = position;
    }
    post(kInstallProgressMessage, 0);
}

void CPageInstallation::backupEnded(bool succeeded)
{
    report(kInstallProgressMessage, 0, [&](Shared& s) { s.installState = succeeded ? RUN_FINISHED : RUN_FAILED; });
}

// ---- Cancel ----

bool CPageInstallation::handleCancel()
{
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
    const bool backup = options.createBackup && options.updateMode != UPDATE_MODE_NEW_VERSION;
    const CString text = xlateText(backup ? u"Are you sure you want to abort the backup process?"
                                          : u"Are you sure you want to abort installation?");
    const int answer = showMessageBox(m_hWnd, text, getWizard()->getTitle(false), MB_YESNO | MB_ICONQUESTION);
    if (answer == IDYES) {
        logic->confirmCancel();
        return;
    }
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    getWizard()->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    logic->resumeInstallation();
}

// ---- Showing the page ----

void CPageInstallation::recordGroups()
{
    auto record = [this](Group& group) {
        CWnd* bar = getControl(group.ids[0], false);
        if (!bar)
            return;
        group.barTop = childRect(*bar).top;
        for (int i = 1; i < 4; ++i) {
            CWnd* label = group.ids[i] ? getControl(group.ids[i], false) : nullptr;
            group.offsets[i - 1] = label ? childRect(*label).top - group.barTop : 0;
        }
    };
    record(download_);
    record(install_);
    liftGroupsWithoutBanners();
    middleTop_ = (download_.barTop + install_.barTop) / 2;
    groupsRecorded_ = true;
}

void CPageInstallation::liftGroupsWithoutBanners()
{
    // Without banners their place would stay an empty band over the groups: the groups move up
    // into it, the download group's first line where the banners' top would be.
    if (!banners_.m_hWnd || banners_.IsWindowVisible())
        return;
    int first = download_.barTop;
    for (int offset : download_.offsets)
        first = std::min(first, download_.barTop + offset);
    const int lift = first - childRect(banners_).top;
    if (lift <= 0)
        return;
    download_.barTop -= lift;
    install_.barTop -= lift;
}

void CPageInstallation::placeGroup(const Group& group, int barTop, bool shown)
{
    for (int i = 0; i < 4; ++i) {
        CWnd* control = group.ids[i] ? getControl(group.ids[i], false) : nullptr;
        if (!control)
            continue;
        if (shown) {
            const RECT rect = childRect(*control);
            const int top = barTop + (i == 0 ? 0 : group.offsets[i - 1]);
            control->MoveWindow(rect.left, top, rect.right - rect.left, rect.bottom - rect.top, TRUE);
        }
        // The detail and size lines keep the visibility their own steps give them.
        const bool own = group.ids[i] == kInstallDetailId || group.ids[i] == kDownloadSizeId;
        if (!shown || !own)
            control->ShowWindow(shown ? SW_SHOW : SW_HIDE);
    }
}

void CPageInstallation::applyLayout(Layout layout)
{
    if (!groupsRecorded_)
        return;
    layout_ = layout;
    // Both groups show from the first download on: before it, the download group would be a bar
    // without a line over the installation.
    if (layout == Layout::Both && !downloadBegun_)
        layout = Layout::InstallOnly;
    switch (layout) {
    case Layout::InstallOnly:
        placeGroup(download_, download_.barTop, false);
        placeGroup(install_, middleTop_, true);
        break;
    case Layout::DownloadOnly:
        placeGroup(install_, install_.barTop, false);
        placeGroup(download_, middleTop_, true);
        break;
    case Layout::Both:
        placeGroup(download_, download_.barTop, true);
        placeGroup(install_, install_.barTop, true);
        break;
    case Layout::Backup:
        if (banners_.m_hWnd)
            banners_.ShowWindow(SW_HIDE);
        placeGroup(download_, download_.barTop, false);
        placeGroup(install_, download_.barTop, true);
        break;
    }
}

void CPageInstallation::refreshPage()
{
    for (UINT id : {kDownloadLabelId, kDownloadItemId, kDownloadSizeId, kInstallStatusId, kInstallDetailId})
        setItemText(id, u"");
    loadBanners();
    recordGroups();
    showStatusKind(INSTALL_STATUS_INSTALLING, false);
    for (CProgressCtrl* bar : {&installBar_, &downloadBar_}) {
        if (!bar->m_hWnd)
            continue;
        bar->SetRange32(0, 100);
        bar->SetPos(0);
    }
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    if (getWizard() && getWizard()->m_hWnd)
        getWizard()->UpdateWindow();
    startSeconds_ = GetTickCount64() / 1000;
    CWizardPage::refreshPage();
}

void CPageInstallation::checkDialogSize()
{
    CWizardPage::checkDialogSize();
    if (started_)
        return;
    started_ = true;
    if (PageInstallationLogic* logic = installLogic())
        logic->startInstallation();
}

void CPageInstallation::relayoutForScreen()
{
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
    banners_.startBanners(interval > 0 ? static_cast<UINT>(interval) : 0);
}

void CPageInstallation::setBar(CProgressCtrl& bar, std::uint64_t value)
{
    if (bar.m_hWnd)
        bar.SetPos(static_cast<int>(value > 100 ? 100 : value));
}

void CPageInstallation::setTextIfChanged(UINT id, const CString& text)
{
    if (getItemText(id) != text)
        setItemText(id, text);
}

// ---- Status kinds ----

// The status line and the detail line share the row above the installation bar. The status takes
// the width its text needs and the detail, right-aligned, the rest, so that a long status ("Checking
// packages availability...") stays on the one line the row shows instead of wrapping out of sight.
// When the two do not fit side by side, the status takes the whole row and the detail a row of its
// own under the bar, as far from it as the status row is above it.
void CPageInstallation::shareStatusRow()
{
    if (!status_.m_hWnd || !detail_.m_hWnd || !installBar_.m_hWnd)
        return;
    const RECT bar = childRect(installBar_);
    const RECT status = childRect(status_);
    const RECT detail = childRect(detail_);
    const int room = bar.right - bar.left;
    const int statusWidth = oneLineTextWidth(status_);
    const int detailWidth = (detail_.GetStyle() & WS_VISIBLE) ? oneLineTextWidth(detail_) : 0;
    const int detailHeight = detail.bottom - detail.top;
    if (detailWidth > 0 && statusWidth + kStatusRowGap + detailWidth > room) {
        status_.MoveWindow(bar.left, status.top, room, status.bottom - status.top, TRUE);
        const int below = bar.bottom + std::max(0, bar.top - static_cast<int>(status.bottom));
        detail_.MoveWindow(bar.left, below, room, detailHeight, TRUE);
        return;
    }
    const int gap = detailWidth > 0 ? kStatusRowGap : 0;
    const int shared = std::min(room, std::max(statusWidth, room - detailWidth - gap));
    status_.MoveWindow(bar.left, status.top, shared, status.bottom - status.top, TRUE);
    detail_.MoveWindow(bar.left + shared, status.top, room - shared, detailHeight, TRUE);
}

void CPageInstallation::showStatusKind(int kind, bool store)
{
    setItemText(kInstallDetailId, u"");
    setBar(installBar_, 0);
    if (store) {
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
        break;
    case INSTALL_STATUS_REMOVING_FEATURES:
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
        if (getWizard())
            getWizard()->keepOnTop(false);
        break;
    case INSTALL_STATUS_BACKUP:
        status(u"Backup in progress...");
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
        LogPrintf(u"Installation page: unknown status kind %d", kind);
        break;
    }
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
        text.Format(u"Elapsed: %lld", static_cast<long long>(GetTickCount64() / 1000 - startSeconds_));
        showMessageBox(m_hWnd, text, wizard->getTitle(false), MB_OK);
    }
    if (!wizard || !wizard->m_hWnd)
        return;
    if (leaveWizard) {
        // The end page is skipped: the modal run ends directly, not through the wizard's close,
        // which would wait for this page.
        beforeDestroy();
        wizard->endWizard(state == RUN_FAILED ? kWizardResultCancel : kWizardResultOk);
        return;
    }
    wizard->PostMessage(kWizardNextPageMessage, 0, 0);
}

LRESULT CPageInstallation::onDownloadGroup(WPARAM, LPARAM)
{
    std::unique_lock lock(lock_);
    if (shared_.downloadState == DOWNLOAD_STARTED) {
        shared_.downloadState = DOWNLOAD_RUNNING;
        lock.unlock();
        if (!std::exchange(downloadBegun_, true) && layout_ == Layout::Both)
            applyLayout(Layout::Both);
        setItemText(kDownloadLabelId, xlateText(u"Downloading..."));
        setItemText(kDownloadItemId, u"");
        setItemText(kDownloadSizeId, u"");
        showItem(kDownloadSizeId, SW_SHOW);
        setBar(downloadBar_, 0);
        lock.lock();
    }
    const int state = shared_.downloadState;
    if (state == DOWNLOAD_RUNNING) {
        const std::uint64_t done = shared_.downloadDone;
        const std::uint64_t total = shared_.downloadTotal;
        const CString item = shared_.downloadItem;
        lock.unlock();
        // In kibibytes, so that the product stays within 64 bits; under 1 KiB the bar waits.
        const std::uint64_t totalKb = total >> 10;
        setBar(downloadBar_, totalKb == 0 ? 0 : ((done >> 10) * 100) / totalKb);
        CString size;
        size.Format(u"%.2f Mb/%.2f Mb", static_cast<double>(done) / 1048576.0, static_cast<double>(total) / 1048576.0);
        setItemText(kDownloadSizeId, size);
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
        shared_.downloadState = DOWNLOAD_IDLE;
        lock.unlock();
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
    showItem(kInstallDetailId, SW_SHOW);
    shareStatusRow();
    return 0;
}
