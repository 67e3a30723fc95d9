// Menu helpers over the device's menu calls, in the shape the user interface uses them: an item is
// given by position when the flags hold MF_BYPOSITION, else by command id.
#pragma once

#include "platform/base/CString.h"
#include "platform/ui/menu/MenuApi.h"

// True when the handle names a menu.
bool isMenu(HMENU menu);
// The number of items; -1 with ERROR_INVALID_HANDLE when the handle names no menu.
int getMenuItemCount(HMENU menu);
// The item's command id; -1 when there is no such item or it opens a submenu.
int getMenuItemId(HMENU menu, int position);
// Copies the item's text into the buffer (cut to size - 1 units and terminated) and returns its
// length; with no buffer, the length the text needs. 0 when there is no such item or it has no text.
int getMenuString(HMENU menu, UINT item, WCHAR* buffer, int size, UINT flags);
// The item's state flags (MF_CHECKED, MF_GRAYED, MF_POPUP, MF_SEPARATOR, ...); 0 when there is no
// such item. Unlike GetMenuState, the item count of a submenu is not mixed into the answer.
UINT getMenuState(HMENU menu, UINT item, UINT flags);
// True when the item at the position is a separator; false for a negative position or none there.
bool isSeparatorAt(HMENU menu, int position);
// Replaces the item by a new one at the same position with only the flags, id (or submenu, with
// MF_POPUP) and text given: other states of the old item (checked, grayed) are not kept. A submenu
// the old item opened is detached, not destroyed. An item given by id is the first item of the
// menu itself with that id. False, the menu unchanged, when there is no such item or MF_POPUP
// names no menu; false when the new item cannot be inserted.
bool modifyMenu(HMENU menu, UINT item, UINT flags, UINT_PTR idOrSubmenu, const WCHAR* text);
