// The menu bar of a top-level window: items laid out along the bar in the non-client area, each
// opening its submenu under it (or, without one, posting its command).
#include <algorithm>
#include <string>
#include <vector>

#include "platform/ui/gdi/GdiApi.h"
#include "platform/ui/internal/MenuTracking.h"
#include "platform/ui/internal/UiState.h"
#include "platform/ui/menu/MenuApi.h"
#include "platform/ui/window/MessageApi.h"
#include "platform/ui/window/PaintApi.h"

namespace {

using namespace platform::ui;

// The bar item the calling thread's menu run has open, drawn highlighted.
thread_local HWND openBarWindow = nullptr;
// Holds -1 while no item is open. runBar sets it together with openBarWindow and clears both when
// it ends; paintMenuBar reads the pair.
thread_local int openBarItem = -1;

// Built afresh by barItems for each paint, tap and opening rather than kept, so a change of the
// menu's texts or states shows at the next use.
struct BarItem {
    std::u16string text;
    UINT state = 0;
    RECT rect {};  // window coordinates
};

// The rectangle is copied out under the lock. An unknown window gives an empty one, and itemAt
// then finds no item in it.
RECT barRectOf(HWND window)
{
    UiLock lock;
    Window* w = findWindow(window);
    return w ? w->menuBar : RECT {};
}

// Painting, hit testing and the placing of submenus all take their rectangles from here, so they
// agree as long as they pass the same bar. An invalid menu has a count of -1 and gives no items.
std::vector<BarItem> barItems(HMENU menu, const RECT& bar)
{
    std::vector<BarItem> items;
    HDC dc = GetDC(nullptr);
    // The font has to be the one paintMenuBar draws with, or the measured widths would not fit the
    // drawn text.
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    // A bar 21 high gives a pad of 7, so a text 40 wide makes an item 54 wide, and the next item
    // starts where it ends.
    const int pad = (bar.bottom - bar.top) / 3;
    int x = bar.left;
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        BarItem item;
        WCHAR text[256] {};
        GetMenuStringW(menu, static_cast<UINT>(i), text, 256, MF_BYPOSITION);
        item.text = text;
        item.state = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
        RECT measure {0, 0, 0, 0};
        DrawTextW(dc, text, -1, &measure, DT_CALCRECT | DT_SINGLELINE);
        // Items are cut off at the bar's right edge. One that would start beyond it gets zero
        // width, so no tap can hit it.
        item.rect = RECT {x, bar.top, std::min<LONG>(bar.right, x + measure.right + 2 * pad), bar.bottom};
        x = item.rect.right;
        items.push_back(item);
    }
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return items;
}

// Window coordinates count from the window's outer top left corner, not the client area's. For a
// window at (100, 50), an item at (10, 20) is at (110, 70) on the screen.
RECT toScreen(HWND window, RECT r)
{
    RECT whole {};
    GetWindowRect(window, &whole);
    OffsetRect(&r, whole.left, whole.top);
    return r;
}

int itemAt(HWND window, HMENU menu, POINT screen)
{
    const std::vector<BarItem> items = barItems(menu, barRectOf(window));
    for (size_t i = 0; i < items.size(); ++i) {
        const RECT r = toScreen(window, items[i].rect);
        if (PtInRect(&r, screen))
            return static_cast<int>(i);
    }
    return -1;
}

bool enabled(UINT state)
{
    return !(state & (MF_GRAYED | MF_DISABLED | MF_SEPARATOR));
}

// The bar lies in the frame, hence RDW_FRAME. RDW_UPDATENOW has it painted before runBar goes on
// to open the submenu.
void redrawBar(HWND window)
{
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_NOCHILDREN | RDW_UPDATENOW);
}

// The next enabled item with a submenu from `index` in `direction`, wrapping around; `index` when
// there is none. Commands on the bar itself are taken by a tap or their mnemonic only.
int nextItem(HMENU menu, int index, int direction)
{
    const int count = GetMenuItemCount(menu);
    for (int tried = 1; tried < count; ++tried) {
        // The second "+ count" keeps the result from being negative: from item 0 of 4 with
        // direction -1, (-1 % 4 + 4) % 4 is 3. Since `tried` stays below `count`, `index` itself
        // is not tried.
        const int i = ((index + direction * tried) % count + count) % count;
        if (enabled(GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION)) && GetSubMenu(menu, i))
            return i;
    }
    return index;
}

