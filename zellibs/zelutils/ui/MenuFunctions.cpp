#include "zellibs/zelutils/ui/MenuFunctions.h"

namespace {

constexpr UINT kNoItem = 0xFFFFFFFFu;

// The position of the first item of the menu itself with this command id, or -1.
int positionOfCommand(HMENU menu, UINT id)
{
    const int count = getMenuItemCount(menu);
    for (int position = 0; position < count; ++position) {
        if (GetMenuItemID(menu, position) == id)
            return position;
    }
    return -1;
}

}  // namespace

bool isMenu(HMENU menu)
{
    return IsMenu(menu) != FALSE;
}

int getMenuItemCount(HMENU menu)
{
    if (!isMenu(menu)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return -1;
    }
    return GetMenuItemCount(menu);
}

int getMenuItemId(HMENU menu, int position)
{
    const UINT id = GetMenuItemID(menu, position);
    return id == kNoItem ? -1 : static_cast<int>(id);
}

int getMenuString(HMENU menu, UINT item, WCHAR* buffer, int size, UINT flags)
{
    if (buffer && size <= 0)
        return 0;
    return GetMenuStringW(menu, item, buffer, size, flags & MF_BYPOSITION);
}

UINT getMenuState(HMENU menu, UINT item, UINT flags)
{
    const UINT state = GetMenuState(menu, item, flags & MF_BYPOSITION);
    if (state == kNoItem)
        return 0;
    // A submenu's item count stands in the high byte: eight items would read as MF_SEPARATOR.
    return (state & MF_POPUP) ? state & 0xFF : state;
}

bool isSeparatorAt(HMENU menu, int position)
{
    return position >= 0 && (getMenuState(menu, static_cast<UINT>(position), MF_BYPOSITION) & MF_SEPARATOR) != 0;
}

bool modifyMenu(HMENU menu, UINT item, UINT flags, UINT_PTR idOrSubmenu, const WCHAR* text)
{
    // The new item is checked first: an item removed and not inserted again would be lost.
    if ((flags & MF_POPUP) && !isMenu(reinterpret_cast<HMENU>(idOrSubmenu)))
        return false;
    const int position = (flags & MF_BYPOSITION) ? static_cast<int>(item) : positionOfCommand(menu, item);
    if (position < 0 || !RemoveMenu(menu, static_cast<UINT>(position), MF_BYPOSITION))
        return false;
    return InsertMenuW(menu, static_cast<UINT>(position), flags | MF_BYPOSITION, idOrSubmenu, text) != FALSE;
}
