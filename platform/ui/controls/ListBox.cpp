// The "ListBox" class's window procedure: the items and the messages that change or read them.
#include <algorithm>

#include "platform/base/CaseMapping.h"
#include "platform/ui/controls/ListBoxState.h"
#include "platform/ui/gdi/GdiApi.h"
#include "platform/ui/internal/ControlProcs.h"
#include "platform/ui/window/MessageApi.h"
#include "platform/ui/window/PaintApi.h"
#include "platform/ui/window/WindowApi.h"

namespace platform::ui {

namespace {

// Keeps a list box's items and answers the LB_ messages about them. A message enters at
// listBoxProc, which handles window events and hands pointer, key and scroll messages to
// listInput; what is left goes to viewMessage, then itemMessage, then DefWindowProcW. They all
// work on the window's one ListBoxState, where selected, caret and top are indexes into items, so
// code that inserts or erases has to mind them. A single-selection list uses state.selected, a
// multiple-selection list the flag in each item. Changes made by message send no LBN_SELCHANGE;
// that comes from the user's choices.
void redrawList(HWND list)
{
    if (!(listStyle(list) & LBS_NOREDRAW))
        InvalidateRect(list, nullptr, TRUE);
}

// The item height: the parent's answer to WM_MEASUREITEM for an owner-drawn list, else the
// font's height.
int measureItems(HWND list, const ListBoxState& state)
{
    // The explicit <int> lets std::max take tmHeight, which is a LONG, together with an int. The
    // floor of 1 keeps rows from collapsing to nothing.
    int height = std::max<int>(1, controlFontMetrics(list).tmHeight);
    HWND parent = GetParent(list);
    if ((listStyle(list) & LBS_OWNERDRAWFIXED) && parent && !state.combo) {
        MEASUREITEMSTRUCT measure {};
        measure.CtlType = ODT_LISTBOX;
        measure.CtlID = static_cast<UINT>(GetDlgCtrlID(list));
        // The font's height goes in as the default, so a parent that leaves the structure alone
        // gets ordinary rows. An answer of 0 is raised to 1 below.
        measure.itemHeight = static_cast<UINT>(height);
        SendMessageW(parent, WM_MEASUREITEM, measure.CtlID, reinterpret_cast<LPARAM>(&measure));
        height = std::max<int>(1, static_cast<int>(measure.itemHeight));
    }
    return height;
}

// Decides which of the two selection records counts: the items' own flags when true,
// state.selected when false.
bool multipleSelection(HWND list)
{
    return (listStyle(list) & LBS_MULTIPLESEL) != 0;
}

// With texts, lParam points to a string that is copied into the item; otherwise lParam is itself
// the value kept. A negative `at` means the end, one past the end is refused, and `sorted` ignores
// `at`.
LRESULT insertItem(HWND list, ListBoxState& state, int at, LPARAM lParam, bool sorted)
{
    ListItem item;
    if (listHasStrings(list)) {
        const auto* text = reinterpret_cast<LPCWSTR>(lParam);
        item.text = text ? text : u"";
    } else {
        item.data = static_cast<ULONG_PTR>(lParam);
    }
    if (sorted && listHasStrings(list)) {
        // Equal texts are passed over (<= 0), so a new item lands after those it equals: "b" put
        // into "a", "B", "c" gets index 2. A sorted list without texts has nothing to compare and
        // takes the branch below, which appends.
        at = 0;
        while (at < state.count() && compareNoCase(state.items[at].text, item.text) <= 0)
            ++at;
    } else if (at < 0 || at > state.count()) {
        if (at > state.count())
            return LB_ERR;
        at = state.count();
    }
    state.items.insert(state.items.begin() + at, std::move(item));
    // The selection follows its item: with 2 selected, an insert at 1 makes it 3. No selection
    // (-1) stays so, as `at` is 0 or more here.
    if (state.selected >= at)
        ++state.selected;
    redrawList(list);
    return at;
}

// Returns the number of items left, or LB_ERR for a bad index.
LRESULT deleteItem(HWND list, ListBoxState& state, int index)
{
    if (!state.valid(index))
        return LB_ERR;
    state.items.erase(state.items.begin() + index);
    // Deleting the selected item leaves nothing selected; deleting one before it moves the index
    // down, as from 3 to 2 when item 1 goes.
    if (state.selected == index)
        state.selected = -1;
    else if (state.selected > index)
        --state.selected;
    // The inner max keeps the upper bound at 0 for a list just emptied; std::clamp with bounds of
    // 0 and -1 would be undefined.
    state.caret = std::clamp(state.caret, 0, std::max(0, state.count() - 1));
    state.top = std::clamp(state.top, 0, std::max(0, state.count() - 1));
    redrawList(list);
    return state.count();
}

// The first item from `after` + 1 (wrapping) whose text starts with, or is, `text`.
LRESULT findItem(HWND list, const ListBoxState& state, int after, LPCWSTR text, bool exact)
{
    if (!text || state.items.empty())
        return LB_ERR;
    // A list without texts compares the item data with the value given.
    const std::u16string_view wanted = listHasStrings(list) ? std::u16string_view(text) : std::u16string_view();
    for (int n = 1; n <= state.count(); ++n) {
        // The search starts after `after` and tests that item last, at n == count. With 5 items
        // and after = 4, n = 1 gives index 0; any negative `after` also starts at 0.
        const int i = ((after < 0 ? -1 : after) + n) % state.count();
        if (!listHasStrings(list)) {
            if (state.items[i].data == reinterpret_cast<ULONG_PTR>(text))
                return i;
            continue;
        }
        const std::u16string_view candidate(state.items[i].text);
        if (exact ? equalNoCase(candidate, wanted)
                  : (candidate.size() >= wanted.size() && equalNoCase(candidate.substr(0, wanted.size()), wanted)))
            return i;
    }
    return LB_ERR;
}

// Scrolls the item into view and moves the caret to it. An index out of range, -1 included, clears
// the selection and leaves the caret where it was.
LRESULT setCurrent(HWND list, ListBoxState& state, int index)
{
    if (multipleSelection(list))
        return LB_ERR;
    state.selected = state.valid(index) ? index : -1;
    if (state.selected >= 0) {
        state.caret = index;
        listShow(list, state, index);
    }
    redrawList(list);
    return state.selected >= 0 || index == -1 ? state.selected : LB_ERR;
}

// Works on the items' own flags, so a single-selection list answers LB_ERR. Index -1 means every
// item.
LRESULT setSelected(HWND list, ListBoxState& state, bool on, int index)
{
    if (!multipleSelection(list) || (index != -1 && !state.valid(index)))
        return LB_ERR;
    for (int i = 0; i < state.count(); ++i) {
        if (index == -1 || i == index)
            state.items[i].selected = on;
    }
    redrawList(list);
    return LB_OKAY;
}

// Writes the selected indexes in ascending order and stops at `room`, the number of ints `out` can
// hold; the result is how many were written.
LRESULT selectedItems(const ListBoxState& state, int room, int* out)
{
    int n = 0;
    for (int i = 0; i < state.count() && n < room; ++i) {
        if (state.items[i].selected)
            out[n++] = i;
    }
    return n;
}

// A null buffer asks for the size alone, which is how LB_GETTEXTLEN uses it. A list without texts
// gives the item's value and its size in bytes instead.
LRESULT itemText(HWND list, const ListBoxState& state, int index, LPARAM buffer)
{
    if (!state.valid(index))
        return LB_ERR;
    if (!listHasStrings(list)) {
        if (buffer)
            *reinterpret_cast<ULONG_PTR*>(buffer) = state.items[index].data;
        return sizeof(ULONG_PTR);
    }
    const std::u16string& text = state.items[index].text;
    if (buffer) {
        // No size comes with the message, so the caller's buffer must hold the text and its
        // terminator: 6 units for a text of 5. The result does not count the terminator.
        auto* out = reinterpret_cast<WCHAR*>(buffer);
        std::copy(text.begin(), text.end(), out);
        out[text.size()] = 0;
    }
    return static_cast<LRESULT>(text.size());
}

LRESULT itemMessage(HWND list, ListBoxState& state, UINT message, WPARAM wParam, LPARAM lParam)
{
    const int index = static_cast<int>(wParam);
    switch (message) {
    case LB_ADDSTRING:
        // The -1 appends when the list has no LBS_SORT style.
        return insertItem(list, state, -1, lParam, (listStyle(list) & LBS_SORT) != 0);
    case LB_INSERTSTRING:
        // An explicit position wins over LBS_SORT.
        return insertItem(list, state, index, lParam, false);
    case LB_DELETESTRING:
        return deleteItem(list, state, index);
    case LB_RESETCONTENT:
        state.items.clear();
        state.selected = -1;
        state.caret = state.top = 0;
        redrawList(list);
        return 0;
    case LB_GETCOUNT:
        return state.count();
    case LB_GETTEXT:
        return itemText(list, state, index, lParam);
    case LB_GETTEXTLEN:
        return itemText(list, state, index, 0);
    case LB_GETITEMDATA:
        return state.valid(index) ? static_cast<LRESULT>(state.items[index].data) : LB_ERR;
    case LB_SETITEMDATA:
        if (!state.valid(index))
            return LB_ERR;
        state.items[index].data = static_cast<ULONG_PTR>(lParam);
        return LB_OKAY;
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT:
        return findItem(list, state, index, reinterpret_cast<LPCWSTR>(lParam), message == LB_FINDSTRINGEXACT);
    case LB_SELECTSTRING: {
        const LRESULT found = findItem(list, state, index, reinterpret_cast<LPCWSTR>(lParam), false);
        // The search is by prefix. On a multiple-selection list setCurrent refuses, so the answer
        // is LB_ERR even when a text was found.
        return found == LB_ERR ? LB_ERR : setCurrent(list, state, static_cast<int>(found));
    }
    case LB_SETCURSEL:
        return setCurrent(list, state, index);
    case LB_GETCURSEL:
        return multipleSelection(list) ? state.caret : state.selected;
    case LB_SETSEL:
        // This message has its parameters the other way round: the on/off flag in wParam and the
        // item in lParam, so `index` is not used.
        return setSelected(list, state, wParam != 0, static_cast<int>(lParam));
    case LB_GETSEL:
        if (!state.valid(index))
            return LB_ERR;
        return multipleSelection(list) ? state.items[index].selected : state.selected == index;
    case LB_GETSELCOUNT:
        return multipleSelection(list) ? std::count_if(state.items.begin(), state.items.end(),
                                                       [](const ListItem& item) { return item.selected; })
                                       : LB_ERR;
    case LB_GETSELITEMS:
        // For this message wParam is the room in the caller's array, not an item.
        return multipleSelection(list) ? selectedItems(state, index, reinterpret_cast<int*>(lParam)) : LB_ERR;
    default:
        return DefWindowProcW(list, message, wParam, lParam);
    }
}

LRESULT viewMessage(HWND list, ListBoxState& state, UINT message, WPARAM wParam, LPARAM lParam)
{
    const int index = static_cast<int>(wParam);
    switch (message) {
    case LB_GETTOPINDEX:
        return state.top;
    case LB_SETTOPINDEX:
        // Index 0 is accepted on an empty list, where it is also the value top already has.
        if (!state.valid(index) && !(index == 0 && state.items.empty()))
            return LB_ERR;
        state.top = index;
        redrawList(list);
        return LB_OKAY;
    case LB_SETCARETINDEX:
        if (!state.valid(index))
            return LB_ERR;
        state.caret = index;
        listShow(list, state, index);
        redrawList(list);
        return LB_OKAY;
    case LB_GETCARETINDEX:
        return state.caret;
    case LB_GETITEMHEIGHT:
        return state.itemHeight;
    case LB_SETITEMHEIGHT:
        // The height comes in the low word and must be 1 to 255. It applies to all rows, since the
        // state holds a single height.
        if (LOWORD(lParam) == 0 || LOWORD(lParam) > 255)
            return LB_ERR;
        state.itemHeight = LOWORD(lParam);
        redrawList(list);
        return LB_OKAY;
    case LB_GETITEMRECT:
        if (!state.valid(index) || !lParam)
            return LB_ERR;
        *reinterpret_cast<RECT*>(lParam) = listItemRect(list, state, index);
        return LB_OKAY;
    case LB_ITEMFROMPOINT: {
        // The coordinates are read as signed words, so a point above or left of the client area
        // stays negative.
        const int at = listItemAt(list, state, POINT {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        // The high word says the point lies outside the items.
        return at < 0 ? MAKELONG(std::max(0, state.count() - 1), 1) : MAKELONG(at, 0);
    }
    default:
        return itemMessage(list, state, message, wParam, lParam);
    }
}

}  // namespace

// Read from the window at each call rather than kept in the state, so a changed style counts from
// the next message on.
DWORD listStyle(HWND list)
{
    return static_cast<DWORD>(GetWindowLongW(list, GWL_STYLE));
}

bool listHasStrings(HWND list)
{
    const DWORD style = listStyle(list);
    return !(style & LBS_OWNERDRAWFIXED) || (style & LBS_HASSTRINGS);
}

LRESULT listBoxProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto state = extensionOf<ListBoxState>(list);
    if (!state)
        return DefWindowProcW(list, message, wParam, lParam);
    switch (message) {
    case WM_CREATE:
        state->itemHeight = measureItems(list, *state);  // a combo box sets its list's height itself
        return 0;
    case WM_PAINT:
        paintControl(list, paintListBox);
        return 0;
    case WM_ERASEBKGND:
        // Says the background is done: paintListBox fills the whole client area itself, and
        // erasing first would flicker.
        return 1;
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        // Set before the redraw and the notification, since drawing the focus rectangle depends on
        // it.
        state->focused = message == WM_SETFOCUS;
        redrawList(list);
        listNotify(list, *state, state->focused ? LBN_SETFOCUS : LBN_KILLFOCUS);
        return 0;
    case WM_SETFONT: {
        // The font message is handled before the measuring, which reads the control's font.
        // Owner-drawn rows keep the height they have; other rows are measured anew, which replaces
        // a height given by LB_SETITEMHEIGHT.
        const LRESULT done = DefWindowProcW(list, message, wParam, lParam);
        if (!(listStyle(list) & LBS_OWNERDRAWFIXED))
            state->itemHeight = measureItems(list, *state);
        redrawList(list);
        return done;
    }
    case WM_ENABLE:
        redrawList(list);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_CAPTURECHANGED:
    case WM_KEYDOWN:
    case WM_CHAR:
    case WM_VSCROLL:
        return listInput(list, *state, message, wParam, lParam);
    default:
        return viewMessage(list, *state, message, wParam, lParam);
    }
}

}  // namespace platform::ui
