// Keyboard navigation in dialogs and the functions that address a dialog's controls by id.
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/ui/controls/ControlsApi.h"
#include "platform/ui/dialog/DialogApi.h"
#include "platform/ui/window/InputApi.h"
#include "platform/ui/window/MessageApi.h"
#include "platform/ui/window/WindowApi.h"

namespace {

// The control's own styles decide, so that a dialog still hidden has its first tab stop.
bool takesFocus(HWND w)
{
    const auto style = static_cast<DWORD>(GetWindowLongW(w, GWL_STYLE));
    return (style & WS_VISIBLE) && !(style & WS_DISABLED);
}

// The order is the z-order of the children, which Tab and the arrow keys follow.
std::vector<HWND> childrenOf(HWND dialog)
{
    std::vector<HWND> out;
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        out.push_back(child);
    return out;
}

// The direct child of the dialog that holds `control`.
HWND topChild(HWND dialog, HWND control)
{
    // A control nested deeper, such as the edit inside a combo box, is replaced by its ancestor
    // just below the dialog. The dialog itself or an unrelated window climbs to null.
    while (control && GetParent(control) != dialog)
        control = GetParent(control);
    return control;
}

DWORD styleOf(HWND w)
{
    return static_cast<DWORD>(GetWindowLongW(w, GWL_STYLE));
}

// Passes the message along so that the control can answer for this very key rather than in
// general.
LRESULT dialogCode(const MSG* m)
{
    return m->hwnd ? SendMessageW(m->hwnd, WM_GETDLGCODE, m->wParam, reinterpret_cast<LPARAM>(m)) : 0;
}

// A disabled button blocks the command, but a missing one does not: Escape sends IDCANCEL with a
// null control handle even in a dialog without a Cancel button.
void press(HWND dialog, int id)
{
    HWND button = GetDlgItem(dialog, id);
    if (button && !IsWindowEnabled(button))
        return;
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
}

// Enter: the focused push button, else the default button, else IDOK.
void pressDefault(HWND dialog, HWND focus, LRESULT focusCode)
{
    if (focus && (focusCode & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))) {
        press(dialog, GetDlgCtrlID(focus));
        return;
    }
    // The high word tells whether the low word holds an id; without that mark IDOK is used.
    const LRESULT def = SendMessageW(dialog, DM_GETDEFID, 0, 0);
    press(dialog, HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK);
}

// True means the key is used up and must not be dispatched. The focused control is asked first,
// and one that wants all keys or this message gets it untouched.
bool handleKey(HWND dialog, const MSG* m)
{
    const LRESULT code = dialogCode(m);
    if (code & (DLGC_WANTALLKEYS | DLGC_WANTMESSAGE))
        return false;
    const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
    switch (m->wParam) {
    case VK_TAB:
        if (code & DLGC_WANTTAB)
            return false;
        // Only asks for the move: a wParam of 1 goes back and 0 goes forward, and the zero lParam
        // says that wParam is a direction, not a control.
        SendMessageW(dialog, WM_NEXTDLGCTL, shift ? 1 : 0, 0);
        return true;
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN: {
        if (code & DLGC_WANTARROWS)
            return false;
        const bool back = m->wParam == VK_LEFT || m->wParam == VK_UP;
        HWND next = GetNextDlgGroupItem(dialog, GetFocus(), back);
        if (next && next != GetFocus()) {
            SetFocus(next);
            // Arrowing onto a radio button also clicks it, so the choice follows the focus.
            if (SendMessageW(next, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON)
                SendMessageW(next, BM_CLICK, 0, 0);
        }
        return true;
    }
    case VK_RETURN:
        pressDefault(dialog, GetFocus(), code);
        return true;
    case VK_ESCAPE:
        press(dialog, IDCANCEL);
        return true;
    default:
        return false;
    }
}

}  // namespace

// Starts beside the control and wraps round, trying each child once, the control itself last.
// Without a known control it starts at the first child, or at the last when going back.
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous)
{
    std::vector<HWND> items = childrenOf(dialog);
    if (items.empty())
        return nullptr;
    const int n = static_cast<int>(items.size());
    int at = -1;
    if (HWND top = topChild(dialog, control)) {
        for (int i = 0; i < n; ++i)
            at = items[i] == top ? i : at;
    }
    const int step = previous ? -1 : 1;
    // Adding n keeps the index from going negative: from item 0 of 5 going back, (0 - 1 + 5) % 5 =
    // 4.
    int i = at < 0 ? (previous ? n - 1 : 0) : (at + step + n) % n;
    for (int tried = 0; tried < n; ++tried, i = (i + step + n) % n) {
        if ((styleOf(items[i]) & WS_TABSTOP) && takesFocus(items[i]))
            return items[i];
    }
    // With no usable tab stop the answer is the child holding the control, or null if there was
    // none.
    return at >= 0 ? items[at] : nullptr;
}

HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous)
{
    std::vector<HWND> items = childrenOf(dialog);
    HWND top = topChild(dialog, control);
    int at = -1;
    for (int i = 0; i < static_cast<int>(items.size()); ++i)
        at = items[i] == top ? i : at;
    // A control outside the dialog has no group, so the first child is given, without a look at
    // its style.
    if (at < 0)
        return items.empty() ? nullptr : items.front();
    // The group: from the WS_GROUP item at or before the control to the next WS_GROUP item.
    int first = at;
    while (first > 0 && !(styleOf(items[first]) & WS_GROUP))
        --first;
    int last = at + 1;
    while (last < static_cast<int>(items.size()) && !(styleOf(items[last]) & WS_GROUP))
        ++last;
    const int size = last - first;
    const int step = previous ? -1 : 1;
    for (int k = 1; k < size; ++k) {
        // Wraps within the group; the second modulo turns a negative remainder positive. In a
        // group of items 3 to 5, going back from 4 gives 3 and then 5.
        const int i = first + ((at - first + step * k) % size + size) % size;
        if (takesFocus(items[i]))
            return items[i];
    }
    // No other member can take the focus, so the control's own top-level child comes back and the
    // caller sees no move.
    return top;
}

BOOL IsDialogMessageW(HWND dialog, LPMSG message)
{
    // A message for a window that is neither the dialog nor inside it is left to the caller's
    // loop.
    if (!message || !dialog || !message->hwnd || (message->hwnd != dialog && !IsChild(dialog, message->hwnd)))
        return FALSE;
    if ((message->message == WM_KEYDOWN || message->message == WM_SYSKEYDOWN) && handleKey(dialog, message))
        return TRUE;
    if (message->message == WM_CHAR &&
        (message->wParam == u'\t' || message->wParam == u'\r' || message->wParam == 0x1B)) {
        // Swallowed without dispatch unless the control claims characters or all keys.
        if (!(dialogCode(message) & (DLGC_WANTALLKEYS | DLGC_WANTCHARS | DLGC_WANTMESSAGE)))
            return TRUE;  // the characters of keys the dialog handled itself
    }
    TranslateMessage(message);
    DispatchMessageW(message);
    return TRUE;
}

LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND item = GetDlgItem(dialog, id);
    return item ? SendMessageW(item, message, wParam, lParam) : 0;
}

UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR buffer, int size)
{
    HWND item = GetDlgItem(dialog, id);
    // A missing control still leaves an empty, terminated string when the buffer has room for one.
    if (!item) {
        if (buffer && size > 0)
            buffer[0] = 0;
        return 0;
    }
    return static_cast<UINT>(GetWindowTextW(item, buffer, size));
}

BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text)
{
    HWND item = GetDlgItem(dialog, id);
    return item ? SetWindowTextW(item, text) : FALSE;
}

// Accepts spaces, a minus if signed, digits and spaces again, and nothing else. Since 0 is also a
// valid number, only *translated tells it from a failure; it is cleared first so that every early
// return reports one.
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned)
{
    if (translated)
        *translated = FALSE;
    WCHAR text[64] {};
    if (!GetDlgItemTextW(dialog, id, text, 64))
        return 0;
    const WCHAR* p = text;
    while (*p == u' ')
        ++p;
    bool negative = false;
    if (isSigned && *p == u'-') {
        negative = true;
        ++p;
    }
    unsigned long long value = 0;
    const WCHAR* digits = p;
    while (*p >= u'0' && *p <= u'9') {
        value = value * 10 + static_cast<unsigned>(*p - u'0');
        // Checked after each digit, so the 64-bit value cannot overflow however long the text. The
        // signed limit is one above the largest positive int, to let -2147483648 through.
        if (value > (isSigned ? 0x80000000ull : 0xFFFFFFFFull))
            return 0;
        ++p;
    }
    while (*p == u' ')
        ++p;
    // Refuses text without digits, anything left over as in "12a", and a signed 2147483648 without
    // a minus.
    if (p == digits || *p != 0 || (isSigned && !negative && value > 0x7FFFFFFFull))
        return 0;
    if (translated)
        *translated = TRUE;
    // Negated in 64 bits, where 2147483648 fits; "-5" comes back as 0xFFFFFFFB.
    return negative ? static_cast<UINT>(-static_cast<long long>(value)) : static_cast<UINT>(value);
}

BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned)
{
    // The same bits read two ways: 0xFFFFFFFF becomes "-1" when signed and "4294967295" otherwise.
    const std::string digits = isSigned ? std::to_string(static_cast<int>(value)) : std::to_string(value);
    const std::u16string text(digits.begin(), digits.end());
    return SetDlgItemTextW(dialog, id, text.c_str());
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check)
{
    HWND item = GetDlgItem(dialog, id);
    if (!item)
        return FALSE;
    SendMessageW(item, BM_SETCHECK, check, 0);
    return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id)
{
    // A missing control gives 0, the same as an unchecked one.
    return static_cast<UINT>(SendDlgItemMessageW(dialog, id, BM_GETCHECK, 0, 0));
}

BOOL CheckRadioButton(HWND dialog, int first, int last, int check)
{
    // Both ends are included, and ids without a control are passed over. If `check` lies outside
    // the range, every button in it ends up unchecked.
    for (int id = first; id <= last; ++id)
        CheckDlgButton(dialog, id, id == check ? BST_CHECKED : BST_UNCHECKED);
    return TRUE;
}
