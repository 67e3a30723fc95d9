// The "ComboBox" class's window procedure: its parts made at creation, the items kept by its
// list, the choice shown in the field, and the notifications to the parent.
#include <algorithm>
#include <utility>

#include "platform/base/WinError.h"
#include "platform/ui/controls/ComboBoxState.h"
#include "platform/ui/controls/EditApi.h"
#include "platform/ui/controls/ListBoxState.h"
#include "platform/ui/gdi/GdiApi.h"
#include "platform/ui/internal/ControlProcs.h"
#include "platform/ui/window/InputApi.h"
#include "platform/ui/window/MessageApi.h"
#include "platform/ui/window/PaintApi.h"
#include "platform/ui/window/WindowApi.h"

namespace platform::ui {

namespace {

// Runs a combo box as a parent of two windows: an edit field, for the types that allow typing, and
// a list that keeps the items and the selection. comboBoxProc takes the window events;
// comboFieldMessage and then comboItemMessage take the rest, turning CB_ messages into LB_ ones,
// and what none of them knows ends in DefWindowProcW. The parts report back by WM_COMMAND to
// comboFromPart, which updates the field and notifies the parent. ComboState joins them: `quiet`
// mutes the edit field while the combo itself writes in it.
constexpr int kComboListId = 1000;

// The parent's answer to WM_MEASUREITEM for the field (item -1) or the list's items (0).
int comboMeasured(HWND combo, int item, int height)
{
    HWND parent = GetParent(combo);
    if (!(GetWindowLongW(combo, GWL_STYLE) & CBS_OWNERDRAWFIXED) || !parent)
        return height;
    MEASUREITEMSTRUCT measure {};
    measure.CtlType = ODT_COMBOBOX;
    measure.CtlID = static_cast<UINT>(GetDlgCtrlID(combo));
    measure.itemID = static_cast<UINT>(item);
    // Filled in beforehand, so a parent that does not answer leaves the proposed height; an answer
    // of 0 still becomes 1 below.
    measure.itemHeight = static_cast<UINT>(height);
    SendMessageW(parent, WM_MEASUREITEM, measure.CtlID, reinterpret_cast<LPARAM>(&measure));
    return std::max<int>(1, static_cast<int>(measure.itemHeight));
}

// Places the edit field and, for a simple combo, the list.
void comboPlaceParts(HWND combo, const ComboState& state)
{
    RECT client {};
    GetClientRect(combo, &client);
    // A simple combo shows its list under the field all the time. For the other types the list is
    // a popup and is not placed here.
    if (comboType(combo) == CBS_SIMPLE) {
        if (state.edit)
            MoveWindow(state.edit, 0, 0, client.right, state.fieldHeight, TRUE);
        MoveWindow(state.list, 0, state.fieldHeight, client.right, std::max(0, client.bottom - state.fieldHeight),
                   TRUE);
    } else if (state.edit) {
        const RECT item = comboItemRect(combo, state);
        MoveWindow(state.edit, item.left, item.top, item.right - item.left, item.bottom - item.top, TRUE);
    }
}

HWND makeComboEdit(HWND combo, DWORD style)
{
    DWORD editStyle = WS_CHILD | WS_VISIBLE | (comboType(combo) == CBS_SIMPLE ? WS_BORDER : 0);
    if (style & CBS_AUTOHSCROLL)
        editStyle |= ES_AUTOHSCROLL;
    if (style & CBS_UPPERCASE)
        editStyle |= ES_UPPERCASE;
    if (style & CBS_LOWERCASE)
        editStyle |= ES_LOWERCASE;
    // Made 1 by 1; comboPlaceParts gives it its real place. The id is how comboFromPart tells it
    // from the list.
    HWND edit = CreateWindowExW(0, u"Edit", u"", editStyle, 0, 0, 1, 1, combo,
                                reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kComboEditId)), nullptr, nullptr);
    if (edit)
        SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(comboEditProc));
    return edit;
}

