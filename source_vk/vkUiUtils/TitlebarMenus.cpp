// The popup menus of the title bar's buttons: their items and separators, and the menu opened
// under its slot.
#include <algorithm>

#include "platform/ui/controls/ControlsApi.h"
#include "platform/ui/menu/MenuApi.h"
#include "platform/ui/mfc/CMenu.h"
#include "platform/ui/mfc/CWnd.h"
#include "platform/ui/window/InputApi.h"
#include "platform/ui/window/MessageApi.h"
#include "platform/ui/window/WindowApi.h"
#include "source_vk/vkUiUtils/Titlebar.h"
#include "source_vk/vkUiUtils/TitlebarParts.h"
#include "source_vk/vkUiUtils/controls/CZelMenu.h"
#include "zellibs/zelutils/log/Log.h"
#include "zellibs/zelutils/ui/MenuFunctions.h"

using titlebar_parts::destroySlotMenu;
using titlebar_parts::titleRectWidth;

// Removes the items that open submenus without destroying the submenus (they belong to whoever
// made them), then destroys the menu.
void titlebar_parts::destroySlotMenu(HMENU menu)
{
    if (!menu)
        return;
    // Counting down keeps the positions still to be visited unchanged when an item is removed.
    for (int i = getMenuItemCount(menu) - 1; i >= 0; --i) {
        if (GetSubMenu(menu, i))
            RemoveMenu(menu, static_cast<UINT>(i), MF_BYPOSITION);
    }
    DestroyMenu(menu);
}

// The button takes ownership of the menu, and the one it held before is destroyed. Null leaves the
// button without a menu.
void Titlebar::setSlotMenu(char letter, HMENU menu)
{
    TitleButton* button = buttonOf(letter);
    if (!button) {
        DBGCHK("a menu for a slot without a button");
        return;
    }
    // Storing the slot's own menu again must not destroy it first.
    if (button->menu == menu)
        return;
    destroySlotMenu(button->menu);
    button->menu = menu;
}

// Null means either no button or no menu yet. The button keeps ownership of the handle.
HMENU Titlebar::getSlotMenu(char letter) const
{
    TitleButton* button = buttonOf(letter);
    return button ? button->menu : nullptr;
}

// The first item creates the button's menu. `flags` decides how `position` is read: with
// MF_BYPOSITION it is an index and -1 appends, otherwise it is the command of the item to insert
// before.
bool Titlebar::insertMenuItem(char letter, LPCWSTR text, UINT command, int position, UINT flags)
{
    TitleButton* button = buttonOf(letter);
    if (!button) {
        DBGCHK("a menu item for a slot without a button");
        return false;
    }
    if (!button->menu)
        button->menu = CreatePopupMenu();
    if (!InsertMenuW(button->menu, static_cast<UINT>(position), flags, command, text)) {
        DBGCHK("the menu item was not inserted");
        return false;
    }
    return true;
}

bool Titlebar::insertMenuSeparator(char letter, int position)
{
    HMENU menu = getSlotMenu(letter);
    if (!menu) {
        DBGCHK("a separator for a slot without a menu");
        return false;
    }
    // The item that would stand before the new separator: in a menu of five, position -1 looks at
    // item 4 and position 2 at item 1.
    const int before = position < 0 ? getMenuItemCount(menu) - 1 : position - 1;
    // An existing separator there counts as success, so two do not end up side by side. The item
    // after the position is not checked.
    if (isSeparatorAt(menu, before))
        return true;
    if (!InsertMenuW(menu, static_cast<UINT>(position), MF_BYPOSITION | MF_SEPARATOR, 0, nullptr)) {
        DBGCHK("the separator was not inserted");
        return false;
    }
    return true;
}

