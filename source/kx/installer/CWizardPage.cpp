/*
 * Drives the buttons, keys and layout that the wizard's pages share. A click on Back or Next, or
 * the same command posted for Backspace or Enter, reaches onBackClicked or onNextClicked; these
 * ask the page's onBack or onNext hook and, if it agrees, post the move to the wizard. refreshPage
 * brings the title and both buttons up to date from the virtual hooks, so it or updateButtons must
 * run again when an answer changes. The logic pointer is borrowed and can outlast its object,
 * which is why isLogicCurrent guards the start and stop of reports.
 */
#include "source/kx/installer/CWizardPage.h"

#include <algorithm>
#include <utility>

#include "platform/os/process/ShellApi.h"
#include "platform/os/system/SystemApi.h"
#include "platform/ui/mfc/CWinApp.h"
#include "platform/ui/mfc/DataExchange.h"
#include "platform/ui/resources/ResourceApi.h"
#include "platform/ui/window/MessageApi.h"
#include "platform/ui/window/WindowApi.h"
#include "source/kx/installer/CInstallerWizard.h"
#include "source/kx/instlogic/controller/InstallerController.h"
#include "source/kx/instlogic/controller/PageSequence.h"
#include "source/kx/instlogic/controller/WizardPages.h"
#include "source_vk/vkUiUtils/DialogFonts.h"
#include "source_vk/vkUiUtils/ScreenTypes.h"
#include "source_vk/vkUiUtils/ToolkitFlags.h"
#include "zellibs/zelutils/text/Xlate.h"
#include "zellibs/zelutils/log/Log.h"

BEGIN_MESSAGE_MAP(CWizardPage, CPropPgDlgBase)
ON_BN_CLICKED(kPageBackId, onBackClicked)
ON_BN_CLICKED(kPageNextId, onNextClicked)
END_MESSAGE_MAP()

CWizardPage::CWizardPage(PageLogic* logic, const DialogTemplateIds& templates, CInstallerWizard* wizard)
    : CPropPgDlgBase(templates, wizard), logic_(logic), wizard_(wizard), templateId_(getScreenTemplateId(templates))
{
    // The page fills the wizard's page area, below the wizard's title bar: never the full screen.
    setFullScreen(false);
}

CWizardPage::~CWizardPage()
{
    // The window goes before the bitmaps, so no static control still shows a picture when its
    // handle is deleted.
    if (m_hWnd)
        DestroyWindow();
    for (HBITMAP bitmap : bitmaps_)
        ::DeleteObject(bitmap);
}

void CWizardPage::DoDataExchange(CDataExchange* exchange)
{
    CPropPgDlgBase::DoDataExchange(exchange);
    DDX_Control(exchange, kPageTitleId, titleLabel_);
    DDX_Control(exchange, kPageNextId, nextButton_);
    DDX_Control(exchange, kPageBackId, backButton_);
}

BOOL CWizardPage::OnInitDialog()
{
    getTitleBar().attachToDialog(this, true);
    return CPropPgDlgBase::OnInitDialog();
}

void CWizardPage::refreshPage()
{
    if (titleLabel_.m_hWnd)
        titleLabel_.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(getBoldDialogFont()), TRUE);
    updateTitle();
    updateButtons();
    Invalidate(TRUE);
}

CString CWizardPage::getNextCaption()
{
    // The caption depends on where the page sequence stands at this moment. If a choice on the
    // page changes which page follows, updateButtons has to run again, or the button keeps the old
    // word.
    if (wizard_ && wizard_->getController().getPageSequence().getNextPageId() == PAGE_INSTALLATION)
        return xlateText(u"Install");
    return xlateText(u"Next");
}

CString CWizardPage::getBackCaption()
{
    return xlateText(u"Back");
}

bool CWizardPage::isUsable(const CZelButton& button)
{
    // IsWindowVisible also answers no when a parent window is hidden, so keys cannot press the
    // buttons of a page that is itself hidden.
    return button.m_hWnd && ::IsWindowVisible(button.m_hWnd) && ::IsWindowEnabled(button.m_hWnd);
}

