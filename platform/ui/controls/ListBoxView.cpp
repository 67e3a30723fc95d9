// The "ListBox" class's drawing (texts in the parent's colours, or WM_DRAWITEM for an
// owner-drawn list) and its keys and pointer.
#include <algorithm>

#include "platform/base/CaseMapping.h"
#include "platform/ui/controls/ListBoxState.h"
#include "platform/ui/gdi/GdiApi.h"
#include "platform/ui/internal/ControlProcs.h"
#include "platform/ui/window/InputApi.h"
#include "platform/ui/window/MessageApi.h"
#include "platform/ui/window/PaintApi.h"
#include "platform/ui/window/WindowApi.h"

namespace platform::ui {

namespace {

// Draws the list box, works out where its rows lie and turns keys and pointer into choices.
// listInput finds the item meant, and choose moves the caret, scrolls with listShow, changes the
// selection and tells of it through listNotify. Row geometry rests on state.top and
// state.itemHeight alone: listItemRect goes from index to rectangle and listItemAt back from point
// to index, so the two must change together. paintListBox sets up font and colours and draws one
// row after another, by itself or through the parent.
bool isSelected(HWND list, const ListBoxState& state, int index)
{
    return (listStyle(list) & LBS_MULTIPLESEL) ? state.items[index].selected : state.selected == index;
}

void drawOwnerItem(HWND list, const ListBoxState& state, HDC dc, int index, const RECT& rect)
{
    // A combo box's list is drawn by the combo's parent, as the combo's items.
    HWND control = state.combo ? state.combo : list;
    HWND parent = GetParent(control);
    if (!parent)
        return;
    DRAWITEMSTRUCT item {};
    item.CtlType = state.combo ? ODT_COMBOBOX : ODT_LISTBOX;
    item.CtlID = static_cast<UINT>(GetDlgCtrlID(control));
    item.itemID = static_cast<UINT>(index);
    // Rows are painted whole each time, so the parent is not asked to update just the focus or the
    // selection.
    item.itemAction = ODA_DRAWENTIRE;
    item.itemState = (isSelected(list, state, index) ? ODS_SELECTED : 0) |
                     (state.focused && state.caret == index ? ODS_FOCUS : 0) |
                     (IsWindowEnabled(list) ? 0 : ODS_DISABLED);
    item.hwndItem = control;
    item.hDC = dc;
    item.rcItem = rect;
    item.itemData = state.items[index].data;
    SendMessageW(parent, WM_DRAWITEM, item.CtlID, reinterpret_cast<LPARAM>(&item));
}

void drawTextItem(HWND list, const ListBoxState& state, HDC dc, int index, const RECT& rect)
{
    const std::u16string& text = state.items[index].text;
    // Only the text is inset by 2; the highlight and the focus rectangle cover the full row.
    RECT label = rect;
    label.left += 2;
    if (isSelected(list, state, index)) {
        FillRect(dc, &rect, GetSysColorBrush(COLOR_HIGHLIGHT));
        // Colour and mode are put back after the text, because the same dc goes on to draw the
        // next rows.
        const COLORREF old = SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        const int mode = SetBkMode(dc, TRANSPARENT);
        DrawTextW(dc, text.data(), static_cast<int>(text.size()), &label, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        SetBkMode(dc, mode);
        SetTextColor(dc, old);
    } else {
        DrawTextW(dc, text.data(), static_cast<int>(text.size()), &label, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    }
    if (state.focused && state.caret == index)
        DrawFocusRect(dc, &rect);
}

// The user's choice of `index`: the single selection moves there, or (multiple) the item's
// selection turns over.
void choose(HWND list, ListBoxState& state, int index, bool toggle)
{
    // Drops the -1 that listItemAt gives for a point below the last item, so a click on empty
    // space changes nothing.
    if (!state.valid(index))
        return;
    state.caret = index;
    listShow(list, state, index);
    bool changed = true;
    if (listStyle(list) & LBS_MULTIPLESEL) {
        // Without `toggle` a multiple-selection list only moves its caret, and no LBN_SELCHANGE is
        // sent.
        if (toggle)
            state.items[index].selected = !state.items[index].selected;
        else
            changed = false;
    } else {
        // A drag calls this at each pointer move; comparing first means one notification per new
        // item, not one per move.
        changed = state.selected != index;
        state.selected = index;
    }
    InvalidateRect(list, nullptr, TRUE);
    if (changed)
        listNotify(list, state, LBN_SELCHANGE);
}

// Gives the raw target, which may lie outside the list; listKeyDown clamps it. Up from caret 0
// gives -1, which becomes 0 again.
int listKeyTarget(const ListBoxState& state, int page, WPARAM key)
{
    const int current = state.caret;
    switch (key) {
    case VK_UP:
    case VK_LEFT:
        return current - 1;
    case VK_DOWN:
    case VK_RIGHT:
        return current + 1;
    case VK_PRIOR:
        return current - page;
    case VK_NEXT:
        return current + page;
    case VK_HOME:
        return 0;
    case VK_END:
        return state.count() - 1;
    default:
        return -2;
    }
}

void listKeyDown(HWND list, ListBoxState& state, WPARAM key)
{
    if (state.items.empty())
        return;
    const bool multi = (listStyle(list) & LBS_MULTIPLESEL) != 0;
    if (key == VK_SPACE && multi) {
        choose(list, state, state.caret, true);
        return;
    }
    // A page is one row less than the rows that fit, so one row stays in sight as context: with 10
    // visible, Page Down moves 9.
    const int target = listKeyTarget(state, std::max(1, listVisibleItems(list, state) - 1), key);
    if (target == -2)
        return;
    int index = std::clamp(target, 0, state.count() - 1);
    if (!multi && state.selected < 0)
        index = key == VK_END ? state.count() - 1 : 0;  // the first key chooses an end
    // Arrow and page keys move only the caret here; Space, above, is what changes an item's
    // selection.
    if (multi) {
        state.caret = index;
        listShow(list, state, index);
        InvalidateRect(list, nullptr, TRUE);
    } else {
        choose(list, state, index, false);
    }
}

// Type-ahead: the next item whose text starts with the character.
void listTyped(HWND list, ListBoxState& state, WPARAM unit)
{
    // WM_CHAR also brings control characters such as Backspace and Enter, which lie below 0x20 and
    // start no search.
    if (!listHasStrings(list) || unit < 0x20 || state.items.empty())
        return;
    const char16_t wanted[2] = {static_cast<char16_t>(unit), 0};
    // Starts from the later of caret and selection; the selection may be -1, but the caret keeps
    // the sum below from going negative. The last round comes back to the starting item, so a lone
    // match is found again without counting as a change.
    const int from = std::max(state.caret, state.selected);
    for (int n = 1; n <= state.count(); ++n) {
        const int i = (from + n) % state.count();
        const std::u16string& text = state.items[i].text;
        if (!text.empty() && equalNoCase(std::u16string_view(text).substr(0, 1), wanted)) {
            choose(list, state, i, false);
            return;
        }
    }
}

void scrollList(HWND list, ListBoxState& state, WORD request, int thumb)
{
    const int page = std::max(1, listVisibleItems(list, state));
    // The furthest top passed is count less page: 20 items with 8 rows in view give 12. state.top
    // is both input and output, and the list is redrawn only when the call reports a move.
    if (scrolledTop(MAKEWPARAM(request, static_cast<WORD>(thumb)), state.top, page, state.count() - page, &state.top))
        InvalidateRect(list, nullptr, TRUE);
}

}  // namespace

// The message is sent, not posted, so the receiver's handler runs before this returns and may
// itself send messages to the list. choose calls it last for that reason: its own changes are
// complete by then.
void listNotify(HWND list, const ListBoxState& state, WORD code)
{
    if (state.combo)
        SendMessageW(state.combo, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(list), code), reinterpret_cast<LPARAM>(list));
    else if (listStyle(list) & LBS_NOTIFY)
        notifyParentCommand(list, code);
}

// Counts whole rows: a client height of 100 with rows of 16 gives 6, the cut-off seventh left out.
// It can be 0 in a very low window, so callers raise it to 1.
int listVisibleItems(HWND list, const ListBoxState& state)
{
    RECT client {};
    GetClientRect(list, &client);
    return client.bottom / std::max(1, state.itemHeight);
}

// Rows above the first one shown get negative coordinates. With top 3 and rows of 16, item 5 runs
// from 32 to 48.
RECT listItemRect(HWND list, const ListBoxState& state, int index)
{
    RECT client {};
    GetClientRect(list, &client);
    const int top = (index - state.top) * state.itemHeight;
    return RECT {0, top, client.right, top + state.itemHeight};
}

int listItemAt(HWND list, const ListBoxState& state, POINT client)
{
    (void)list;
    // A point above the window, as in a drag with the pointer captured, means the item before the
    // first one shown, so each further move scrolls up by one.
    if (client.y < 0)
        return state.items.empty() ? -1 : std::max(0, state.top - 1);
    const int index = state.top + client.y / std::max(1, state.itemHeight);
    return state.valid(index) ? index : -1;
}

// Moves the view as little as possible: with top 0 and 5 rows visible, item 7 makes top 3, the
// last row. It does not redraw; callers do.
bool listShow(HWND list, ListBoxState& state, int index)
{
    const int visible = std::max(1, listVisibleItems(list, state));
    const int old = state.top;
    if (index < state.top)
        state.top = index;
    else if (index >= state.top + visible)
        state.top = index - visible + 1;
    return old != state.top;
}

void paintListBox(HWND list, HDC dc)
{
    auto state = extensionOf<ListBoxState>(list);
    if (!state)
        return;
    RECT client {};
    GetClientRect(list, &client);
    HGDIOBJ oldFont = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(list, WM_GETFONT, 0, 0)));
    HBRUSH brush = controlColors(list, dc, WM_CTLCOLORLISTBOX);
    FillRect(dc, &client, brush);
    // Comes after controlColors so that the grey replaces the text colour set there.
    if (!IsWindowEnabled(list))
        SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    const bool owner = (listStyle(list) & LBS_OWNERDRAWFIXED) != 0;
    // Stops at the first row that begins below the client area, so a row cut off at the bottom is
    // still drawn.
    for (int i = state->top; i < state->count(); ++i) {
        const RECT rect = listItemRect(list, *state, i);
        if (rect.top >= client.bottom)
            break;
        if (owner)
            drawOwnerItem(list, *state, dc, i, rect);
        else
            drawTextItem(list, *state, dc, i, rect);
    }
    SelectObject(dc, oldFont);
}

