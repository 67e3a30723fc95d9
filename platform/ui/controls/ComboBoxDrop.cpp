// The "ComboBox" class's list that drops down, its keys, its edit field's extra keys and its
// drawing.
#include <algorithm>

#include "platform/ui/controls/ComboBoxState.h"
#include "platform/ui/controls/ListBoxState.h"
#include "platform/ui/gdi/GdiApi.h"
#include "platform/ui/internal/ControlProcs.h"
#include "platform/ui/window/InputApi.h"
#include "platform/ui/window/MessageApi.h"
#include "platform/ui/window/PaintApi.h"
#include "platform/ui/window/WindowApi.h"

namespace platform::ui {

namespace {

// The virtual key codes of the function keys run in sequence, so F1 plus 3 is F4 (0x70 + 3 =
// 0x73).
constexpr int kKeyF4 = VK_F1 + 3;

// The combo box a list belongs to (null for a list of no combo).
HWND comboOfList(HWND list)
{
    // A list box whose state is not there gives null as well, so callers test the result before
    // they look up the combo's state.
    auto state = extensionOf<ListBoxState>(list);
    return state ? state->combo : nullptr;
}

// The triangle scales with the box. For a box from 0,0 to 20,20 the centre is 10,10 and r is 20 /
// 5 = 4, giving the points 6,8 and 14,8 and the tip 10,13. The lower bound of 1 keeps an arrow in
// boxes under five pixels.
void drawDropArrow(HDC dc, RECT box, bool pushed)
{
    DrawFrameControl(dc, &box, DFC_BUTTON, DFCS_BUTTONPUSH | (pushed ? DFCS_PUSHED : 0));
    const int cx = (box.left + box.right) / 2;
    const int cy = (box.top + box.bottom) / 2;
    const int r = std::max(1, std::min(box.right - box.left, box.bottom - box.top) / 5);
    const POINT points[3] = {{cx - r, cy - r / 2}, {cx + r, cy - r / 2}, {cx, cy + r / 2 + 1}};
    // System colour brushes belong to the system, so the old object is selected back and nothing
    // is deleted.
    HGDIOBJ old = SelectObject(dc, GetSysColorBrush(COLOR_BTNTEXT));
    Polygon(dc, points, 3);
    SelectObject(dc, old);
}

void drawComboChoice(HWND combo, const ComboState& state, HDC dc, const RECT& item)
{
    // Without a choice this is -1: an owner-drawing parent then gets an itemID of all one bits and
    // an itemData of 0.
    const int chosen = static_cast<int>(SendMessageW(state.list, LB_GETCURSEL, 0, 0));
    // While the list is down the field gives up its highlight, even with the focus.
    const bool highlighted = state.focused && !state.dropped;
    if (GetWindowLongW(combo, GWL_STYLE) & CBS_OWNERDRAWFIXED) {
        DRAWITEMSTRUCT draw {};
        draw.CtlType = ODT_COMBOBOX;
        draw.CtlID = static_cast<UINT>(GetDlgCtrlID(combo));
        draw.itemID = static_cast<UINT>(chosen);
        draw.itemAction = ODA_DRAWENTIRE;
        draw.itemState = ODS_COMBOBOXEDIT | (highlighted ? ODS_SELECTED | ODS_FOCUS : 0) |
                         (IsWindowEnabled(combo) ? 0 : ODS_DISABLED);
        draw.hwndItem = combo;
        draw.hDC = dc;
        draw.rcItem = item;
        draw.itemData = chosen >= 0 ? static_cast<ULONG_PTR>(SendMessageW(state.list, LB_GETITEMDATA, chosen, 0)) : 0;
        if (HWND parent = GetParent(combo))
            SendMessageW(parent, WM_DRAWITEM, draw.CtlID, reinterpret_cast<LPARAM>(&draw));
        return;
    }
    // The combo's own window text is the source here, not the list, so it must be kept in step
    // with the choice. At most 255 characters are drawn.
    WCHAR text[256] {};
    const int length = GetWindowTextW(combo, text, 256);
    if (highlighted) {
        FillRect(dc, &item, GetSysColorBrush(COLOR_HIGHLIGHT));
        SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        SetBkMode(dc, TRANSPARENT);
    }
    RECT label = item;
    label.left += 2;
    DrawTextW(dc, text, length, &label, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    if (highlighted)
        DrawFocusRect(dc, &item);
}

}  // namespace

void paintComboBox(HWND combo, HDC dc)
{
    auto state = extensionOf<ComboState>(combo);
    if (!state)
        return;
    RECT client {};
    GetClientRect(combo, &client);
    HGDIOBJ oldFont = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(combo, WM_GETFONT, 0, 0)));
    const bool enabled = IsWindowEnabled(combo);
    // This runs before any text is drawn because the colours for the DC are settled here. The grey
    // for a disabled combo is set afterwards so that it wins.
    HBRUSH brush = controlColors(combo, dc, enabled ? WM_CTLCOLOREDIT : WM_CTLCOLORSTATIC);
    // A simple combo needs only its background, since its edit field and list are child windows
    // that paint themselves.
    if (comboType(combo) == CBS_SIMPLE) {
        FillRect(dc, &client, brush);
        SelectObject(dc, oldFont);
        return;
    }
    // Only the top fieldHeight pixels are painted, whatever the height of the window.
    RECT field {0, 0, client.right, state->fieldHeight};
    FillRect(dc, &field, brush);
    DrawEdge(dc, &field, EDGE_SUNKEN, BF_RECT);
    if (!enabled)
        SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    if (!state->edit)
        drawComboChoice(combo, *state, dc, comboItemRect(combo, *state));
    drawDropArrow(dc, comboButtonRect(combo, *state), state->dropped);
    SelectObject(dc, oldFont);
}