// Opens the bar's items one after another, from `index`, until a command is chosen or the user
// leaves the bar.
void runBar(HWND window, HMENU menu, int index)
{
    // Sent once for the whole run, before the first state is read, so the window can bring its
    // items up to date.
    SendMessageW(window, WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
    openBarWindow = window;
    while (index >= 0) {
        const UINT state = GetMenuState(menu, static_cast<UINT>(index), MF_BYPOSITION);
        if (!enabled(state))
            break;
        openBarItem = index;
        redrawBar(window);
        HMENU submenu = GetSubMenu(menu, index);
        const UINT item = submenu ? static_cast<UINT>(index) : GetMenuItemID(menu, index);
        // The low word names a submenu by its position and a command by its id. Only the low byte
        // of the state is passed on, as GetMenuState puts a submenu's item count above it.
        SendMessageW(window, WM_MENUSELECT, MAKEWPARAM(item, (state & 0xFF) | MF_HILITE | (submenu ? MF_POPUP : 0)),
                     reinterpret_cast<LPARAM>(menu));
        if (!submenu) {
            PostMessageW(window, WM_COMMAND, item, 0);
            break;
        }
        const std::vector<BarItem> items = barItems(menu, barRectOf(window));
        const RECT r = toScreen(window, items[static_cast<size_t>(index)].rect);
        // A new one for each submenu, so that a step or a tap from the one before does not steer
        // this pass.
        MenuTracking tracking;
        tracking.fromBar = true;
        // This does not return until the submenu is closed; 0 means that no command was chosen.
        const UINT chosen = trackMenu(submenu, TPM_LEFTALIGN | TPM_TOPALIGN, r.left, r.bottom, window, tracking, index);
        if (chosen) {
            // Posted rather than sent, so the command is handled from a message loop later, after
            // the highlight has been cleared below.
            PostMessageW(window, WM_COMMAND, chosen, 0);
            break;
        }
        if (tracking.barStep) {
            index = nextItem(menu, index, tracking.barStep);
            continue;
        }
        // A tap on another item of the bar opens that one.
        const int tapped = tracking.tappedOutside ? itemAt(window, menu, tracking.tapAt) : -1;
        // With item 1 open, a tap on item 2 gives 2 and opens it. A tap on item 1 itself, a tap
        // off the bar or a plain dismissal gives -1 and ends the loop.
        index = tapped != index ? tapped : -1;
    }
    // Cleared before the redraw, since paintMenuBar would otherwise draw the item highlighted once
    // more.
    openBarWindow = nullptr;
    openBarItem = -1;
    redrawBar(window);
    sendMenuClosed(window);
}

}  // namespace

namespace platform::ui {

void paintMenuBar(HWND window, HDC dc, const RECT& bar)
{
    HMENU menu = GetMenu(window);
    if (!menu)
        return;
    FillRect(dc, &bar, GetSysColorBrush(COLOR_MENU));
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    const std::vector<BarItem> items = barItems(menu, bar);
    for (size_t i = 0; i < items.size(); ++i) {
        const BarItem& item = items[i];
        // The window is compared too, because all windows of a thread share the one pair of
        // variables.
        const bool open = openBarWindow == window && openBarItem == static_cast<int>(i);
        if (open)
            FillRect(dc, &item.rect, GetSysColorBrush(COLOR_HIGHLIGHT));
        SetTextColor(dc, GetSysColor(!enabled(item.state) ? COLOR_GRAYTEXT
                                     : open               ? COLOR_HIGHLIGHTTEXT
                                                          : COLOR_MENUTEXT));
        RECT text = item.rect;
        DrawTextW(dc, item.text.c_str(), static_cast<int>(item.text.size()), &text,
                  DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    SelectObject(dc, old);
}

// Does nothing when the window has no menu or the point misses its items; otherwise it returns
// only when the run is over.
void trackMenuBarAt(HWND window, POINT screen)
{
    HMENU menu = GetMenu(window);
    const int index = menu ? itemAt(window, menu, screen) : -1;
    if (index >= 0)
        runBar(window, menu, index);
}

void trackMenuBarKey(HWND window, char16_t key)
{
    HMENU menu = GetMenu(window);
    if (!menu)
        return;
    // menuMnemonic gives ASCII letters in upper case, so the key is brought to the same form: 'f'
    // is looked for as 'F'.
    const char16_t wanted = key >= u'a' && key <= u'z' ? static_cast<char16_t>(key - u'a' + u'A') : key;
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        WCHAR text[256] {};
        GetMenuStringW(menu, static_cast<UINT>(i), text, 256, MF_BYPOSITION);
        if (menuMnemonic(text) == wanted) {
            runBar(window, menu, i);
            return;
        }
    }
}

}  // namespace platform::ui

using namespace platform::ui;

// A null menu takes the bar away. The menu that was set before is not destroyed here and stays
// valid for its holder.
BOOL SetMenu(HWND window, HMENU menu)
{
    {
        UiLock lock;
        Window* w = findWindow(window);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        if (w->style & WS_CHILD) {
            SetLastError(ERROR_CHILD_WINDOW_NOMENU);
            return FALSE;
        }
    }
    if (menu && !IsMenu(menu)) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    {
        // The lock was let go for the IsMenu check, so the window is looked up again instead of
        // using the earlier pointer.
        UiLock lock;
        if (Window* w = findWindow(window))
            w->menu = menu;
    }
    // The client area changes: the frame is laid out and drawn anew.
    SetWindowPos(window, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    return TRUE;
}

HMENU GetMenu(HWND window)
{
    UiLock lock;
    Window* w = findWindow(window);
    return w && !(w->style & WS_CHILD) ? w->menu : nullptr;
}

BOOL DrawMenuBar(HWND window)
{
    if (!GetMenu(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // Without RDW_UPDATENOW the bar is only marked for painting, so several changes in a row can
    // be painted together.
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_NOCHILDREN);
    return TRUE;
}