// Also clears separators left at the top or bottom after the removal. Two that now meet in the
// middle are left alone.
void Titlebar::removeMenuItem(char letter, UINT position, UINT flags)
{
    HMENU menu = getSlotMenu(letter);
    if (!menu)
        return;
    RemoveMenu(menu, position, flags);
    // The state query answers 0 past the last item, so an emptied menu ends both loops.
    while (isSeparatorAt(menu, 0))
        RemoveMenu(menu, 0, MF_BYPOSITION);
    while (isSeparatorAt(menu, getMenuItemCount(menu) - 1))
        RemoveMenu(menu, static_cast<UINT>(getMenuItemCount(menu) - 1), MF_BYPOSITION);
}

// Removes from `first` on but spares the last `keep` items: with ten items, first 3 and keep 2,
// items 7 down to 3 go. Negative arguments count as 0, and submenus of removed items are not
// destroyed.
void Titlebar::removeMenuItemsFrom(char letter, int first, int keep)
{
    HMENU menu = getSlotMenu(letter);
    if (!menu)
        return;
    for (int i = getMenuItemCount(menu) - 1 - std::max(keep, 0); i >= std::max(first, 0); --i)
        RemoveMenu(menu, static_cast<UINT>(i), MF_BYPOSITION);
}

// Searches from the end, so of several items with the same command the last is found.
int Titlebar::findMenuItem(char letter, UINT command) const
{
    HMENU menu = getSlotMenu(letter);
    if (!menu)
        return -1;
    for (int i = getMenuItemCount(menu) - 1; i >= 0; --i) {
        if (getMenuItemId(menu, i) == static_cast<int>(command))
            return i;
    }
    return -1;
}

// Answers whether the item was checked before the call, not whether the call worked. An unknown
// command also gives false.
bool Titlebar::checkMenuItem(char letter, UINT command, bool checked)
{
    HMENU menu = getSlotMenu(letter);
    if (!menu)
        return false;
    const DWORD before = CheckMenuItem(menu, command, MF_BYCOMMAND | (checked ? MF_CHECKED : MF_UNCHECKED));
    return before != 0xFFFFFFFFu && (before & MF_CHECKED) != 0;
}

// Shows the button as pressed, runs the menu below the slot and passes on trackMenu's result.
// Placement 1 aligns the menu with the slot's right edge, 2 makes it at least as wide as the slot,
// and other values align it left. Without an attached bar or a menu the answer is 0.
int Titlebar::openSlotMenu(char letter, int placement, bool returnCommand)
{
    TitleSlot* slot = slotOf(letter);
    if (!attached_ || !owner_ || !slot || !slot->button || !slot->button->menu)
        return 0;
    TitleButton& button = *slot->button;
    auto showPressed = [&](bool pressed) {
        button.notPressed = !pressed;
        if (button.pressedImage && button.normalImage && button.control && IsWindow(button.control)) {
            HBITMAP image = pressed ? button.pressedImage->bitmap : button.normalImage->bitmap;
            SendMessageW(button.control, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(image));
        }
        repaintSlot(*slot);
    };
    showPressed(true);
    // A popup menu closes on a click outside only if its owner is the foreground window. The empty
    // message posted at the end completes that known pattern by making the owner's queue run once
    // more.
    SetForegroundWindow(owner_->m_hWnd);
    POINT corner {placement == 1 ? slot->rect.right : slot->rect.left, slot->rect.bottom};
    ClientToScreen(owner_->m_hWnd, &corner);
    const UINT flags = (placement == 1 ? TPM_RIGHTALIGN : TPM_LEFTALIGN) | (returnCommand ? TPM_RETURNCMD : 0);
    const int minimumWidth = placement == 2 ? titleRectWidth(slot->rect) : 0;
    CMenu source;
    source.Attach(button.menu);
    const int result = trackMenu(&source, flags, corner.x, corner.y, owner_, minimumWidth);
    // CMenu destroys an attached menu in its destructor, so the handle is detached to stay with
    // the button.
    source.Detach();
    // The slot may have been released while the menu was open.
    if (slotOf(letter) == slot && slot->button.get() == &button)
        showPressed(false);
    if (owner_->m_hWnd)
        PostMessageW(owner_->m_hWnd, WM_NULL, 0, 0);
    return result;
}
