// Placing a live dialog's controls where the template of the current screen type puts them.
#pragma once

#include <functional>

#include "platform/ui/UiTypes.h"

// True when a control id is the command of one of the title bar's button slots; those buttons
// are placed by the title bar itself.
using CommandSlotQuery = std::function<bool(int id)>;

// Moves and sizes each direct child of `live` to the control of the same id in `layout` (a
// hidden dialog made from the current screen type's template), keeping the z-order:
//  - children whose id the title bar claims (`isCommandSlot`, may be empty) are left alone;
//  - a child without an id (IDC_STATIC) is reported and left where it is;
//  - a child missing from `layout` keeps its place; with `reportMissing` one whose id is above
//    99 is reported;
//  - a combo box reaches down to the bottom of the screen, so that its list may use it; a
//    picture without an edge keeps its own size at the template's corner;
//  - a combo box disabled afterwards loses its edit selection.
void copyLayoutFromTemplate(HWND live, HWND layout, const CommandSlotQuery& isCommandSlot, bool reportMissing);
