#include "source/kx/installer/CInstallerWizard.h"

#include "platform/os/system/SystemApi.h"
#include "platform/ui/mfc/CWinApp.h"
#include "platform/ui/resources/ResourceApi.h"
#include "platform/ui/window/InputApi.h"
#include "platform/ui/window/MessageApi.h"
#include "platform/ui/window/WindowApi.h"
#include "platform/ui/window/WindowStyles.h"
#include "source/kx/installer/AboutDlg.h"
#include "source/kx/installer/CWizardPage.h"
#include "source/kx/installer/StandInPages.h"
#include "source/kx/installer/WizardTexts.h"
#include "source/kx/installer/pages/CPageCustom.h"
#include "source/kx/installer/pages/CPageDeviceDestination.h"
#include "source/kx/installer/pages/CPageEndInstall.h"
#include "source/kx/installer/pages/CPageFeatureSelection.h"
#include "source/kx/installer/pages/CPageInstallation.h"
#include "source/kx/installer/pages/CPageLicense.h"
#include "source/kx/installer/pages/CPageNewVersion.h"
#include "source/kx/installer/pages/CPagePrerequisites.h"
#include "source/kx/installer/pages/CPageWelcome.h"
#include "source/kx/instlogic/controller/InstallerController.h"
#include "source/kx/instlogic/controller/InstallerQuestions.h"
#include "source/kx/instlogic/controller/PageSequence.h"
#include "source/kx/instlogic/controller/WizardPages.h"
#include "source/kx/instlogic/download/Downloader.h"
#include "source/kx/instlogic/pages/PageCustomLogic.h"
#include "source/kx/instlogic/pages/PageDeviceDestinationLogic.h"
#include "source/kx/instlogic/pages/PageEndInstallLogic.h"
#include "source/kx/instlogic/pages/PageFeatureSelectionLogic.h"
#include "source/kx/instlogic/pages/PageInstallationLogic.h"
#include "source/kx/instlogic/pages/PageLicenseLogic.h"
#include "source/kx/instlogic/pages/PageNewVersionLogic.h"
#include "source/kx/instlogic/pages/PagePrerequisitesLogic.h"
#include "source/kx/instlogic/pages/PageWelcomeLogic.h"
#include "source_vk/vkUiUtils/DialogStack.h"
#include "source_vk/vkUiUtils/Titlebar.h"
#include "source_vk/vkUiUtils/ToolkitFlags.h"
#include "zellibs/zelutils/log/Log.h"
#include "zellibs/zelutils/text/Xlate.h"

namespace {

// The page dialog over a logic of the page's own kind, or nothing.
template <class Page, class Logic>
std::unique_ptr<CWizardPage> pageOver(PageLogic* logic, CInstallerWizard* wizard)
{
    if (auto* own = dynamic_cast<Logic*>(logic))
        return std::make_unique<Page>(own, wizard);
    return nullptr;
}

constexpr int kInstallResultOk = 0;
// The device's show command for a window brought back in front of a disabled owner's box.
constexpr int kShowRestored = 13;

// Shows or hides the device's task bar, when there is one.
void showTaskbar(int command)
{
    if (HWND taskbar = ::FindWindowW(u"HHTaskBar", nullptr))
        ::ShowWindow(taskbar, command);
}

}  // namespace

// The device's 105 to 108, past the toolkit's templates that share the program's module.
DialogTemplateIds wizardTemplates()
{
    return makeDialogTemplateIds(2106, 2105, 2108, 2107);
}

BEGIN_MESSAGE_MAP(CInstallerWizard, CDlgBase)
ON_MESSAGE(WM_DESTROY, onWizardDestroy)
ON_MESSAGE(WM_ACTIVATE, onWizardActivate)
ON_MESSAGE(WM_SIZE, onWizardSize)
ON_MESSAGE(kWizardNextPageMessage, onNextPage)
ON_MESSAGE(kWizardPreviousPageMessage, onPreviousPage)
ON_COMMAND(kWizardMinimizeCommand, onMinimize)
ON_COMMAND(kWizardUseProxyCommand, onToggleProxy)
ON_COMMAND(kWizardAboutCommand, onAbout)
END_MESSAGE_MAP()