void comboDropDown(HWND combo, ComboState& state)
{
    if (state.dropped || comboType(combo) == CBS_SIMPLE)
        return;
    // The parent is told before the items are counted, so a parent that fills the list in answer
    // to this gets a list of the right height.
    comboNotify(combo, CBN_DROPDOWN);
    RECT screen {};
    GetWindowRect(combo, &screen);
    const int items = static_cast<int>(SendMessageW(state.list, LB_GETCOUNT, 0, 0));
    const int itemHeight = std::max(1, static_cast<int>(SendMessageW(state.list, LB_GETITEMHEIGHT, 0, 0)));
    // The list is as tall as its items, up to listHeight, plus 2 pixels. With 16-pixel items and a
    // listHeight of 100, 3 items give 48 + 2 = 50 and 20 items give 100 + 2 = 102. An empty list
    // still gets one row, 18.
    const int height = std::min(std::max(itemHeight, state.listHeight), std::max(1, items) * itemHeight) + 2;
    // droppedWidth can only widen the list; it is never narrower than the combo.
    const int width = std::max<int>(state.droppedWidth, screen.right - screen.left);
    state.dropped = true;
    SetWindowPos(state.list, HWND_TOPMOST, screen.left, screen.bottom, width, height, SWP_SHOWWINDOW | SWP_NOACTIVATE);
    // The list shows from its first item, scrolled only as far as the choice needs.
    SendMessageW(state.list, LB_SETTOPINDEX, 0, 0);
    const LRESULT chosen = SendMessageW(state.list, LB_GETCURSEL, 0, 0);
    if (chosen >= 0)
        SendMessageW(state.list, LB_SETCARETINDEX, static_cast<WPARAM>(chosen), 0);
    InvalidateRect(combo, nullptr, FALSE);
}

