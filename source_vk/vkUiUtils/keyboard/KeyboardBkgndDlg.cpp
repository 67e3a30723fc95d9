/*
 * Keeps a host dialog open while keyboards run inside it one at a time, and turns the last one's
 * result into its own. Once the host has its size, checkDialogSize sends the private message that
 * starts runKeyboards, whose loop runs until a keyboard reports that it is done. A single
 * KeyboardPass carries text and selection from one keyboard to the next, while the input kind
 * picks the layout of each. The runner is shared by all hosts and guarded by a mutex.
 */
#include "source_vk/vkUiUtils/keyboard/KeyboardBkgndDlg.h"

#include <memory>
#include <mutex>

#include "source_vk/vkUiUtils/SoftKeyboardLaunch.h"
#include "source_vk/vkUiUtils/controls/CZelEdit.h"
#include "source_vk/vkUiUtils/keyboard/KeyInputMFCDlg.h"
#include "source_vk/vkUiUtils/keyboard/KeyboardLayouts.h"
#include "zellibs/zelutils/log/Log.h"

namespace {

constexpr UINT kRunKeyboardsMessage = 0xA3C0;

// Exit codes of a keyboard.
constexpr int kKeyboardDone = KeyInputMFCDlg::EXIT_DONE;
constexpr int kKeyboardSwitchVariant = KeyInputMFCDlg::EXIT_SWITCH_VARIANT;
constexpr int kKeyboardSwitchKeys = KeyInputMFCDlg::EXIT_SWITCH_KEYS;

std::mutex runnerMutex;
KeyboardPassRunner passRunner;

// One keyboard dialog, owned for this pass only.
void runKeyboardDialog(KeyboardPass& pass, CWnd* host, HWND launcher, HWND target)
{
    const auto keyboard = std::make_shared<KeyInputMFCDlg>(host, launcher, target, pass.layout);
    if (!pass.text.IsEmpty()) {
        keyboard->setText(pass.text);
        keyboard->setSelection(pass.selectionStart, pass.selectionEnd);
    }
    // Blocks until the keyboard ends. The results are read afterwards, while the object still
    // exists though its window is gone.
    pass.result = keyboard->DoModal();
    pass.exitCode = keyboard->getExitCode();
    pass.text = keyboard->getText();
    keyboard->getSelection(pass.selectionStart, pass.selectionEnd);
}

KeyboardPassRunner currentRunner()
{
    std::lock_guard lock(runnerMutex);
    // Hands out a copy, so the lock is not held while a keyboard runs and setPassRunner cannot
    // block on it or change a loop already started.
    return passRunner ? passRunner : KeyboardPassRunner(runKeyboardDialog);
}

// Switching keys goes between the letters and the numeric keys; the side the field asked for
// comes back as its own kind.
int switchKeys(int currentKind, int launchKind)
{
    // Launched with a numeric kind N, switching goes from N to 1 and back to N. Launched with a
    // letter kind L, it goes from L to kFirstNumericInputKind and back to L.
    if (currentKind < kFirstNumericInputKind)
        return launchKind < kFirstNumericInputKind ? kFirstNumericInputKind : launchKind;
    return launchKind >= kFirstNumericInputKind ? 1 : launchKind;
}

}  // namespace

BEGIN_MESSAGE_MAP(KeyboardBkgndDlg, CDlgBase)
    ON_MESSAGE(kRunKeyboardsMessage, onRunKeyboards)
    ON_MESSAGE(kCheckScreenTypeMessage, onScreenTypeChanged)
END_MESSAGE_MAP()

KeyboardBkgndDlg::KeyboardBkgndDlg(CWnd* parent, HWND launcher, HWND target, CString* resultText)
    : CDlgBase(makeDialogTemplateIds(173, 175, 174, 131), parent), launcher_(launcher), target_(target),
      resultText_(resultText)
{
    clearTitleCancel();
    clearTitleClose();
    clearTitleCommand();
    clearTitleCaption();
    setFullScreen(false);
}

KeyboardBkgndDlg::~KeyboardBkgndDlg() = default;

void KeyboardBkgndDlg::setPassRunner(KeyboardPassRunner runner)
{
    std::lock_guard lock(runnerMutex);
    passRunner = std::move(runner);
}

BOOL KeyboardBkgndDlg::OnInitDialog()
{
    CDlgBase::OnInitDialog();
    // Not painted before the first keyboard is up: the launching dialog stays in view.
    SendMessage(WM_SETREDRAW, FALSE, 0);
    return TRUE;
}

void KeyboardBkgndDlg::checkDialogSize()
{
    CDlgBase::checkDialogSize();
    // Undoes the redraw stop from OnInitDialog. The message sent next returns only after the last
    // keyboard has ended and EndDialog was called, so nothing that needs a live dialog should
    // follow it.
    SendMessage(WM_SETREDRAW, TRUE, 0);
    SendMessage(kRunKeyboardsMessage, 0, 0);
}

int KeyboardBkgndDlg::launchInputKind() const
{
    // The override wins even without a target; with neither, kind 1 is used. Otherwise the target
    // control is asked.
    if (inputKindOverride_ != 0)
        return inputKindOverride_;
    if (!target_)
        return 1;
    return static_cast<int>(::SendMessageW(target_, kEditGetInputKindMessage, 0, 0));
}

INT_PTR KeyboardBkgndDlg::runKeyboards()
{
    const int launchKind = launchInputKind();
    loadKeyboardSettings();
    const KeyboardPassRunner run = currentRunner();

    int currentKind = launchKind;
    KeyboardPass pass;
    pass.text = text_;
    for (;;) {
        // Worked out anew for each pass, because the switch that ended the previous one changed
        // either the keyboard variant or currentKind.
        pass.layout = inputKindToLayout(currentKind);
        run(pass, this, launcher_, target_);
        text_ = pass.text;
        if (pass.exitCode == kKeyboardDone)
            break;
        if (pass.exitCode == kKeyboardSwitchVariant)
            setKeyboardKind(nextKeyboardVariant());
        else if (pass.exitCode == kKeyboardSwitchKeys)
            currentKind = switchKeys(currentKind, launchKind);
        else
            DBGCHK("");
    }
    // Any result other than IDOK leaves the caller's string untouched, though text_ holds what was
    // typed.
    if (resultText_ && pass.result == IDOK)
        *resultText_ = text_;
    return pass.result;
}

LRESULT KeyboardBkgndDlg::onRunKeyboards(WPARAM, LPARAM)
{
    EndDialog(static_cast<int>(runKeyboards()));
    return 0;
}

LRESULT KeyboardBkgndDlg::onScreenTypeChanged(WPARAM wParam, LPARAM lParam)
{
    // Moves the host over its parent's present rectangle before the base handles the change.
    if (m_pParentWnd && m_pParentWnd->m_hWnd) {
        RECT over {};
        m_pParentWnd->GetWindowRect(&over);
        SetWindowPos(m_pParentWnd, over.left, over.top, over.right - over.left, over.bottom - over.top, 0);
    }
    return onCheckScreenType(wParam, lParam);
}

void installKeyboardHost()
{
    setKeyboardOpener([](HWND dialog, HWND control, int option) -> INT_PTR {
        // The dialog serves as both parent and launcher. The host can live on the stack because
        // DoModal returns only when all its keyboards are finished.
        KeyboardBkgndDlg host(CWnd::FromHandle(dialog), dialog, control);
        if (option != 0)
            host.setInputKindOverride(option);
        return host.DoModal();
    });
}
