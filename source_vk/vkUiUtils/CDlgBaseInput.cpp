// The dialog base's keys, commands and closing: the key hooks, Enter, OK and Cancel that wait for
// child dialogs, and the title bar's close that runs down a chain of nested dialogs.
#include "platform/ui/controls/EditApi.h"
#include "platform/ui/window/WindowMessages.h"
#include "source_vk/vkUiUtils/CBlankDlg.h"
#include "source_vk/vkUiUtils/CDlgBase.h"
#include "source_vk/vkUiUtils/SoftKeyboardLaunch.h"
#include "source_vk/vkUiUtils/ToolkitFlags.h"
#include "source_vk/vkUiUtils/WaitCursor.h"
#include "source_vk/vkUiUtils/WindowKind.h"
#include "source_vk/vkUiUtils/WindowThreads.h"
#include "source_vk/vkUiUtils/controls/CZelComboBox.h"

namespace {

constexpr UINT kEditGotFocus = 0x100;
constexpr LPARAM kContextBit = LPARAM(1) << 29;  // a system key with Alt held

using KeyHook = bool (CDlgBase::*)();
constexpr KeyHook kFunctionKeyHooks[] = {&CDlgBase::onKeyF1, &CDlgBase::onKeyF2, &CDlgBase::onKeyF3,
                                         &CDlgBase::onKeyF4, &CDlgBase::onKeyF5, &CDlgBase::onKeyF6,
                                         &CDlgBase::onKeyF7, &CDlgBase::onKeyF8, &CDlgBase::onKeyF9};

bool isKeyMessage(const MSG& message, UINT plain, UINT system)
{
    return message.message == plain || (message.message == system && (message.lParam & kContextBit) == 0);
}

bool isBlankDialog(HWND window)
{
    CWnd* object = CWnd::FromHandlePermanent(window);
    return object && object->IsKindOf(RUNTIME_CLASS(CBlankDlg));
}

// The title bar's close goes on to the window above: its parent, else its top-level ancestor.
HWND closeTarget(HWND window)
{
    HWND target = ::GetParent(window);
    if (!target)
        target = ::GetAncestor(window, GA_ROOT);
    return target == window ? nullptr : target;
}

void passCloseOn(HWND target)
{
    if (!target || !::IsWindow(target))
        return;
    const LPARAM self = reinterpret_cast<LPARAM>(target);
    if (isBlankDialog(target))
        ::SendMessageW(target, WM_COMMAND, kCloseByTitleCommand, self);
    else
        ::PostMessageW(target, WM_COMMAND, kCloseByTitleCommand, self);
}

}  // namespace

bool CDlgBase::onCtrlUpKeyDown()
{
    ctrlDown_ = false;
    return false;
}

bool CDlgBase::onCtrlDownKeyDown()
{
    ctrlDown_ = false;
    return false;
}

BOOL CDlgBase::PreTranslateMessage(MSG* message)
{
    noteUiMessage(message->message);
    if (isComboListOpen())
        return FALSE;
    const WPARAM key = message->wParam;
    if (isKeyMessage(*message, WM_KEYUP, WM_SYSKEYUP)) {
        bool consumed = false;
        switch (key) {
        case VK_CONTROL: ctrlDown_ = false; break;
        case VK_LEFT: consumed = onLeftKeyUp(); break;
        case VK_UP: consumed = onUpKeyUp(); break;
        case VK_RIGHT: consumed = onRightKeyUp(); break;
        case VK_DOWN: consumed = onDownKeyUp(); break;
        case VK_ADD: consumed = ctrlDown_ && onCtrlAddKeyUp(); break;
        case VK_SUBTRACT: consumed = ctrlDown_ && onCtrlSubtractKeyUp(); break;
        default: break;
        }
        if (consumed)
            return TRUE;
    } else if (isKeyMessage(*message, WM_KEYDOWN, WM_SYSKEYDOWN)) {
        bool consumed = false;
        switch (key) {
        case VK_RETURN: consumed = sendDefaultCommand(); break;
        case VK_CONTROL: ctrlDown_ = true; return TRUE;
        case VK_ESCAPE: consumed = onEscapeKey(); break;
        case VK_LEFT: consumed = onLeftKeyDown(); break;
        case VK_RIGHT: consumed = onRightKeyDown(); break;
        case VK_UP: consumed = ctrlDown_ ? onCtrlUpKeyDown() : onUpKeyDown(); break;
        case VK_DOWN: consumed = ctrlDown_ ? onCtrlDownKeyDown() : onDownKeyDown(); break;
        case VK_F24:
            if (getSharedUiFlag())
                setKeyboardTitleIcon();
            break;
        default:
            if (key >= VK_F1 && key <= VK_F9)
                consumed = (this->*kFunctionKeyHooks[key - VK_F1])();
            break;
        }
        if (consumed)
            return TRUE;
    }
    // The framework's handling may end the dialog (and a modeless one may delete itself): what the
    // tap needs is taken first.
    HWND self = m_hWnd;
    const bool keyboardOnTap = keyboardOnTap_;
    const BOOL taken = CDialog::PreTranslateMessage(message);
    if (keyboardOnTap && isEditTap(message) && ::IsWindow(self))
        ::PostMessageW(self, kOpenKeyboardMessage, 0, reinterpret_cast<LPARAM>(message->hwnd));
    return taken;
}