CInstallerWizard::CInstallerWizard(const InstallerOptions& options, std::shared_ptr<InstallerController>& controller,
                                   CWnd* parent)
    : CDlgBase(wizardTemplates(), parent, true),
      controller_(controller),
      options_(options),
      icon_(::LoadIconW(AfxGetResourceHandle(), MAKEINTRESOURCE(kWizardIconId)))
{
    setBoldDialogFonts(false);
    screenType_ = getScreenType();
    clearTitleClose();
    setTitleCancelAsClose();
}

CInstallerWizard::~CInstallerWizard()
{
    // The page goes first, while the wizard's window (its parent) may still be there.
    pageDialog_.reset();
    if (icon_)
        ::DestroyIcon(icon_);
}

BOOL CInstallerWizard::OnInitDialog()
{
    showTaskbar(SW_HIDE);
    CDlgBase::OnInitDialog();
    SendMessage(WM_SETICON, 1, reinterpret_cast<LPARAM>(icon_));
    SendMessage(WM_SETICON, 0, reinterpret_cast<LPARAM>(icon_));
    getTitleBar().setFullScreen(this, true);
    createPageDialog();
    ::SetForegroundWindow(m_hWnd);
    return TRUE;
}

void CInstallerWizard::checkDialogSize()
{
    PostMessage(WM_ACTIVATE, WA_ACTIVE, 0);
    getTitleBar().setFullScreen(this, true);
    buildMenu();
}

CString CInstallerWizard::getProgramName() const
{
    return ::getProgramName(*controller_);
}

CString CInstallerWizard::getTitle(bool shortName) const
{
    return ::getTitle(*controller_, shortName);
}