LRESULT listInput(HWND list, ListBoxState& state, UINT message, WPARAM wParam, LPARAM lParam)
{
    const POINT p {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    switch (message) {
    case WM_LBUTTONDOWN:
        // A combo box's list leaves the focus where it is.
        if (GetFocus() != list && !state.combo)
            SetFocus(list);
        choose(list, state, listItemAt(list, state, p), true);
        // Only a single selection follows the pointer while the button is down; dragging over a
        // multiple-selection list does nothing more. The capture keeps moves coming from outside
        // the window.
        state.tracking = !(listStyle(list) & LBS_MULTIPLESEL);
        if (state.tracking)
            SetCapture(list);
        return 0;
    case WM_MOUSEMOVE:
        if (state.tracking) {
            const int at = listItemAt(list, state, p);
            // Below the last row a drag takes the last item. On an empty list this gives -1, which
            // choose ignores.
            choose(list, state, at < 0 ? state.count() - 1 : at, false);
        }
        return 0;
    case WM_LBUTTONUP:
        if (state.tracking) {
            // Cleared first, because ReleaseCapture itself sends WM_CAPTURECHANGED to this window.
            state.tracking = false;
            ReleaseCapture();
        }
        return 0;
    case WM_CAPTURECHANGED:
        // Another window may take the capture before the button goes up; the drag ends here then.
        state.tracking = false;
        return 0;
    case WM_LBUTTONDBLCLK:
        // Chooses nothing: the first press of the double click already did.
        listNotify(list, state, LBN_DBLCLK);
        return 0;
    case WM_KEYDOWN:
        listKeyDown(list, state, wParam);
        return 0;
    case WM_CHAR:
        listTyped(list, state, wParam);
        return 0;
    default:  // WM_VSCROLL
        scrollList(list, state, LOWORD(wParam), static_cast<short>(HIWORD(wParam)));
        return 0;
    }
}

}  // namespace platform::ui
