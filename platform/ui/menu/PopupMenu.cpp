// Popup menus on the screen: a window of the menu's items over everything else, run in a loop of
// its own until an item is chosen or the menu is dismissed. Owner-drawn items are measured and
// drawn by the owner window (WM_MEASUREITEM and WM_DRAWITEM with ODT_MENU).
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/gdi/GdiApi.h"
#include "platform/ui/internal/MenuTracking.h"
#include "platform/ui/menu/MenuApi.h"
#include "platform/ui/window/InputApi.h"
#include "platform/ui/window/MessageApi.h"
#include "platform/ui/window/PaintApi.h"
#include "platform/ui/window/WindowApi.h"

namespace {

constexpr const char16_t* kPopupClass = u"KxPopupMenu";

// The innermost menu open on this thread. trackPopup puts the outer one back as each level closes.
thread_local HMENU shownMenu = nullptr;

// A copy of one menu item, taken when the popup opens; later changes to the menu do not reach a
// popup that is already shown.
struct Entry {
    UINT flags = 0;
    UINT id = 0;
    HMENU submenu = nullptr;
    std::u16string text;
    ULONG_PTR data = 0;
    RECT rect {};
    bool unseen = false;  // owner-drawn and measured 0 x 0: neither taps nor keys reach it
};

// The state of one open level. It lives on the stack of trackPopup, and the popup window reaches
// it through its user data. `tracking` is shared by all levels of a run.
struct Popup {
    HMENU menu = nullptr;
    HWND owner = nullptr;
    std::vector<Entry> entries;
    int selected = -1;
    bool done = false;
    UINT chosen = 0;
    bool first = true;  // the first level of a run, not a submenu
    platform::ui::MenuTracking* tracking = nullptr;
};

// Null before trackPopup has stored the pointer and again once it has cleared it, so messages
// during creation and destruction must expect that.
Popup* popupOf(HWND window)
{
    return reinterpret_cast<Popup*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

bool selectable(const Entry& e)
{
    return !(e.flags & (MF_SEPARATOR | MF_GRAYED | MF_DISABLED));
}

void paintEntry(HDC dc, const Popup& popup, size_t index)
{
    const Entry& e = popup.entries[index];
    const bool selected = static_cast<int>(index) == popup.selected;
    if (e.flags & MF_OWNERDRAW) {
        // The item's window field carries the menu handle, as owner-drawn menus expect, and `data`
        // hands back the value given when the item was added.
        DRAWITEMSTRUCT item {ODT_MENU, 0,      e.id,  ODA_DRAWENTIRE, 0, reinterpret_cast<HWND>(popup.menu),
                             dc,       e.rect, e.data};
        item.itemState = (selected ? ODS_SELECTED : 0) | ((e.flags & MF_GRAYED) ? ODS_GRAYED : 0) |
                         ((e.flags & MF_CHECKED) ? ODS_CHECKED : 0);
        SendMessageW(popup.owner, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&item));
        return;
    }
    FillRect(dc, &e.rect, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_MENU));
    if (e.flags & MF_SEPARATOR) {
        // For a row from 0 to 12 the line starts at 5 and ends at 7, in the middle of the row.
        RECT line {e.rect.left + 2, (e.rect.top + e.rect.bottom) / 2 - 1, e.rect.right - 2, 0};
        line.bottom = line.top + 2;
        DrawEdge(dc, &line, EDGE_ETCHED, BF_TOP);
        return;
    }
    SetBkMode(dc, TRANSPARENT);
    // Grey comes before the highlight colour, since the pointer can select a disabled entry too.
    SetTextColor(dc, GetSysColor((e.flags & MF_GRAYED) ? COLOR_GRAYTEXT
                                 : selected            ? COLOR_HIGHLIGHTTEXT
                                                       : COLOR_MENUTEXT));
    const int height = e.rect.bottom - e.rect.top;
    // A column as wide as the row is high stays free on each side, the left for the check mark and
    // the right for the submenu arrow. layOut adds two row heights to the text width for them.
    RECT text {e.rect.left + height, e.rect.top, e.rect.right - height, e.rect.bottom};
    if (e.flags & MF_CHECKED) {
        RECT mark {e.rect.left, e.rect.top, e.rect.left + height, e.rect.bottom};
        DrawTextW(dc, u"\u2713", 1, &mark, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    DrawTextW(dc, e.text.c_str(), static_cast<int>(e.text.size()), &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    if (e.submenu) {
        RECT arrow {e.rect.right - height, e.rect.top, e.rect.right, e.rect.bottom};
        DrawTextW(dc, u"\u25B8", 1, &arrow, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
}

LRESULT popupProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        if (Popup* popup = popupOf(window)) {
            for (size_t i = 0; i < popup->entries.size(); ++i)
                paintEntry(dc, *popup, i);
        }
        EndPaint(window, &ps);
        return 0;
    }
    if (message == WM_ERASEBKGND) {
        RECT client {};
        GetClientRect(window, &client);
        FillRect(reinterpret_cast<HDC>(wParam), &client, GetSysColorBrush(COLOR_MENU));
        return 1;
    }
    // Keeps a tap on the menu from activating its window, so the owner stays the active one.
    if (message == WM_MOUSEACTIVATE)
        return MA_NOACTIVATE;
    return DefWindowProcW(window, message, wParam, lParam);
}

bool registerPopupClass()
{
    // Registered once per process, at the first popup; the result is kept, so a failure is not
    // tried again.
    static const bool registered = [] {
        WNDCLASSW wc {};
        wc.lpfnWndProc = popupProc;
        wc.lpszClassName = kPopupClass;
        return RegisterClassW(&wc) != 0;
    }();
    return registered;
}

// The entries with their rectangles in client coordinates; the size of the whole.
SIZE layOut(Popup& popup)
{
    HDC dc = GetDC(nullptr);
    TEXTMETRICW tm {};
    GetTextMetricsW(dc, &tm);
    // One and a half times the font height: a font 16 high gives rows of 24, separators of 12, and
    // 48 added to each text's width.
    const int rowHeight = tm.tmHeight + tm.tmHeight / 2;
    int width = 0;
    int y = 0;
    for (Entry& e : popup.entries) {
        int w = 0;
        int h = rowHeight;
        if (e.flags & MF_OWNERDRAW) {
            MEASUREITEMSTRUCT measure {ODT_MENU, 0, e.id, 0, 0, e.data};
            SendMessageW(popup.owner, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&measure));
            w = static_cast<int>(measure.itemWidth);
            h = static_cast<int>(measure.itemHeight);
            // An owner may hide an item by measuring it 0 x 0. It takes no room, and step passes
            // over it.
            e.unseen = w == 0 && h == 0;
        } else if (e.flags & MF_SEPARATOR) {
            h = rowHeight / 2;
        } else {
            SIZE text {};
            GetTextExtentPoint32W(dc, e.text.c_str(), static_cast<int>(e.text.size()), &text);
            w = text.cx + 2 * rowHeight;
        }
        e.rect = RECT {0, y, 0, y + h};
        width = std::max(width, w);
        y += h;
    }
    ReleaseDC(nullptr, dc);
    // The widest entry sets the width of all, and it is known only after the first pass.
    for (Entry& e : popup.entries)
        e.rect.right = width;
    return SIZE {width, y};
}

void readEntries(Popup& popup)
{
    const int count = GetMenuItemCount(popup.menu);
    for (int i = 0; i < count; ++i) {
        Entry e;
        e.flags = GetMenuState(popup.menu, static_cast<UINT>(i), MF_BYPOSITION) & 0xFFFF;
        e.submenu = GetSubMenu(popup.menu, i);
        if (e.submenu)
            e.flags = (e.flags & 0xFF) | MF_POPUP;
        e.id = GetMenuItemID(popup.menu, i);
        e.data = platform::ui::menuItemData(popup.menu, i);
        WCHAR text[256] {};
        GetMenuStringW(popup.menu, static_cast<UINT>(i), text, 256, MF_BYPOSITION);
        e.text = text;
        popup.entries.push_back(e);
    }
}

// `size` is that of the whole window with its border. The flags say which edge or middle of the
// menu lies at (x, y); with none of them it is the top left corner.
POINT placeAt(int x, int y, SIZE size, UINT flags)
{
    if (flags & 0x0008)  // TPM_RIGHTALIGN
        x -= size.cx;
    else if (flags & 0x0004)  // TPM_CENTERALIGN
        x -= size.cx / 2;
    if (flags & 0x0020)  // TPM_BOTTOMALIGN
        y -= size.cy;
    else if (flags & 0x0010)  // TPM_VCENTERALIGN
        y -= size.cy / 2;
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
    // Moves the menu back onto the screen: 200 wide at x = 400 on a screen 480 wide, it goes to
    // 280. One larger than the screen starts at 0, so its beginning stays visible.
    x = std::max(0, std::min(x, screenWidth - size.cx));
    y = std::max(0, std::min(y, screenHeight - size.cy));
    return POINT {x, y};
}

// Returns -1 outside the entries. Disabled entries and separators are returned as well; choose is
// what turns them down.
int entryAt(const Popup& popup, HWND window, POINT screen)
{
    POINT p = screen;
    ScreenToClient(window, &p);
    for (size_t i = 0; i < popup.entries.size(); ++i) {
        if (PtInRect(&popup.entries[i].rect, p))
            return static_cast<int>(i);
    }
    return -1;
}

// Declared ahead because it and choose call each other: each open submenu is one more nested call
// with a loop of its own.
UINT trackPopup(HMENU menu, UINT flags, int x, int y, HWND owner, platform::ui::MenuTracking& tracking, int index,
                bool first);

void select(Popup& popup, HWND window, int index)
{
    // Pointer moves within one entry end here, without a repaint or another message to the owner.
    if (popup.selected == index)
        return;
    popup.selected = index;
    InvalidateRect(window, nullptr, TRUE);
    // An index of -1 clears the highlight without a word to the owner.
    if (index < 0 || !popup.tracking->notify)
        return;
    // The owner hears of each item the selection reaches: a command by its id, a submenu by its
    // position, with the item's state.
    const Entry& e = popup.entries[static_cast<size_t>(index)];
    const UINT state =
            (e.flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_POPUP | MF_OWNERDRAW | MF_SEPARATOR)) | MF_HILITE;
    const UINT item = e.submenu ? static_cast<UINT>(index) : e.id;
    SendMessageW(popup.owner, WM_MENUSELECT, MAKEWPARAM(item, state), reinterpret_cast<LPARAM>(popup.menu));
}

// An entry taken: a command ends the menu, a submenu opens beside it.
void choose(Popup& popup, HWND window, int index)
{
    // Taps and keys both come through here, so this is the one place that refuses disabled entries
    // and separators, and the -1 of a tap that hit nothing.
    if (index < 0 || !selectable(popup.entries[static_cast<size_t>(index)]))
        return;
    const Entry& e = popup.entries[static_cast<size_t>(index)];
    if (!e.submenu) {
        popup.done = true;
        popup.chosen = e.id;
        return;
    }
    RECT r = e.rect;
    // The submenu is placed in screen coordinates, with its top left corner at the entry's top
    // right.
    MapWindowPoints(window, nullptr, reinterpret_cast<LPPOINT>(&r), 2);
    const UINT chosen = trackPopup(e.submenu, 0, r.right, r.top, popup.owner, *popup.tracking, index, false);
    // A command chosen in a submenu closes this level too, and so on up to the first. With 0 the
    // submenu was only dismissed, and this level stays open.
    if (chosen) {
        popup.done = true;
        popup.chosen = chosen;
    }
}

void step(Popup& popup, HWND window, int direction)
{
    const int count = static_cast<int>(popup.entries.size());
    int index = popup.selected;
    for (int tried = 0; tried < count; ++tried) {
        // With nothing selected, down starts at the first entry and up at the last. Otherwise it
        // wraps: of 4 entries, up from 0 gives (0 - 1 + 4) % 4 = 3. After `count` tries without a
        // match the selection stays.
        index = index < 0 ? (direction > 0 ? 0 : count - 1) : (index + direction + count) % count;
        const Entry& e = popup.entries[static_cast<size_t>(index)];
        if (selectable(e) && !e.unseen) {
            select(popup, window, index);
            return;
        }
    }
}

// A letter or digit key, alone or with Alt, takes the first item it is the mnemonic of.
bool chooseByMnemonic(Popup& popup, HWND window, WPARAM key)
{
    if (!((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9')))
        return false;
    for (size_t i = 0; i < popup.entries.size(); ++i) {
        const Entry& e = popup.entries[i];
        // Key codes of letters equal their upper case characters, the form menuMnemonic returns.
        // Owner-drawn items have no text to search.
        if (selectable(e) && !(e.flags & MF_OWNERDRAW) && platform::ui::menuMnemonic(e.text) == key) {
            select(popup, window, static_cast<int>(i));
            choose(popup, window, static_cast<int>(i));
            return true;
        }
    }
    return false;
}

void handleKey(Popup& popup, HWND window, WPARAM key)
{
    // Only the first level under a bar passes left and right on to the bar; in a submenu, left
    // closes just that level.
    const bool alongBar = popup.first && popup.tracking->fromBar;
    const bool onSubmenu = popup.selected >= 0 && popup.entries[static_cast<size_t>(popup.selected)].submenu;
    if (key == VK_DOWN || key == VK_UP) {
        // The branches are tried in order: right on an entry with a submenu opens it, and only
        // otherwise moves along the bar.
        step(popup, window, key == VK_DOWN ? 1 : -1);
    } else if (key == VK_RETURN || (key == VK_RIGHT && onSubmenu)) {
        choose(popup, window, popup.selected);
    } else if ((key == VK_RIGHT || key == VK_LEFT) && alongBar) {
        // The step is left for runBar, which opens the neighbouring item once this popup has
        // returned without a command.
        popup.tracking->barStep = key == VK_RIGHT ? 1 : -1;
        popup.done = true;
    } else if (key == VK_ESCAPE || key == VK_LEFT) {
        popup.done = true;
    } else {
        chooseByMnemonic(popup, window, key);
    }
}

// The menu's own handling of input; false for messages that go on as usual.
bool handleInput(Popup& popup, HWND window, const MSG& msg)
{
    switch (msg.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        handleKey(popup, window, msg.wParam);
        return true;
    case WM_KEYUP:
    case WM_SYSKEYUP:
    case WM_CHAR:
    case WM_SYSCHAR:
        // Swallowed so that the rest of a key stroke does not reach the window behind the menu.
        return true;
    case WM_LBUTTONDOWN:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP: {
        // The position comes from the message's screen point, so it does not matter which window
        // of the thread the message was meant for.
        const int index = entryAt(popup, window, msg.pt);
        if (msg.message == WM_LBUTTONDOWN && index < 0) {
            popup.done = true;  // a tap beside the menu dismisses it
            popup.tracking->tappedOutside = true;
            popup.tracking->tapAt = msg.pt;
            return true;
        }
        // Pressing and moving only select; the entry is taken on release. A release beside the
        // menu therefore clears the selection but does not dismiss it.
        select(popup, window, index);
        if (msg.message == WM_LBUTTONUP)
            choose(popup, window, index);
        return true;
    }
    default:
        return false;
    }
}

UINT trackPopup(HMENU menu, UINT flags, int x, int y, HWND owner, platform::ui::MenuTracking& tracking, int index,
                bool first)
{
    if (!registerPopupClass() || !IsMenu(menu))
        return 0;
    // The owner may still change the items: their states are read afterwards.
    if (tracking.notify)
        SendMessageW(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), MAKELPARAM(index, FALSE));
    Popup popup;
    popup.menu = menu;
    popup.owner = owner;
    popup.first = first;
    popup.tracking = &tracking;
    // From here on each way out has to put `outer` back, the failed creation included.
    HMENU outer = std::exchange(shownMenu, menu);
    readEntries(popup);
    const SIZE inner = layOut(popup);
    RECT frame {0, 0, inner.cx, inner.cy};
    // The layout is that of the client area; this adds the border, so the entries fit without
    // being cut.
    AdjustWindowRectEx(&frame, WS_POPUP | WS_BORDER, FALSE, WS_EX_TOPMOST);
    const SIZE size {frame.right - frame.left, frame.bottom - frame.top};
    const POINT at = placeAt(x, y, size, flags);
    HWND window = CreateWindowExW(WS_EX_TOPMOST | WS_EX_NOACTIVATE, kPopupClass, u"", WS_POPUP | WS_BORDER, at.x, at.y,
                                  size.cx, size.cy, owner, nullptr, nullptr, nullptr);
    if (!window) {
        shownMenu = outer;
        return 0;
    }
    // Stored before the window is shown, since its painting needs the entries.
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&popup));
    ShowWindow(window, SW_SHOWNA);
    // With the capture, taps beside the menu come to this thread's loop as well and can dismiss
    // it.
    SetCapture(window);
    MSG msg {};
    // The window can also vanish from outside, for instance when its owner is destroyed; the check
    // ends the loop then.
    while (!popup.done && IsWindow(window)) {
        if (!GetMessageW(&msg, nullptr, 0, 0)) {
            // WM_QUIT is posted again, so that the loops outside this one, the outer menu levels
            // included, end as well.
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        if (!handleInput(popup, window, msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    // A handler may have given the capture to another window meanwhile, and that one is left
    // alone.
    if (GetCapture() == window)
        ReleaseCapture();
    // Cleared before the window is destroyed: `popup` is a local variable, and no message may find
    // it once this call returns.
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    DestroyWindow(window);
    shownMenu = outer;
    return popup.chosen;
}

}  // namespace

namespace platform::ui {

UINT trackMenu(HMENU menu, UINT flags, int x, int y, HWND owner, MenuTracking& tracking, int index)
{
    return trackPopup(menu, flags, x, y, owner, tracking, index, true);
}

void sendMenuClosed(HWND owner)
{
    // The high word 0xFFFF with a null menu is the agreed sign that the menu has closed.
    SendMessageW(owner, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
}

// Gives the character after the first single '&', ASCII letters in upper case, or 0 if there is
// none. "&File" gives 'F', and "Cut && &Paste" gives 'P'. The loop stops one short, so an '&' at
// the very end marks nothing.
char16_t menuMnemonic(std::u16string_view text)
{
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != u'&')
            continue;
        if (text[i + 1] != u'&') {
            const char16_t c = text[i + 1];
            return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c;
        }
        ++i;  // "&&" is an ampersand
    }
    return 0;
}

HMENU menuBeingShown()
{
    return shownMenu;
}

}  // namespace platform::ui

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, LPCRECT)
{
    if (!IsMenu(menu)) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    platform::ui::MenuTracking tracking;
    // Without an owner there is no one to notify, and TPM_NONOTIFY silences the messages on
    // purpose. Every level of the run reads this one setting.
    tracking.notify = !(flags & TPM_NONOTIFY) && owner;
    const UINT chosen = trackPopup(menu, flags, x, y, owner, tracking, 0, true);
    if (tracking.notify)
        platform::ui::sendMenuClosed(owner);
    // With TPM_RETURNCMD the result is the command itself, 0 if none was chosen, and nothing is
    // posted. Otherwise the command is posted, and TRUE is returned even when the menu was
    // dismissed.
    if (flags & TPM_RETURNCMD)
        return static_cast<BOOL>(chosen);
    if (chosen && owner && !(flags & TPM_NONOTIFY))
        PostMessageW(owner, WM_COMMAND, chosen, 0);
    return TRUE;
}