HWND makeComboList(HWND combo, DWORD style)
{
    DWORD listStyleBits = WS_BORDER;
    if (style & CBS_SORT)
        listStyleBits |= LBS_SORT;
    if (style & CBS_OWNERDRAWFIXED)
        listStyleBits |= LBS_OWNERDRAWFIXED;
    if (style & CBS_HASSTRINGS)
        listStyleBits |= LBS_HASSTRINGS;
    const bool simple = comboType(combo) == CBS_SIMPLE;
    // As a popup the dropped list can reach beyond the combo's own area, and it starts hidden
    // because WS_VISIBLE is left out.
    listStyleBits |= simple ? WS_CHILD | WS_VISIBLE : WS_POPUP;
    // WS_EX_NOACTIVATE leaves the combo's window active while the list is shown. A popup has no
    // child id, so it gets no menu value.
    return CreateWindowExW(simple ? 0 : WS_EX_TOPMOST | WS_EX_NOACTIVATE, u"ComboLBox", u"", listStyleBits, 0, 0, 1, 1,
                           combo, simple ? reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kComboListId)) : nullptr,
                           nullptr, combo);
}

LRESULT comboCreate(HWND combo, ComboState& state, const CREATESTRUCTW* cs)
{
    const DWORD style = static_cast<DWORD>(cs->style);
    const int text = std::max<int>(1, controlFontMetrics(combo).tmHeight);
    // A font 16 high gives a field of 22, unless the parent of an owner-drawn combo measures it
    // otherwise.
    state.fieldHeight = comboMeasured(combo, -1, text + 6);
    // A drop-down list has no edit field, so `edit` stays null, and the rest of the code uses that
    // as the test. Answering -1 makes the window's creation fail.
    if (comboType(combo) != CBS_DROPDOWNLIST && !(state.edit = makeComboEdit(combo, style)))
        return -1;
    state.list = makeComboList(combo, style);
    if (!state.list)
        return -1;
    SendMessageW(state.list, LB_SETITEMHEIGHT, 0, MAKELPARAM(comboMeasured(combo, 0, text), 0));
    if (comboType(combo) != CBS_SIMPLE) {
        // The height given is the field and its dropped list together.
        state.listHeight = std::max(0, cs->cy - state.fieldHeight);
        // The window shrinks to the field: created 200 high with a field of 22, it keeps 178 as
        // the list's height and becomes 22 high.
        SetWindowPos(combo, nullptr, 0, 0, cs->cx, state.fieldHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    comboPlaceParts(combo, state);
    return 0;
}

// An index of -1 clears the selection. The parent gets no CBN_SELCHANGE from here; that is sent
// when the list reports LBN_SELCHANGE.
LRESULT comboSetCurrent(HWND combo, ComboState& state, WPARAM index)
{
    const LRESULT result = SendMessageW(state.list, LB_SETCURSEL, index, 0);
    comboShowChoice(combo, state, true);  // no choice empties the field
    return result;
}

// WM_COMMAND from the combo's own parts.
void comboFromPart(HWND combo, ComboState& state, WPARAM wParam)
{
    const WORD code = HIWORD(wParam);
    if (LOWORD(wParam) == kComboEditId) {
        // The change came from the combo's own writing, so the parent must not hear of it as
        // typing.
        if (state.quiet)
            return;
        switch (code) {
        case EN_CHANGE: {
            WCHAR text[1024] {};
            GetWindowTextW(state.edit, text, 1024);
            // Copies what was typed into the combo's own window text. Sending WM_SETTEXT to the
            // combo instead would write it back into the edit field through comboSetText.
            DefWindowProcW(combo, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
            comboNotify(combo, CBN_EDITCHANGE);
            break;
        }
        case EN_UPDATE:
            comboNotify(combo, CBN_EDITUPDATE);
            break;
        case EN_SETFOCUS:
            state.focused = true;
            comboNotify(combo, CBN_SETFOCUS);
            break;
        case EN_KILLFOCUS:
            state.focused = false;
            comboCloseUp(combo, state, false);
            comboNotify(combo, CBN_KILLFOCUS);
            break;
        default:
            break;
        }
        return;
    }
    if (code == LBN_SELCHANGE) {
        // The field is updated first, so a parent that reads the text on CBN_SELCHANGE gets the
        // new choice.
        comboShowChoice(combo, state);
        comboNotify(combo, CBN_SELCHANGE);
    } else if (code == LBN_DBLCLK) {
        comboNotify(combo, CBN_DBLCLK);
    }
}

void comboFocusChange(HWND combo, ComboState& state, bool gained)
{
    if (gained && state.edit) {
        SetFocus(state.edit);  // the edit field takes it and the combo hears through EN_SETFOCUS
        return;
    }
    // The combo lost the focus by passing it to its own edit field. Reporting that would tell the
    // parent of a loss while the user is still inside.
    if (state.edit)
        return;
    state.focused = gained;
    if (!gained)
        comboCloseUp(combo, state, false);
    InvalidateRect(combo, nullptr, FALSE);
    comboNotify(combo, gained ? CBN_SETFOCUS : CBN_KILLFOCUS);
}

void comboPress(HWND combo, ComboState& state, LPARAM lParam)
{
    SetFocus(state.edit ? state.edit : combo);
    const POINT p {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    const RECT button = comboButtonRect(combo, state);
    // A drop-down list opens from anywhere in its field, a drop-down combo just from the button. A
    // simple combo's button rectangle is empty, so a press there only sets the focus.
    if (comboType(combo) == CBS_DROPDOWNLIST || PtInRect(&button, p)) {
        if (state.dropped)
            comboCloseUp(combo, state, true);
        else
            comboDropDown(combo, state);
    }
}

LRESULT comboSetText(HWND combo, ComboState& state, LPARAM lParam)
{
    const auto* text = reinterpret_cast<LPCWSTR>(lParam);
    if (state.edit) {
        // Keeps EN_CHANGE from reaching the parent as CBN_EDITCHANGE. The muted notice would also
        // have stored the combo's own copy of the text, so that is done here afterwards.
        state.quiet = true;
        SetWindowTextW(state.edit, text);
        state.quiet = false;
        return DefWindowProcW(combo, WM_SETTEXT, 0, lParam);
    }
    // A drop-down list shows only its items: the text chooses the item that has it.
    const LRESULT found = SendMessageW(state.list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), lParam);
    // With no matching item the selection and the field stay as they were.
    if (found == LB_ERR)
        return CB_ERR;
    comboSetCurrent(combo, state, static_cast<WPARAM>(found));
    return TRUE;
}

LRESULT comboInfoAnswer(HWND combo, const ComboState& state, COMBOBOXINFO* info)
{
    // The caller must set cbSize first; another size means a structure laid out differently, and
    // nothing is written.
    if (!info || info->cbSize != sizeof(COMBOBOXINFO))
        return FALSE;
    info->rcItem = comboItemRect(combo, state);
    info->rcButton = comboButtonRect(combo, state);
    info->stateButton =
            comboType(combo) == CBS_SIMPLE ? STATE_SYSTEM_INVISIBLE : (state.dropped ? STATE_SYSTEM_PRESSED : 0);
    info->hwndCombo = combo;
    // Without an edit field the combo itself stands as the item window.
    info->hwndItem = state.edit ? state.edit : combo;
    info->hwndList = state.list;
    return TRUE;
}

LRESULT comboDroppedRect(HWND combo, const ComboState& state, RECT* rect)
{
    if (!rect)
        return CB_ERR;
    GetWindowRect(combo, rect);
    // The wider of the two counts: a combo 120 wide with a dropped width of 200 gives 200.
    rect->right = rect->left + std::max<int>(state.droppedWidth, rect->right - rect->left);
    // Field and list heights together, whether or not the list is down.
    rect->bottom = rect->top + state.fieldHeight + state.listHeight;
    return CB_OKAY;
}

LRESULT comboItemHeightMessage(HWND combo, ComboState& state, UINT message, WPARAM wParam, LPARAM lParam)
{
    // An index of -1 means the field, other values the list's items. WPARAM is unsigned, hence the
    // cast.
    const bool field = static_cast<int>(wParam) == -1;
    if (message == CB_GETITEMHEIGHT)
        return field ? state.fieldHeight : SendMessageW(state.list, LB_GETITEMHEIGHT, 0, 0);
    // Heights from 1 to 255 are accepted.
    if (LOWORD(lParam) == 0 || LOWORD(lParam) > 255)
        return CB_ERR;
    if (!field)
        return SendMessageW(state.list, LB_SETITEMHEIGHT, 0, lParam);
    state.fieldHeight = LOWORD(lParam);
    // The window is as high as its field and must follow it. A simple combo keeps its size, and
    // the list gives or takes the difference.
    if (comboType(combo) != CBS_SIMPLE) {
        RECT r {};
        GetWindowRect(combo, &r);
        SetWindowPos(combo, nullptr, 0, 0, r.right - r.left, state.fieldHeight, SWP_NOMOVE | SWP_NOZORDER);
    }
    comboPlaceParts(combo, state);
    InvalidateRect(combo, nullptr, FALSE);
    return CB_OKAY;
}

// Messages about items that the list answers as they are.
UINT listMessageFor(UINT message)
{
    // These pass through unchanged because both parameters mean the same to a list box, and CB_ERR
    // and LB_ERR are both -1.
    static const std::pair<UINT, UINT> forwarded[] = {
            {CB_ADDSTRING, LB_ADDSTRING},     {CB_INSERTSTRING, LB_INSERTSTRING},
            {CB_GETCOUNT, LB_GETCOUNT},       {CB_GETCURSEL, LB_GETCURSEL},
            {CB_GETLBTEXT, LB_GETTEXT},       {CB_GETLBTEXTLEN, LB_GETTEXTLEN},
            {CB_FINDSTRING, LB_FINDSTRING},   {CB_FINDSTRINGEXACT, LB_FINDSTRINGEXACT},
            {CB_GETITEMDATA, LB_GETITEMDATA}, {CB_SETITEMDATA, LB_SETITEMDATA},
            {CB_GETTOPINDEX, LB_GETTOPINDEX}, {CB_SETTOPINDEX, LB_SETTOPINDEX},
    };
    for (const auto& [combo, list] : forwarded) {
        if (combo == message)
            return list;
    }
    // 0 is no list message, so it can stand for "not forwarded".
    return 0;
}

// The messages about items, which the list keeps.
LRESULT comboItemMessage(HWND combo, ComboState& state, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (const UINT forward = listMessageFor(message))
        return SendMessageW(state.list, forward, wParam, lParam);
    switch (message) {
    case CB_DELETESTRING: {
        const LRESULT left = SendMessageW(state.list, LB_DELETESTRING, wParam, lParam);
        // The deleted item may have been the chosen one. In that case a field without an edit is
        // emptied, while an edit field keeps its text.
        comboShowChoice(combo, state);
        return left;
    }
    case CB_RESETCONTENT:
        SendMessageW(state.list, LB_RESETCONTENT, 0, 0);
        if (!state.edit)
            comboShowChoice(combo, state);
        return CB_OKAY;
    case CB_SETCURSEL:
        return comboSetCurrent(combo, state, wParam);
    case CB_SELECTSTRING: {
        const LRESULT found = SendMessageW(state.list, LB_FINDSTRING, wParam, lParam);
        // When nothing is found the selection is left alone; otherwise the answer is that of
        // LB_SETCURSEL.
        return found == LB_ERR ? CB_ERR : comboSetCurrent(combo, state, static_cast<WPARAM>(found));
    }
    case CB_GETITEMHEIGHT:
    case CB_SETITEMHEIGHT:
        return comboItemHeightMessage(combo, state, message, wParam, lParam);
    default:
        return DefWindowProcW(combo, message, wParam, lParam);
    }
}

LRESULT comboFieldMessage(HWND combo, ComboState& state, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case CB_SHOWDROPDOWN:
        if (wParam)
            comboDropDown(combo, state);
        else
            comboCloseUp(combo, state, false);
        return TRUE;
    case CB_GETDROPPEDSTATE:
        return state.dropped;
    case CB_GETDROPPEDCONTROLRECT:
        return comboDroppedRect(combo, state, reinterpret_cast<RECT*>(lParam));
    case CB_SETDROPPEDWIDTH:
        if (static_cast<int>(wParam) < 0)
            return CB_ERR;
        // Falls through to answer the width in effect, which is not below the combo's own. A width
        // of 0 therefore goes back to the combo's.
        state.droppedWidth = static_cast<int>(wParam);
        [[fallthrough]];
    case CB_GETDROPPEDWIDTH: {
        RECT r {};
        GetWindowRect(combo, &r);
        return std::max<int>(state.droppedWidth, r.right - r.left);
    }
    case CB_LIMITTEXT:
        return state.edit ? SendMessageW(state.edit, EM_LIMITTEXT, wParam, 0) : TRUE;
    case CB_GETEDITSEL:
        return state.edit ? SendMessageW(state.edit, EM_GETSEL, wParam, lParam) : CB_ERR;
    case CB_SETEDITSEL:
        if (!state.edit)
            return CB_ERR;
        // Start is in the low word and end in the high word, both widened with their sign: 0 and
        // 0xFFFF become 0 and -1, which selects the whole text.
        SendMessageW(state.edit, EM_SETSEL, static_cast<WPARAM>(static_cast<short>(LOWORD(lParam))),
                     static_cast<short>(HIWORD(lParam)));
        return TRUE;
    case CB_GETCOMBOBOXINFO:
        return comboInfoAnswer(combo, state, reinterpret_cast<COMBOBOXINFO*>(lParam));
    default:
        return comboItemMessage(combo, state, message, wParam, lParam);
    }
}

}  // namespace

// The type is a number in the two lowest bits, and CBS_DROPDOWNLIST (3) contains the bits of the
// other two, so compare it whole. A style that names no type counts as simple.
DWORD comboType(HWND combo)
{
    const DWORD type = static_cast<DWORD>(GetWindowLongW(combo, GWL_STYLE)) & 0x3;
    return type == 0 ? CBS_SIMPLE : type;
}

RECT comboButtonRect(HWND combo, const ComboState& state)
{
    if (comboType(combo) == CBS_SIMPLE)
        return RECT {};
    RECT client {};
    GetClientRect(combo, &client);
    const int side = std::max(0, state.fieldHeight - 4);
    // A square 2 pixels inside the edge: with a client 120 wide and a field of 22 the side is 18
    // and the rectangle runs from 100, 2 to 118, 20.
    return RECT {client.right - 2 - side, 2, client.right - 2, 2 + side};
}

RECT comboItemRect(HWND combo, const ComboState& state)
{
    RECT client {};
    GetClientRect(combo, &client);
    if (comboType(combo) == CBS_SIMPLE)
        return RECT {0, 0, client.right, state.fieldHeight};
    const RECT button = comboButtonRect(combo, state);
    // Ends one pixel short of the button; in the same example it runs from 2, 2 to 99, 20.
    return RECT {2, 2, button.left - 1, state.fieldHeight - 2};
}

void comboNotify(HWND combo, WORD code)
{
    notifyParentCommand(combo, code);
}

// Copies the list's selection into the field and into the combo's own text. `clearEdit` decides
// what no selection does to an edit field: empty it, or leave what is there.
void comboShowChoice(HWND combo, ComboState& state, bool clearEdit)
{
    const LRESULT chosen = SendMessageW(state.list, LB_GETCURSEL, 0, 0);
    std::u16string text;
    // Owner-drawn items may be bare values without strings; the text then stays empty.
    if (chosen >= 0 && listHasStrings(state.list)) {
        text.resize(static_cast<size_t>(std::max<LRESULT>(0, SendMessageW(state.list, LB_GETTEXTLEN, chosen, 0))));
        // One unit more than the length, for the zero that LB_GETTEXT writes after the text.
        std::u16string buffer(text.size() + 1, u'\0');
        SendMessageW(state.list, LB_GETTEXT, static_cast<WPARAM>(chosen), reinterpret_cast<LPARAM>(buffer.data()));
        text.assign(buffer.c_str());
    }
    if (state.edit) {
        if (chosen < 0 && !clearEdit)
            return;  // the edit field keeps what was typed
        state.quiet = true;
        SetWindowTextW(state.edit, text.c_str());
        // Selects the whole text, so that typing replaces it.
        SendMessageW(state.edit, EM_SETSEL, 0, -1);
        state.quiet = false;
    }
    // Goes straight to the default procedure. In a drop-down list, WM_SETTEXT would come back
    // through comboSetText and comboSetCurrent to this method without end.
    DefWindowProcW(combo, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    InvalidateRect(combo, nullptr, FALSE);
}

LRESULT comboBoxProc(HWND combo, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto state = extensionOf<ComboState>(combo);
    if (!state)
        return DefWindowProcW(combo, message, wParam, lParam);
    switch (message) {
    case WM_CREATE:
        return comboCreate(combo, *state, reinterpret_cast<const CREATESTRUCTW*>(lParam));
    case WM_DESTROY:
        // A popup list is not a child, so it must be destroyed here. A simple combo's list goes
        // with its parent.
        if (state->list && comboType(combo) != CBS_SIMPLE)
            DestroyWindow(state->list);
        state->list = nullptr;
        return 0;
    case WM_PAINT:
        paintControl(combo, paintComboBox);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_GETDLGCODE:
        // With the list down the combo also asks for keys such as Enter and Escape, which a dialog
        // would otherwise take for its own buttons.
        return DLGC_WANTARROWS | DLGC_WANTCHARS | (state->dropped ? DLGC_WANTALLKEYS : 0);
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        comboFocusChange(combo, *state, message == WM_SETFOCUS);
        return 0;
    case WM_LBUTTONDOWN:
        comboPress(combo, *state, lParam);
        return 0;
    case WM_KEYDOWN:
        comboKey(combo, *state, wParam);
        return 0;
    case WM_CHAR:
        // With an edit field the typing goes there directly. Without one the list receives the
        // characters.
        if (!state->edit)
            SendMessageW(state->list, WM_CHAR, wParam, lParam);
        return 0;
    case WM_COMMAND:
        if (reinterpret_cast<HWND>(lParam) == state->edit || reinterpret_cast<HWND>(lParam) == state->list)
            comboFromPart(combo, *state, wParam);
        return 0;
    case WM_SETTEXT:
        return comboSetText(combo, *state, lParam);
    case WM_SETFONT: {
        // The default procedure keeps the font for the combo's own WM_GETFONT; the parts are
        // separate windows and must be given it as well.
        const LRESULT done = DefWindowProcW(combo, message, wParam, lParam);
        if (state->edit)
            SendMessageW(state->edit, WM_SETFONT, wParam, lParam);
        SendMessageW(state->list, WM_SETFONT, wParam, lParam);
        InvalidateRect(combo, nullptr, FALSE);
        return done;
    }
    case WM_SIZE:
        comboPlaceParts(combo, *state);
        return 0;
    case WM_ENABLE:
        // The parts take input themselves, so they are switched along with the combo.
        if (state->edit)
            EnableWindow(state->edit, wParam != 0);
        EnableWindow(state->list, wParam != 0);
        InvalidateRect(combo, nullptr, FALSE);
        return 0;
    default:
        return comboFieldMessage(combo, *state, message, wParam, lParam);
    }
}

}  // namespace platform::ui

BOOL GetComboBoxInfo(HWND combo, PCOMBOBOXINFO info)
{
    WCHAR name[16] {};
    // The class is checked before sending, as the message carries a pointer. Names are cut to 15
    // characters, still longer than "ComboBox", so a cut name cannot match by mistake.
    if (!info || !GetClassNameW(combo, name, 16) || std::u16string_view(name) != u"ComboBox") {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Also false when cbSize is wrong, as comboInfoAnswer then refuses.
    return SendMessageW(combo, CB_GETCOMBOBOXINFO, 0, reinterpret_cast<LPARAM>(info)) != 0;
}