// `ok` only selects the notification; the list's selection is left as it is either way. The parent
// hears how the choice ended first, and CBN_CLOSEUP once the list is hidden.
void comboCloseUp(HWND combo, ComboState& state, bool ok)
{
    if (!state.dropped)
        return;
    comboNotify(combo, ok ? CBN_SELENDOK : CBN_SELENDCANCEL);
    // Cleared before the capture is released and the list hidden, so a call that comes back here
    // during those steps returns at the check above.
    state.dropped = false;
    if (GetCapture() == state.list)
        ReleaseCapture();
    ShowWindow(state.list, SW_HIDE);
    comboNotify(combo, CBN_CLOSEUP);
    InvalidateRect(combo, nullptr, FALSE);
}

bool comboKey(HWND combo, ComboState& state, WPARAM key)
{
    const bool alt = (GetKeyState(VK_MENU) & 0x8000) != 0;
    // The same keys open and close the list, and closing this way counts as accepting the choice.
    if (key == kKeyF4 || (alt && (key == VK_DOWN || key == VK_UP))) {
        if (state.dropped)
            comboCloseUp(combo, state, true);
        else
            comboDropDown(combo, state);
        return true;
    }
    // With the list closed, Enter and Escape fall through to false and stay available to the
    // caller.
    if (state.dropped && (key == VK_RETURN || key == VK_ESCAPE)) {
        comboCloseUp(combo, state, key == VK_RETURN);
        return true;
    }
    // These keys go to the list even when it is closed, so the choice can change without dropping
    // it.
    switch (key) {
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT:
        // The list moves its selection and tells the combo.
        SendMessageW(state.list, WM_KEYDOWN, key, 0);
        return true;
    case VK_HOME:
    case VK_END:
        if (state.edit)
            return false;  // the edit field's own keys
        SendMessageW(state.list, WM_KEYDOWN, key, 0);
        return true;
    default:
        return false;
    }
}

LRESULT comboListProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_NCCREATE:
        // The creator passes the combo's handle as the creation parameter. It is stored before the
        // list box handles this message, so later messages can find their combo.
        if (auto state = extensionOf<ListBoxState>(list)) {
            const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
            state->combo = static_cast<HWND>(cs->lpCreateParams);
        }
        return listBoxProc(list, message, wParam, lParam);
    case WM_LBUTTONDOWN: {
        // The focus stays with the combo (or its edit field).
        HWND combo = comboOfList(list);
        if (auto state = combo ? extensionOf<ComboState>(combo) : nullptr)
            SetFocus(state->edit ? state->edit : combo);
        return listBoxProc(list, message, wParam, lParam);
    }
    case WM_LBUTTONUP: {
        // The list box finishes the click first, so the selection is settled before the list
        // closes. The state is looked up only afterwards, and the dropped test leaves alone a
        // simple combo's list and one that has closed meanwhile.
        const LRESULT done = listBoxProc(list, message, wParam, lParam);
        HWND combo = comboOfList(list);
        if (auto state = combo ? extensionOf<ComboState>(combo) : nullptr; state && state->dropped)
            comboCloseUp(combo, *state, true);
        return done;
    }
    case WM_MOUSEACTIVATE:
        return MA_NOACTIVATE;  // a tap on the list leaves the dialog active
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    default:
        return listBoxProc(list, message, wParam, lParam);
    }
}

LRESULT comboEditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_KEYDOWN: {
        HWND combo = GetParent(edit);
        auto state = combo ? extensionOf<ComboState>(combo) : nullptr;
        // The combo has first call on each key; what it uses never reaches the edit field, so Up
        // and Down move the choice, not the caret.
        if (state && comboKey(combo, *state, wParam))
            return 0;
        return editProc(edit, message, wParam, lParam);
    }
    case WM_GETDLGCODE: {
        LRESULT code = editProc(edit, message, wParam, lParam);
        HWND combo = GetParent(edit);
        auto state = combo ? extensionOf<ComboState>(combo) : nullptr;
        // Asked for only while the list is down, so that with a closed list a dialog keeps Enter
        // and Escape for its own buttons.
        if (state && state->dropped)
            code |= DLGC_WANTALLKEYS;  // Enter and Escape close the list
        return code;
    }
    default:
        return editProc(edit, message, wParam, lParam);
    }
}

}  // namespace platform::ui
