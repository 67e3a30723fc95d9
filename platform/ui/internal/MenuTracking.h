// Menus on the screen as the window layer runs them: popup menus (TrackPopupMenu, the submenus
// of a menu bar) and the menu bar in a top-level window's non-client area.
#pragma once

#include <string_view>

#include "platform/ui/UiTypes.h"

namespace platform::ui {

// How a popup menu runs and how it ended.
struct MenuTracking {
    bool notify = true;    // WM_INITMENUPOPUP and WM_MENUSELECT go to the owner
    bool fromBar = false;  // Left and Right on the first level move along the menu bar
    int barStep = 0;       // out: -1 or +1 when the menu ended to move along the bar
    bool tappedOutside = false;
    POINT tapAt {};  // out: the screen point of a tap that dismissed the menu
};

// Shows `menu` at (x, y) for `owner` and runs until an item is chosen (its id) or the menu is
// dismissed (0). `index` is the menu's position in the menu that opened it, for WM_INITMENUPOPUP.
UINT trackMenu(HMENU menu, UINT flags, int x, int y, HWND owner, MenuTracking& tracking, int index);
// After WM_INITMENUPOPUP and WM_MENUSELECT of a whole run: WM_MENUSELECT with 0xFFFF, no menu.
void sendMenuClosed(HWND owner);
// The item's mnemonic: the character after a single '&', in upper case; 0 when there is none.
char16_t menuMnemonic(std::u16string_view text);

// The menu bar of a window (window coordinates of `bar`), drawn into the window's DC.
void paintMenuBar(HWND window, HDC windowDc, const RECT& bar);
// Runs the menu bar from a tap on it, or from a mnemonic key (SC_KEYMENU).
void trackMenuBarAt(HWND window, POINT screen);
void trackMenuBarKey(HWND window, char16_t key);

}  // namespace platform::ui