bool CWizardPage::pressBack()
{
    if (!isUsable(backButton_))
        return false;
    // Posted in the form of a real button click, so it passes through the message map to
    // onBackClicked, and only after the key message has been dealt with.
    PostMessage(WM_COMMAND, MAKEWPARAM(kPageBackId, BN_CLICKED), reinterpret_cast<LPARAM>(backButton_.m_hWnd));
    return true;
}

bool CWizardPage::sendDefaultCommand()
{
    // With Next hidden or disabled nothing is posted, yet the result is still true, so Enter does
    // not fall through to another default action.
    if (isUsable(nextButton_))
        PostMessage(WM_COMMAND, MAKEWPARAM(kPageNextId, BN_CLICKED), reinterpret_cast<LPARAM>(nextButton_.m_hWnd));
    return true;
}

BOOL CWizardPage::PreTranslateMessage(MSG* message)
{
    // A WM_SYSKEYDOWN with the context bit comes with Alt held: that is no Backspace for Back.
    const bool keyDown = message->message == WM_KEYDOWN ||
                         (message->message == WM_SYSKEYDOWN && !(message->lParam & (1 << 29)));
    // Once pressBack accepts, the key never reaches the focused control. A page where Backspace
    // must edit text has to override pressBack; when Back is unusable the key goes on to the base
    // class as usual.
    if (keyDown && message->wParam == VK_BACK && pressBack())
        return TRUE;
    return CPropPgDlgBase::PreTranslateMessage(message);
}

void CWizardPage::applyTemplateLayout()
{
    resourceModule_ = AfxGetResourceHandle();
    layoutFromTemplate(templateId_, false);
}

void CWizardPage::updateTitle()
{
    setItemText(kPageTitleId, getPageTitle());
}

void CWizardPage::updateButtons()
{
    // The handles are null until DoDataExchange has bound the controls, so each step tests them
    // and the method can be called before the page has its window.
    if (backButton_.m_hWnd)
        backButton_.ShowWindow(isBackVisible() ? SW_SHOW : SW_HIDE);
    if (nextButton_.m_hWnd)
        nextButton_.ShowWindow(isNextVisible() ? SW_SHOW : SW_HIDE);
    if (backButton_.m_hWnd)
        backButton_.EnableWindow(isBackEnabled());
    if (nextButton_.m_hWnd)
        nextButton_.EnableWindow(isNextEnabled());
    if (backButton_.m_hWnd)
        backButton_.SetWindowText(getBackCaption());
    if (nextButton_.m_hWnd)
        nextButton_.SetWindowText(getNextCaption());
}

void CWizardPage::centerControlHorizontally(CWnd* control)
{
    if (!control || !control->m_hWnd)
        return;
    RECT client {};
    GetClientRect(&client);
    const RECT rect = childRect(*control);
    const int width = rect.right - rect.left;
    // A control 200 wide in a client area 480 wide gets left = (480 - 200) / 2 = 140. One wider
    // than the page gets a negative left and sticks out equally on both sides: 500 in 480 gives
    // -10.
    const int left = (client.right - client.left - width) / 2;
    control->MoveWindow(left, rect.top, width, rect.bottom - rect.top, TRUE);
}

void CWizardPage::setStaticBitmap(UINT controlId, UINT bitmapId, int showState)
{
    CWnd* control = getControl(controlId);
    if (!control)
        return;
    HBITMAP bitmap = ::LoadBitmapW(AfxGetResourceHandle(), MAKEINTRESOURCE(bitmapId));
    if (!bitmap)
        LogPrintf(u"Page bitmap %u does not load", bitmapId);
    // The new picture is set before the old one is deleted, so the control never holds a dead
    // handle. A failed load sends null, which clears the control instead of leaving the earlier
    // picture there.
    HBITMAP previous = reinterpret_cast<HBITMAP>(
        control->SendMessage(STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap)));
    if (bitmap)
        bitmaps_.push_back(bitmap);
    // Only a bitmap this page loaded is deleted; an image the control had from elsewhere is not in
    // the list and is left alone. The search follows push_back because that call can move the
    // vector's storage and invalidate the iterator.
    auto own = std::find(bitmaps_.begin(), bitmaps_.end(), previous);
    if (previous && previous != bitmap && own != bitmaps_.end()) {
        bitmaps_.erase(own);
        ::DeleteObject(previous);
    }
    control->ShowWindow(showState);
}

