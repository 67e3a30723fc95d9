/*
 * Recognizes a tap from two separate messages and starts the keyboard through a replaceable
 * function. isEditTap carries the pressed control from pen-down to pen-up in a shared variable, so
 * it must be given both messages in order. openKeyboardFor knows nothing of the keyboard itself
 * and runs what setKeyboardOpener stored last.
 */
#include "source_vk/vkUiUtils/SoftKeyboardLaunch.h"

#include <atomic>
#include <mutex>

#include "platform/ui/controls/ComboBoxApi.h"
#include "platform/ui/controls/EditApi.h"
#include "platform/ui/gdi/GdiApi.h"
#include "platform/ui/window/WindowApi.h"
#include "platform/ui/window/WindowMessages.h"
#include "platform/ui/window/WindowStyles.h"
#include "source_vk/vkUiUtils/WindowKind.h"

namespace {

HWND tappedControl = nullptr;  // under the last pen-down on an editable control

std::mutex openerMutex;
KeyboardOpener keyboardOpener;

std::atomic<BYTE> keyboardState {0};
std::atomic<int> keyboardKind {0};
std::atomic<int> keyboardSubKind {0};

bool isEditableTarget(HWND target, LPARAM point)
{
    const DWORD style = static_cast<DWORD>(GetWindowLongW(target, GWL_STYLE));
    switch (getWindowKind(target)) {
    case WK_EDIT:
        return (style & ES_READONLY) == 0;
    case WK_COMBO_BOX: {
        // The low two bits hold the combo box type: a drop-down with an edit part is 2, while 3,
        // the list variant, has nothing to type in.
        if ((style & 0x3) != CBS_DROPDOWN)
            return false;
        COMBOBOXINFO info {};
        info.cbSize = sizeof(info);
        // Both rcItem and the message's point are in the combo box's client coordinates, so they
        // compare directly; a tap on the arrow falls outside.
        return GetComboBoxInfo(target, &info) &&
               PtInRect(&info.rcItem, POINT {GET_X_LPARAM(point), GET_Y_LPARAM(point)});
    }
    default:
        return false;
    }
}

}  // namespace

bool isEditTap(const MSG* message)
{
    if (!message || (message->message != WM_LBUTTONDOWN && message->message != WM_LBUTTONUP))
        return false;
    if (!isEditableTarget(message->hwnd, message->lParam))
        return false;
    if (message->message == WM_LBUTTONDOWN) {
        tappedControl = message->hwnd;
        return false;
    }
    const bool tap = tappedControl == message->hwnd;
    tappedControl = nullptr;
    return tap;
}

INT_PTR openKeyboardFor(HWND dialog, HWND control, int option)
{
    KeyboardOpener opener;
    {
        // The function is copied under the lock and called after its release, because the keyboard
        // runs modally and setKeyboardOpener would otherwise block until it closes.
        std::lock_guard lock(openerMutex);
        opener = keyboardOpener;
    }
    return opener ? opener(dialog, control, option) : IDCANCEL;
}

void setKeyboardOpener(KeyboardOpener opener)
{
    std::lock_guard lock(openerMutex);
    keyboardOpener = std::move(opener);
}

void setKeyboardState(BYTE state)
{
    keyboardState.store(state);
}

void setKeyboardKind(int kind)
{
    keyboardKind.store(kind);
}

int getKeyboardKind()
{
    return keyboardKind.load();
}

void setKeyboardSubKind(int subKind)
{
    keyboardSubKind.store(subKind);
}

int getKeyboardSubKind()
{
    return keyboardSubKind.load();
}