void CInstallerWizard::keepOnTop(bool on)
{
    if (m_hWnd)
        ::SetWindowPos(m_hWnd, on ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

RECT CInstallerWizard::getPageArea()
{
    RECT area {};
    GetClientRect(&area);
    area.top += getTitleBarHeight();
    if (area.top > area.bottom)
        area.top = area.bottom;
    return area;
}

std::unique_ptr<CWizardPage> CInstallerWizard::makePageDialog(int pageId, PageLogic* logic)
{
    // A page dialog shows only a logic of its own kind; any other logic keeps the stand-in.
    std::unique_ptr<CWizardPage> page;
    switch (pageId) {
    case PAGE_INSTALLATION: page = pageOver<CPageInstallation, PageInstallationLogic>(logic, this); break;
    case PAGE_PREREQUISITES: page = pageOver<CPagePrerequisites, PagePrerequisitesLogic>(logic, this); break;
    case PAGE_NEW_VERSION: page = pageOver<CPageNewVersion, PageNewVersionLogic>(logic, this); break;
    case PAGE_WELCOME: page = pageOver<CPageWelcome, PageWelcomeLogic>(logic, this); break;
    case PAGE_LICENSE: page = pageOver<CPageLicense, PageLicenseLogic>(logic, this); break;
    case PAGE_FEATURE_SELECTION: page = pageOver<CPageFeatureSelection, PageFeatureSelectionLogic>(logic, this); break;
    case PAGE_DEVICE_DESTINATION: page = pageOver<CPageDeviceDestination, PageDeviceDestinationLogic>(logic, this); break;
    case PAGE_END: page = pageOver<CPageEndInstall, PageEndInstallLogic>(logic, this); break;
    default:
        if (isCustomPageId(pageId))
            page = pageOver<CPageCustom, PageCustomLogic>(logic, this);
        break;
    }
    return page ? std::move(page) : makeStandInPage(pageId, logic, this);
}

void CInstallerWizard::createPageDialog()
{
    destroyPageDialog();
    const int pageId = controller_->getPageSequence().getCurrentPageId();
    std::unique_ptr<CWizardPage> page = makePageDialog(pageId, controller_->getCurrentPage());
    if (!page) {
        // Nobody could answer a page that shows nothing: the wizard passes it in the direction it
        // was going, as a run without windows does, where there is a page that way.
        const PageSequence& sequence = controller_->getPageSequence();
        const bool onward = goingBack_ ? sequence.getPosition() > 0
                                       : sequence.getPosition() + 1 < sequence.getPages().size();
        LogPrintf(u"Wizard page %d has no dialog%s", pageId, onward ? u": passed" : u"");
        if (onward)
            PostMessage(goingBack_ ? kWizardPreviousPageMessage : kWizardNextPageMessage, 0, 0);
        return;
    }
    const RECT area = getPageArea();
    if (!page->Create(page->getTemplateId(), this)) {
        LogPrintf(u"Wizard page %d: template %u does not make a window", pageId, page->getTemplateId());
        return;
    }
    {
        std::lock_guard lock(pageLock_);
        pageDialog_ = std::move(page);
    }
    pageDialog_->MoveWindow(&area, TRUE);
    pageDialog_->applyTemplateLayout();
    pageDialog_->ShowWindow(SW_SHOW);
    pageDialog_->refreshPage();
    updateCaption();
    PostMessage(WM_ACTIVATE, WA_ACTIVE, 0);
    // Written out at once: the log tells whoever follows the run which page is up.
    LogPrintf(u"Wizard page %d shown (template %u)", pageId, pageDialog_->getTemplateId());
    LogFlush();
}

void CInstallerWizard::destroyPageDialog()
{
    if (!pageDialog_)
        return;
    if (m_hWnd && !IsWindowEnabled())
        ShowWindow(kShowRestored);
    pageDialog_->beforeDestroy();
    if (pageDialog_->m_hWnd)
        pageDialog_->DestroyWindow();
    // Taken out under the lock, so that a worker's question never reads a page being deleted;
    // deleted outside it.
    std::unique_ptr<CWizardPage> page;
    {
        std::lock_guard lock(pageLock_);
        page = std::move(pageDialog_);
    }
}

HWND CInstallerWizard::getQuestionOwner() const
{
    std::lock_guard lock(pageLock_);
    if (pageDialog_ && pageDialog_->GetSafeHwnd())
        return pageDialog_->GetSafeHwnd();
    return GetSafeHwnd();
}

void CInstallerWizard::updateCaption()
{
    const CString title = getTitle(true);
    const InstallerOptions& options = controller_->getOptions();
    const bool newVersionBackup = options.createBackup && options.updateMode == UPDATE_MODE_NEW_VERSION;
    CString step;
    if (!options.uninstallMode && (!options.createBackup || newVersionBackup))
        step = controller_->getPageSequence().getStepText();
    if (step.IsEmpty()) {
        SetWindowText(title);
        return;
    }
    CString caption;
    caption.Format(u"%s (%s)", title.GetString(), step.GetString());
    SetWindowText(caption);
}

void CInstallerWizard::buildMenu()
{
    clearTitleMenuItems(0);
    insertTitleMenuItem(xlateText(u"Minimize"), kWizardMinimizeCommand);
    if (controller_->isConnectedViaProxy()) {
        insertTitleMenuItem(xlateText(u"Use Proxy Settings"), kWizardUseProxyCommand);
        checkTitleMenuItem(kWizardUseProxyCommand, Downloader::getUseSystemProxy());
    }
    insertTitleMenuItem(xlateText(u"About"), kWizardAboutCommand);
    insertTitleMenuSeparator();
    insertTitleMenuItem(xlateText(u"Exit"), IDCANCEL);
    const int help = findTitleMenuItem(kHelpCommand);
    if (help >= 1) {
        removeTitleMenuItem(help);
        removeTitleMenuItem(help - 1);
    }
}

void CInstallerWizard::endWizard(int result)
{
    // The page is an open child of the wizard until its window goes, which the base's own close
    // would wait for; the page goes with the wizard's window instead.
    EndDialog(result);
}

void CInstallerWizard::OnCancel()
{
    if (pageDialog_) {
        if (pageDialog_->handleCancel())
            return;
        const auto& questions = controller_->getQuestions();
        if (questions && !questions->confirmExit())
            return;
        if (!pageDialog_ || !pageDialog_->canExit())
            return;
    } else {
        // Without a page there is nothing to ask: the user leaves through the title bar.
    }
    destroyPageDialog();
    CDlgBase::OnCancel();
}

LRESULT CInstallerWizard::onNextPage(WPARAM, LPARAM)
{
    PageSequence& sequence = controller_->getPageSequence();
    if (sequence.getCurrentPageId() != PAGE_END) {
        goingBack_ = false;
        if (controller_->goNext())
            createPageDialog();
        return 0;
    }
    bool ok = controller_->getInstallResult() == kInstallResultOk;
    if (ok && sequence.getWizardMode() == WIZARD_MODE_NEWER_INSTALLER && !controller_->launchInstallerCopy()) {
        showMessageBox(m_hWnd, xlateText(u"Failed to launch the installer of the new version"), getTitle(true),
                       MB_ICONEXCLAMATION);
        ok = false;
    }
    destroyPageDialog();
    if (ok)
        CDlgBase::OnOK();
    else
        CDlgBase::OnCancel();
    return 0;
}

LRESULT CInstallerWizard::onPreviousPage(WPARAM, LPARAM)
{
    goingBack_ = true;
    if (controller_->goBack())
        createPageDialog();
    return 0;
}

void CInstallerWizard::centerOnScreen()
{
    const RECT screen = getFullScreenRect();
    RECT rect {};
    GetWindowRect(&rect);
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    SetWindowPos(nullptr, screen.left + (screen.right - screen.left - width) / 2,
                 screen.top + (screen.bottom - screen.top - height) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CInstallerWizard::onMinimize()
{
    ShowWindow(SW_MINIMIZE);
}

// The application's About command, from the wizard's menu.
void CInstallerWizard::onAbout()
{
    showAboutBox();
}

void CInstallerWizard::onToggleProxy()
{
    const bool use = !Downloader::getUseSystemProxy();
    Downloader::setUseSystemProxy(use);
    checkTitleMenuItem(kWizardUseProxyCommand, use);
}

LRESULT CInstallerWizard::onWizardActivate(WPARAM wParam, LPARAM lParam)
{
    // The activation hands the focus to the wizard's first control: a control of the page that
    // held it before (the one the page chose) gets it back.
    HWND before = ::GetFocus();
    const LRESULT answer = onActivate(wParam, lParam);
    // The wizard has no controls of its own: the focus belongs in the page, whose keys (Backspace,
    // Enter) pass only through the page.
    if (LOWORD(wParam) != WA_INACTIVE && pageDialog_ && pageDialog_->m_hWnd) {
        HWND page = pageDialog_->m_hWnd;
        HWND focus = ::GetFocus();
        if (before && before != focus && ::IsChild(page, before) && ::IsWindowEnabled(before))
            ::SetFocus(before);
        else if (focus != page && !::IsChild(page, focus))
            pageDialog_->SetFocus();
    }
    return answer;
}

LRESULT CInstallerWizard::onWizardDestroy(WPARAM wParam, LPARAM lParam)
{
    // A page that ended the wizard itself goes with it.
    destroyPageDialog();
    if (getMessageParentWindow() == m_hWnd)
        setMessageParentWindow(nullptr);
    showTaskbar(SW_SHOW);
    return onDestroy(wParam, lParam);
}

LRESULT CInstallerWizard::onWizardSize(WPARAM, LPARAM lParam)
{
    const SIZE size {LOWORD(lParam), HIWORD(lParam)};
    if (size.cx == lastSize_.cx && size.cy == lastSize_.cy)
        return 0;
    const LRESULT answer = Default();
    setMessageParentWindow(m_hWnd);
    const bool hadSize = lastSize_.cx != 0 || lastSize_.cy != 0;
    const bool wasPortrait = lastSize_.cx < lastSize_.cy;
    const bool portrait = size.cx < size.cy;
    lastSize_ = size;
    if (hadSize && wasPortrait != portrait) {
        storeScreenType(getScreenType());
        relayoutForScreen();
        if (pageDialog_ && pageDialog_->m_hWnd) {
            pageDialog_->relayoutForScreen();
            pageDialog_->Invalidate(TRUE);
        }
        centerOnScreen();
        HWND foreground = ::GetForegroundWindow();
        if (foreground && ::GetWindowThreadProcessId(foreground, nullptr) == ::GetCurrentThreadId())
            PostMessage(kCheckScreenTypeMessage, 0, reinterpret_cast<LPARAM>(foreground));
    }
    refreshTitleBarResources();
    return answer;
}
