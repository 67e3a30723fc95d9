// Menus as data: items with a command id or a submenu, text, and checked, grayed, separator and
// owner-drawn states; made in code or loaded from a menu template of the resource module. Showing
// a popup menu on the screen belongs to the menu control.
//
// Errors: a handle that names no menu fails with ERROR_INVALID_MENU_HANDLE; an item that is not
// there answers -1 / 0xFFFFFFFF (GetMenuItemID, CheckMenuItem, EnableMenuItem, GetMenuState) or
// FALSE (RemoveMenu, DeleteMenu).
#pragma once

#include <string>
#include <vector>

#include "platform/base/WinError.h"
#include "platform/ui/UiTypes.h"

constexpr DWORD ERROR_INVALID_MENU_HANDLE = 1401;

constexpr UINT MF_STRING = 0x0000;
constexpr UINT MF_ENABLED = 0x0000;
constexpr UINT MF_UNCHECKED = 0x0000;
constexpr UINT MF_BYCOMMAND = 0x0000;
constexpr UINT MF_GRAYED = 0x0001;
constexpr UINT MF_DISABLED = 0x0002;
constexpr UINT MF_CHECKED = 0x0008;
constexpr UINT MF_POPUP = 0x0010;
constexpr UINT MF_MENUBARBREAK = 0x0020;
constexpr UINT MF_MENUBREAK = 0x0040;
constexpr UINT MF_END = 0x0080;
constexpr UINT MF_HILITE = 0x0080;  // WM_MENUSELECT: the item is selected
constexpr UINT MF_OWNERDRAW = 0x0100;
constexpr UINT MF_BYPOSITION = 0x0400;
constexpr UINT MF_SEPARATOR = 0x0800;

HMENU CreateMenu();
HMENU CreatePopupMenu();
// Destroys the menu and its submenus.
BOOL DestroyMenu(HMENU menu);
BOOL IsMenu(HMENU menu);
// With MF_POPUP, `idOrSubmenu` is the submenu's handle (the menu then owns it); with
// MF_OWNERDRAW, `item` is the item's data for WM_MEASUREITEM and WM_DRAWITEM.
BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR idOrSubmenu, LPCWSTR item);
BOOL InsertMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR idOrSubmenu, LPCWSTR item);
BOOL ModifyMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR idOrSubmenu, LPCWSTR item);
// RemoveMenu keeps a submenu alive (the caller owns it again); DeleteMenu destroys it.
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags);
BOOL DeleteMenu(HMENU menu, UINT position, UINT flags);
int GetMenuItemCount(HMENU menu);
UINT GetMenuItemID(HMENU menu, int position);  // 0xFFFFFFFF for a submenu or no item
HMENU GetSubMenu(HMENU menu, int position);
int GetMenuStringW(HMENU menu, UINT item, LPWSTR buffer, int size, UINT flags);
// The previous state of the check (MF_CHECKED or MF_UNCHECKED).
DWORD CheckMenuItem(HMENU menu, UINT item, UINT check);
// The previous state of MF_GRAYED | MF_DISABLED.
BOOL EnableMenuItem(HMENU menu, UINT item, UINT enable);
// The item's flags; for a submenu the number of its items in the high byte.
UINT GetMenuState(HMENU menu, UINT item, UINT flags);

// Shows a popup menu at (x, y) (screen coordinates; TPM_RIGHTALIGN, TPM_CENTERALIGN,
// TPM_BOTTOMALIGN, TPM_VCENTERALIGN place it by another corner) and runs until an item is chosen
// (a tap, or the arrow keys and Enter) or the menu is dismissed (a tap beside it, Escape). The
// chosen command is posted to the owner as WM_COMMAND, or answered with TPM_RETURNCMD (0 when
// nothing was chosen).
constexpr UINT TPM_LEFTALIGN = 0x0000;
constexpr UINT TPM_TOPALIGN = 0x0000;
constexpr UINT TPM_CENTERALIGN = 0x0004;
constexpr UINT TPM_RIGHTALIGN = 0x0008;
constexpr UINT TPM_VCENTERALIGN = 0x0010;
constexpr UINT TPM_BOTTOMALIGN = 0x0020;
constexpr UINT TPM_NONOTIFY = 0x0080;
constexpr UINT TPM_RETURNCMD = 0x0100;
// Runs the popup menu until an item is chosen or it is dismissed. With TPM_RETURNCMD the answer is
// the chosen command, 0 when none; without it the command is posted to the owner as WM_COMMAND
// (unless TPM_NONOTIFY) and the answer is non-zero only when an item was chosen.
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, LPCRECT ignored);

// The menu bar of a top-level window: drawn under the caption (the client area shrinks by
// SM_CYMENU), opened by a tap on an item or by Alt and an item's mnemonic ("&File": Alt+F). While
// it runs, the window gets WM_INITMENU once, WM_INITMENUPOPUP before each of its menus shows,
// WM_MENUSELECT as the selection moves and WM_MENUSELECT (0xFFFF, no menu) at the end; Left and
// Right move along the bar, a letter alone takes the item of that mnemonic in an open menu. A
// chosen item is posted as WM_COMMAND. The window owns its menu bar (DestroyWindow destroys it).
// SetMenu fails with ERROR_CHILD_WINDOW_NOMENU for a child window.
constexpr DWORD ERROR_CHILD_WINDOW_NOMENU = 1436;
BOOL SetMenu(HWND window, HMENU menu);
HMENU GetMenu(HWND window);
BOOL DrawMenuBar(HWND window);

// A menu template: the header words (version 0, offset), then the items, each with its option
// word, its id unless it opens a submenu, and its text; MF_END closes each level. Null with
// ERROR_INVALID_DATA for a damaged template.
HMENU LoadMenuIndirectW(const void* menuTemplate);
// From a resource module (null: the current one).
HMENU LoadMenuW(HINSTANCE module, LPCWSTR name);

namespace platform::ui {

// What templates describe: an item with its flags (MF_POPUP items hold their submenu's items).
struct MenuItemDescription {
    UINT flags = 0;
    UINT id = 0;
    std::u16string text;
    std::vector<MenuItemDescription> items;
    bool operator==(const MenuItemDescription&) const = default;
};

// False when the bytes end before the template does, or submenus nest deeper than 16 levels.
bool parseMenuTemplate(const BYTE* data, size_t size, std::vector<MenuItemDescription>& out);
// Every level needs an item at least: a template has no way to write an empty one.
std::vector<BYTE> writeMenuTemplate(const std::vector<MenuItemDescription>& items);
HMENU menuFromDescription(const std::vector<MenuItemDescription>& items, bool popup);
// The data an owner-drawn item was given (0 for another item).
ULONG_PTR menuItemData(HMENU menu, int position);
// The popup menu the calling thread is showing or laying out (the innermost), or null.
HMENU menuBeingShown();

}  // namespace platform::ui