bool CDlgBase::sendDefaultCommand()
{
    if (closeDroppedComboWithEnter())
        return true;
    UINT command = IDOK;
    HWND control = nullptr;
    for (UINT candidate : {UINT(IDOK), kOkAndCloseCommand, kCloseByTitleCommand}) {
        control = ::GetDlgItem(m_hWnd, static_cast<int>(candidate));
        if (control) {
            command = candidate;
            break;
        }
    }
    PostMessage(WM_COMMAND, command, reinterpret_cast<LPARAM>(control));
    return true;
}

BOOL CDlgBase::OnCommand(WPARAM wParam, LPARAM lParam)
{
    HWND control = reinterpret_cast<HWND>(lParam);
    // An edit taking the focus has its text selected, so that typing replaces it; a read-only
    // edit holds text to read, which a selection would only cover in the accent colour.
    if (HIWORD(wParam) == kEditGotFocus && control && getWindowKind(control) == WK_EDIT &&
        !(::GetWindowLongW(control, GWL_STYLE) & ES_READONLY))
        ::PostMessageW(control, EM_SETSEL, 0, -1);
    if (LOWORD(wParam) == kKeyboardButtonCommand) {
        onKeyboardCommand(wParam, kKeyboardButtonCommand);
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

void CDlgBase::OnOK()
{
    if (openChildDialogs_ > 0) {
        pendingAction_ = PENDING_OK;
        ShowWindow(SW_HIDE);
        return;
    }
    CDialog::OnOK();
}

void CDlgBase::OnCancel()
{
    if (openChildDialogs_ > 0) {
        pendingAction_ = PENDING_CANCEL;
        return;
    }
    CDialog::OnCancel();
}

LRESULT CDlgBase::onChildDialogCount(WPARAM wParam, LPARAM lParam)
{
    if (reinterpret_cast<HWND>(wParam) != m_hWnd)
        return 0;
    if (lParam > 0) {
        ++openChildDialogs_;
        return 0;
    }
    if (openChildDialogs_ > 0)
        --openChildDialogs_;
    if (openChildDialogs_ == 0 && pendingAction_ != PENDING_NONE) {
        const int action = std::exchange(pendingAction_, PENDING_NONE);
        if (action == PENDING_OK)
            CDialog::OnOK();
        else
            CDialog::OnCancel();
    }
    return 0;
}

// Whether the close closed the dialog is read from what was taken before it: a modeless dialog may
// have deleted itself with its window, so after the close only a modal one (whose object lives on
// in DoModal) is asked anything.
void CDlgBase::closeByTitle()
{
    HWND self = m_hWnd;
    const bool inModalLoop = ContinueModal();
    const bool blank = IsKindOf(RUNTIME_CLASS(CBlankDlg));
    HWND target = closeTarget(self);
    ::SendMessageW(self, WM_COMMAND, MAKEWPARAM(IDCANCEL, 1), 0);
    const bool closed = inModalLoop ? !ContinueModal() : blank || !::IsWindow(self);
    if (closed)
        passCloseOn(target);
}

void CDlgBase::onOkAndClose()
{
    HWND self = m_hWnd;
    const bool inModalLoop = ContinueModal();
    HWND target = closeTarget(self);
    ::SendMessageW(self, WM_COMMAND, MAKEWPARAM(IDOK, 1), 0);
    if (inModalLoop || ::IsWindow(self))
        m_nModalResult = IDOK;
    passCloseOn(target);
}
