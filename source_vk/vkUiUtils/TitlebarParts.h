// What the parts of the title bar share: the slot ranges, the room beside its texts, rectangle
// sizes, the menus its buttons own and the state of the background picture. Only the title bar's
// own sources include it.
#pragma once

#include "platform/ui/UiTypes.h"

namespace titlebar_parts {

// Slots 0 to 8 are the left ones ('A' to 'I'), 9 to 17 the right ones ('R' to 'Z').
constexpr int kTitleLeftSlots = 9;
// What a text button is wider than its text, and the caption's indent.
constexpr int kTitleTextMargin = 10;

inline int titleRectWidth(const RECT& r)
{
    return r.right - r.left;
}

inline int titleRectHeight(const RECT& r)
{
    return r.bottom - r.top;
}

// Removes the items that open submenus without destroying the submenus (they belong to whoever
// made them), then destroys the menu.
void destroySlotMenu(HMENU menu);

// Whether a load of the background picture was tried, whether it loaded or not.
bool barPictureTried();

}  // namespace titlebar_parts
