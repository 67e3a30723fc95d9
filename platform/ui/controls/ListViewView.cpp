// The "SysListView32" class: layout, hit testing, drawing, pointer and keys.
#include <algorithm>
#include <tuple>

#include "platform/ui/controls/ListViewState.h"
#include "platform/ui/internal/ControlProcs.h"
#include "platform/ui/window/InputApi.h"
#include "platform/ui/window/MessageApi.h"
#include "platform/ui/window/PaintApi.h"

namespace platform::ui {

namespace {

// Turns the list's state into item rectangles, and points back into items, from the row height,
// the header height and `state.top`, the index of the first shown item. listViewInput is the entry
// for focus, pointer, key and scroll messages; presses and keys that change an item go through
// chooseItem or flipCheck, which hand the new bits to setListItemState. Hit testing asks
// listItemRect for its cells, so a change of layout there moves the pointer targets too. Outside
// the report view, items run down one column and then the next.
constexpr int kGap = 2;

bool isReport(HWND list)
{
    // The view is a number inside the mask, not a flag: LVS_LIST (3) also contains the bit of
    // LVS_REPORT (1), so the masked value must be compared whole.
    return (listViewStyle(list) & LVS_TYPEMASK) == LVS_REPORT;
}

SIZE imageSize(HIMAGELIST images)
{
    int width = 0;
    int height = 0;
    // No image list counts as 0 by 0, so callers can add or compare sizes without a test of their
    // own.
    if (!images || !ImageList_GetIconSize(images, &width, &height))
        return SIZE {0, 0};
    return SIZE {width, height};
}

int stateIconWidth(const ListViewState& state)
{
    // A state image list takes precedence over the built-in check box, and its width is used as it
    // is; only the check box gets kGap added.
    if (state.stateImages)
        return imageSize(state.stateImages).cx;
    return (state.extended & LVS_EX_CHECKBOXES) ? checkBoxSide() + kGap : 0;
}

int columnCount(const ListViewState& state)
{
    return static_cast<int>(state.subItems.size());
}

// Left and right of a column of the report, before the rows' origin.
std::pair<int, int> columnSpan(const ListViewState& state, int column)
{
    // The rectangle starts as zeros, so a query that the header leaves unanswered gives an empty
    // span at 0.
    RECT r {};
    SendMessageW(state.header, HDM_GETITEMRECT, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&r));
    return {r.left, r.right};
}

int perColumn(HWND list, const ListViewState& state)
{
    RECT client {};
    GetClientRect(list, &client);
    // At least 1, because callers divide by the result. The whole client height counts, with no
    // header taken off, since this is used for the views other than the report: 100 pixels with
    // rows of 18 give 5.
    return std::max(1, static_cast<int>(client.bottom) / listRowHeight(list, state));
}

void setState(HWND list, ListViewState& state, int index, UINT value, UINT mask)
{
    setListItemState(list, state, index, value, mask);
}

// Selects and focuses one item alone (with `toggle`, flips its selection and keeps the others).
void chooseItem(HWND list, ListViewState& state, int index, bool toggle)
{
    // A single-selection list ignores `toggle` and falls through to the exclusive choice below.
    if (toggle && !(listViewStyle(list) & LVS_SINGLESEL)) {
        const UINT selected = state.items[static_cast<size_t>(index)].state & LVIS_SELECTED;
        // `selected` is either 0 or LVIS_SELECTED, so the XOR yields the opposite; the item takes
        // the focus in both cases, even when it has just been deselected.
        setState(list, state, index, (selected ^ LVIS_SELECTED) | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        return;
    }
    // The others are deselected before the new item is selected, so two are not selected at once
    // on the way. An index of -1 matches no item, which makes the loop clear the whole selection;
    // the focus bit is left alone here.
    for (int i = 0; i < static_cast<int>(state.items.size()); ++i) {
        if (i != index && (state.items[static_cast<size_t>(i)].state & LVIS_SELECTED))
            setState(list, state, i, 0, LVIS_SELECTED);
    }
    if (index >= 0)
        setState(list, state, index, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

void flipCheck(HWND list, ListViewState& state, int index)
{
    // The state image number sits in the bits from 12 upwards, with 1 for unchecked and 2 for
    // checked. 0x2000 gives 2 and becomes 1; any other number, including 0 for an item without an
    // image yet, becomes 2.
    const UINT image = (state.items[static_cast<size_t>(index)].state & LVIS_STATEIMAGEMASK) >> 12;
    setState(list, state, index, INDEXTOSTATEIMAGEMASK(image == 2 ? 1 : 2), LVIS_STATEIMAGEMASK);
}

// Also sent for a press on empty space, in which case iItem is -1; the parent has to test it.
void notifyActivate(HWND list, UINT code, const LVHITTESTINFO& hit, WPARAM keys)
{
    NMITEMACTIVATE note {};
    note.iItem = hit.iItem;
    note.iSubItem = hit.iSubItem;
    note.ptAction = hit.pt;
    note.uKeyFlags = static_cast<UINT>(keys);
    notifyParent(list, note.hdr, code);
}

void pointerPress(HWND list, ListViewState& state, WPARAM keys, POINT point)
{
    // The focus moves first, so the parent hears NM_SETFOCUS before the notices of the click
    // itself.
    if (GetFocus() != list)
        SetFocus(list);
    LVHITTESTINFO hit = listHitTest(list, state, point);
    const bool checkBoxes = (state.extended & LVS_EX_CHECKBOXES) != 0;
    // Only the item and the flags are withdrawn; iSubItem keeps the column, and NM_CLICK still
    // carries it.
    if (hit.iItem >= 0 && hit.iSubItem > 0 && !(state.extended & LVS_EX_FULLROWSELECT)) {
        hit.iItem = -1;  // a sub-item without full-row select is no part of the item
        hit.flags = LVHT_NOWHERE;
    }
    // A press on the check box changes neither the selection nor the focus. On empty space a plain
    // press clears the selection, while one with Ctrl keeps it.
    if (hit.iItem >= 0 && (hit.flags & LVHT_ONITEMSTATEICON) && checkBoxes)
        flipCheck(list, state, hit.iItem);
    else if (hit.iItem >= 0)
        chooseItem(list, state, hit.iItem, (keys & MK_CONTROL) != 0);
    else if (!(keys & MK_CONTROL))
        chooseItem(list, state, -1, false);
    // Sent last, so that a parent which reads the list in its handler finds the check or selection
    // already changed.
    notifyActivate(list, NM_CLICK, hit, keys);
}

// The item whose label a press at the point would edit: a plain press on the label of the
// focused, selected item while the list has the focus and lets labels be edited; else -1.
int focusedLabelAt(HWND list, const ListViewState& state, POINT point, WPARAM keys)
{
    if (!(listViewStyle(list) & LVS_EDITLABELS) || GetFocus() != list || (keys & (MK_CONTROL | MK_SHIFT)))
        return -1;
    const LVHITTESTINFO hit = listHitTest(list, state, point);
    if (!state.valid(hit.iItem) || !(hit.flags & LVHT_ONITEMLABEL) || hit.iSubItem > 0)
        return -1;
    const UINT itemState = state.items[static_cast<size_t>(hit.iItem)].state;
    // Both bits must be set: an item that is selected without the focus, or focused but deselected
    // by Ctrl, does not qualify.
    return (itemState & (LVIS_FOCUSED | LVIS_SELECTED)) == (LVIS_FOCUSED | LVIS_SELECTED) ? hit.iItem : -1;
}

// Answers the index a key leads to, held within the list, or -1 for a key that does not move. The
// list must not be empty, as `last` would be -1; keyPress returns before that can happen.
int keyTarget(HWND list, const ListViewState& state, int key, int focused)
{
    const int last = static_cast<int>(state.items.size()) - 1;
    // listPerPage can be 0 when the client area is lower than one row, and the page keys would
    // then stand still.
    const int page = std::max(1, listPerPage(list, state));
    switch (key) {
    case VK_UP:
        return std::max(0, focused - 1);
    case VK_DOWN:
        return std::min(last, focused + 1);
    case VK_LEFT:
        // Left and Right cross one whole column outside the report: with 5 rows to a column, Left
        // goes from item 7 to 2, and from item 3 to 0.
        return isReport(list) ? -1 : std::max(0, focused - perColumn(list, state));
    case VK_RIGHT:
        return isReport(list) ? -1 : std::min(last, focused + perColumn(list, state));
    case VK_HOME:
        return 0;
    case VK_END:
        return last;
    case VK_PRIOR:
        return std::max(0, focused - page);
    case VK_NEXT:
        return std::min(last, focused + page);
    default:
        return -1;
    }
}

void keyPress(HWND list, ListViewState& state, int key)
{
    NMLVKEYDOWN note {};
    note.wVKey = static_cast<WORD>(key);
    // The parent hears of the key before anything else, even for an empty list. The tests below
    // therefore see the items as its handler left them.
    notifyParent(list, note.hdr, LVN_KEYDOWN);
    if (state.items.empty())
        return;
    // A start of -1 searches from the first item; the answer is -1 when no item has the focus.
    const int focused = static_cast<int>(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
    if (key == VK_SPACE) {
        if (focused >= 0 && (state.extended & LVS_EX_CHECKBOXES))
            flipCheck(list, state, focused);
        return;
    }
    if (key == VK_RETURN) {
        NMHDR note2 {};
        notifyParent(list, note2, NM_RETURN);
        return;
    }
    // Without a focused item the move counts from item 0, so Down goes to item 1 if there is one,
    // and Up to item 0.
    const int target = keyTarget(list, state, key, std::max(0, focused));
    if (target < 0)
        return;
    chooseItem(list, state, target, false);
    listEnsureVisible(list, state, target);
}

void scrollRows(HWND list, ListViewState& state, WPARAM request)
{
    const int page = std::max(1, listPerPage(list, state));
    // The last top is the item count less a page: 30 items with 10 to a page stop at 20. A request
    // that scrolledTop does not know leaves `state.top` as it was and causes no repaint.
    if (scrolledTop(request, state.top, page, static_cast<int>(state.items.size()) - page, &state.top))
        InvalidateRect(list, nullptr, TRUE);
}

}  // namespace

int listTextWidth(HWND list, const std::u16string& text)
{
    HDC dc = GetDC(list);
    // The device context does not bring the control's font with it, so the text would be measured
    // in another one. The old object goes back in before the context is released.
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(list, WM_GETFONT, 0, 0)));
    SIZE size {};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(list, dc);
    return size.cx;
}

void placeListHeader(HWND list, ListViewState& state)
{
    if (!state.header)
        return;
    const bool shown = isReport(list) && !(listViewStyle(list) & LVS_NOCOLUMNHEADER);
    RECT client {};
    GetClientRect(list, &client);
    WINDOWPOS place {};
    HDLAYOUT layout {&client, &place};
    // HDM_LAYOUT moves nothing: the header only writes into `place` the position it wants within
    // `client`, and the code below applies it.
    SendMessageW(state.header, HDM_LAYOUT, 0, reinterpret_cast<LPARAM>(&layout));
    RECT now {};
    GetWindowRect(state.header, &now);
    // Read from the style bit, not from IsWindowVisible, which also says no while a parent is
    // hidden and would lead to needless ShowWindow calls.
    const bool visible = (GetWindowLongW(state.header, GWL_STYLE) & WS_VISIBLE) != 0;
    // Moved only when the size differs, which spares the header a repaint on each call.
    if (now.right - now.left != place.cx || now.bottom - now.top != place.cy)
        MoveWindow(state.header, place.x, place.y, place.cx, place.cy, TRUE);
    if (visible != shown)
        ShowWindow(state.header, shown ? SW_SHOW : SW_HIDE);
}

int listHeaderHeight(HWND list, const ListViewState& state)
{
    // These are the conditions under which placeListHeader hides the header. A hidden one keeps
    // its size, so without this test the rows would start below an empty strip.
    if (!isReport(list) || (listViewStyle(list) & LVS_NOCOLUMNHEADER) || !state.header)
        return 0;
    RECT r {};
    GetWindowRect(state.header, &r);
    return r.bottom - r.top;
}

// The tallest of text, images and check box, each with its margin: a text height of 13 gives 17
// and icons of 16 give 18, so the row is 18. The image part alone adds 2 to a size of 0 or more,
// so the result can serve as a divisor.
int listRowHeight(HWND list, const ListViewState& state)
{
    const int text = controlFontMetrics(list).tmHeight + 4;
    const int images = std::max(imageSize(state.small).cy, imageSize(state.stateImages).cy) + 2;
    const int check = (state.extended & LVS_EX_CHECKBOXES) ? checkBoxSide() + 3 : 0;
    return std::max({text, images, check});
}

// Counts whole rows only: a client height of 200 less a header of 20, with rows of 18, gives 10.
// The report can answer 0, so callers raise it to 1 where they need a step; the other views count
// at least one column.
int listPerPage(HWND list, const ListViewState& state)
{
    RECT client {};
    GetClientRect(list, &client);
    if (isReport(list))
        return std::max(0, static_cast<int>(client.bottom) - listHeaderHeight(list, state)) /
               listRowHeight(list, state);
    return perColumn(list, state) * std::max(1, static_cast<int>(client.right) / std::max(1, state.listColumnWidth));
}

// `part`: -1 the whole item, -2 its icons, -3 its state icon, a column: that cell (column 0 without the icons).
RECT listItemRect(HWND list, const ListViewState& state, int index, int part)
{
    const int rowHeight = listRowHeight(list, state);
    int left = 0;
    int right = state.listColumnWidth;
    int top = 0;
    if (isReport(list)) {
        // Items above `state.top` get a position above the first row, not an error: with a header
        // of 20, a top of 3 and rows of 18, item 5 starts at 56 and item 2 at 2.
        top = listHeaderHeight(list, state) + (std::max(0, index) - state.top) * rowHeight;
        const int columns = columnCount(state);
        right = columns ? columnSpan(state, columns - 1).second : 0;
        if (part >= 0 && part < columns)
            std::tie(left, right) = columnSpan(state, part);
        else if (columns && part != -1)
            right = columnSpan(state, 0).second;
    } else {
        const int slot = std::max(0, index) - state.top;
        const int rows = perColumn(list, state);
        // Division rounds towards zero, so slots before the top need their own formula to round
        // down. With 5 rows, slot -1 lands in column -1, and the next line puts it in row 4, the
        // bottom of the column to the left of the view.
        left = (slot >= 0 ? slot / rows : (slot - rows + 1) / rows) * state.listColumnWidth;
        top = (slot % rows + rows) % rows * rowHeight;
        right = left + state.listColumnWidth;
    }
    RECT r {left, top, right, top + rowHeight};
    // The icons stand from the left as gap, state icon, small image, gap. The small image's part
    // vanishes without an image list, while the first gap stays.
    const int stateEnd = left + kGap + stateIconWidth(state);
    const int iconEnd = stateEnd + (state.small ? imageSize(state.small).cx + kGap : 0);
    if (part == -3)
        r.right = stateEnd;
    else if (part == -2)
        r.right = iconEnd;
    else if (part == 0)
        r.left = iconEnd;
    return r;
}

LVHITTESTINFO listHitTest(HWND list, const ListViewState& state, POINT point)
{
    LVHITTESTINFO hit {point, LVHT_NOWHERE, -1, 0};
    const int rowHeight = listRowHeight(list, state);
    int index = -1;
    if (isReport(list)) {
        const int y = point.y - listHeaderHeight(list, state);
        // Needed because division rounds towards zero: a point up to a row's height above the
        // rows, on the header, would otherwise hit the first one.
        if (y >= 0)
            index = state.top + y / rowHeight;
    } else if (point.x >= 0 && point.y >= 0) {
        const int rows = perColumn(list, state);
        // The strip below the last whole row belongs to no item; without the test it would count
        // as the top of the next column. With 5 rows of 18 and columns of 100, the point (250, 40)
        // is item `top` + 2 * 5 + 2.
        if (point.y / rowHeight < rows)
            index = state.top + point.x / state.listColumnWidth * rows + point.y / rowHeight;
    }
    if (!state.valid(index))
        return hit;
    const int columns = isReport(list) ? std::max(1, columnCount(state)) : 1;
    for (int column = 0; column < columns; ++column) {
        // -4 matches none of the special parts, so listItemRect answers the first column with its
        // icons still included; part 0 would leave them out and they could not be hit.
        const RECT cell = listItemRect(list, state, index, column == 0 ? -4 : column);
        if (point.x < cell.left || point.x >= cell.right)
            continue;
        hit.iItem = index;
        hit.iSubItem = column;
        // Only the first column has icons. There the state icon is tested before the small image,
        // because the -2 rectangle covers both; the added width and image tests keep the bare gap
        // from counting as an icon.
        if (column > 0)
            hit.flags = LVHT_ONITEMLABEL;
        else if (point.x < listItemRect(list, state, index, -3).right && stateIconWidth(state))
            hit.flags = LVHT_ONITEMSTATEICON;
        else if (point.x < listItemRect(list, state, index, -2).right && state.small)
            hit.flags = LVHT_ONITEMICON;
        else
            hit.flags = LVHT_ONITEMLABEL;
        return hit;
    }
    return hit;
}

void listEnsureVisible(HWND list, ListViewState& state, int index)
{
    const int page = std::max(1, listPerPage(list, state));
    if (!isReport(list)) {
        const int rows = perColumn(list, state);
        // Outside the report the top moves by whole columns, so the items keep their rows. With 5
        // rows, a page of 10 and a top of 0, item 17 has its column start at 15 and the top
        // becomes 15 - 10 + 5 = 10.
        const int columnStart = index / rows * rows;
        if (index < state.top)
            state.top = columnStart;
        else if (index >= state.top + page)
            state.top = std::max(0, columnStart - page + rows);
    } else if (index < state.top) {
        state.top = index;
    } else if (index >= state.top + page) {
        // Makes the item the last whole row: item 12 with a page of 10 gives a top of 3.
        state.top = index - page + 1;
    }
    InvalidateRect(list, nullptr, TRUE);
}

LRESULT listViewInput(HWND list, ListViewState& state, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
        state.focused = message == WM_SETFOCUS;
        InvalidateRect(list, nullptr, FALSE);
        NMHDR note {};
        notifyParent(list, note, state.focused ? NM_SETFOCUS : NM_KILLFOCUS);
        return 0;
    }
    case WM_LBUTTONDOWN: {
        const POINT point {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        // Must be asked before pointerPress, which gives the list the focus and selects the item;
        // asked afterwards, a first click on a label would already look like a second one.
        const int label = focusedLabelAt(list, state, point, wParam);
        listDisarmLabelEdit(list, state);
        pointerPress(list, state, wParam, point);
        if (label >= 0)
            listArmLabelEdit(list, state, label);
        return 0;
    }
    case WM_LBUTTONDBLCLK:
        // The first press of the double click may have armed a label edit, which must not follow
        // the activation.
        listDisarmLabelEdit(list, state);
        notifyActivate(list, NM_DBLCLK, listHitTest(list, state, POINT {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}),
                       wParam);
        return 0;
    case WM_KEYDOWN:
        keyPress(list, state, static_cast<int>(wParam));
        return 0;
    // Whatever has no case above is taken for a scroll request, so the caller must pass on only
    // the messages handled here.
    default:  // WM_VSCROLL
        listEndLabelEdit(list, state, false);
        scrollRows(list, state, wParam);
        return 0;
    }
}

}  // namespace platform::ui