void CWizardPage::setStaticBitmapForScreen(UINT controlId, UINT qvgaId, UINT vgaId, UINT icId, int showState)
{
    setStaticBitmap(controlId, pickForScreenType(ScreenIdTriple {qvgaId, vgaId, icId}), showState);
}

void CWizardPage::relayoutForScreen()
{
    const ScreenType type = getScreenType();
    storeScreenType(type);
    // The page takes the wizard's page area again: the wizard has the new screen's size by now.
    if (wizard_ && wizard_->m_hWnd) {
        // The page is a child window, so this area is in the wizard's client coordinates. Its size
        // must be right before the base class lays the controls out below.
        const RECT area = wizard_->getPageArea();
        SetWindowPos(nullptr, 0, 0, area.right - area.left, area.bottom - area.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        MoveWindow(&area, TRUE);
    }
    resourceModule_ = AfxGetResourceHandle();
    CPropPgDlgBase::relayoutForScreen();
}

bool CWizardPage::relaunchAsAdministrator()
{
    if (!wizard_)
        return false;
    InstallerController* controller = &wizard_->getController();
    WCHAR ownPath[260] {};
    const bool saved = controller->saveForElevatedRelaunch();
    const DWORD length = ::GetModuleFileNameW(nullptr, ownPath, 260);
    // GetModuleFileNameW returns 0 on failure and the buffer size, 260, when it had to cut the
    // path, so a length of 260 counts as failure and a shortened path is never started.
    if (!saved || length == 0 || length >= 260) {
        LogPrintf(u"Relaunch with administrative rights: the state or the program's path is missing");
        return false;
    }
    const CString platformName = controller->getTargetPlatformName();
    if (platformName.IsEmpty()) {
        LogPrintf(u"Relaunch with administrative rights: no target platform");
        return false;
    }
    // Kept in a local variable because info only points at the text, which must stay alive until
    // ShellExecuteExW returns.
    const CString parameters = controller->getRelaunchCommandLine(CString(u"reboot_as_admin ") + platformName);
    SHELLEXECUTEINFOW info {};
    info.cbSize = sizeof(info);
    info.hwnd = m_hWnd;
    info.lpVerb = u"runas";
    info.lpFile = ownPath;
    info.lpParameters = parameters.GetString();
    info.nShow = SW_SHOWNORMAL;
    // The call also fails when the user declines the elevation prompt. The wizard is ended only
    // after a successful start, so a refusal leaves the user on this page.
    if (!::ShellExecuteExW(&info)) {
        LogPrintf(u"Relaunch with administrative rights failed (%lu)", static_cast<unsigned long>(::GetLastError()));
        return false;
    }
    wizard_->endWizard(IDCANCEL);
    return true;
}

bool CWizardPage::isLogicCurrent() const
{
    // Only compares addresses and never reads through logic_, so it may be asked after the logic
    // has been destroyed.
    return logic_ && wizard_ && wizard_->getController().getCurrentPage() == logic_;
}

RECT CWizardPage::childRect(CWnd& control)
{
    RECT rect {};
    control.GetWindowRect(&rect);
    ScreenToClient(&rect);
    return rect;
}

void CWizardPage::startLogicReports(const std::function<void()>& start)
{
    if (!isLogicCurrent())
        return;
    // The flag is set after the step has run, so a start that throws leaves nothing for
    // stopLogicReports to undo.
    start();
    reporting_ = true;
}

void CWizardPage::stopLogicReports(const std::function<void()>& stop)
{
    // Cleared first: a stop that waits for the logic's threads may see the page asked again.
    const bool registered = std::exchange(reporting_, false);
    // If the logic is no longer current the step is skipped, but the flag stays cleared, so a
    // later call does not run it either.
    if (registered && isLogicCurrent())
        stop();
}

void CWizardPage::onNextClicked()
{
    // The wizard's window is tested after onNext, as that hook may have ended the wizard. Posting
    // lets this click handler return before the wizard changes the page.
    if (onNext() && wizard_ && wizard_->m_hWnd)
        wizard_->PostMessage(kWizardNextPageMessage, 0, 0);
}

void CWizardPage::onBackClicked()
{
    if (onBack() && wizard_ && wizard_->m_hWnd)
        wizard_->PostMessage(kWizardPreviousPageMessage, 0, 0);
}
