// The toolkit's classification of a window by its class and style, on which the automatic theming
// and the layout of its dialogs key.
#pragma once

#include "platform/ui/UiTypes.h"

// Fixed values: other parts of the toolkit keep tables indexed by them.
enum WindowKind : int {
    WK_STATIC = 0,             // a static of any other style
    WK_PICTURE = 1,            // a bitmap or icon static
    WK_REAL_SIZE_PICTURE = 2,  // the same with SS_REALSIZEIMAGE
    WK_PUSH_BUTTON = 3,        // push and default push buttons
    WK_RADIO_BUTTON = 4,       // radio and automatic radio buttons
    WK_CHECK_BOX = 5,          // check boxes, automatic and three-state ones
    WK_GROUP_BOX = 6,
    WK_OWNER_DRAWN_BUTTON = 7,  // owner-drawn, with no former button type kept
    WK_EDIT = 8,
    WK_COMBO_BOX = 9,
    WK_LIST_BOX = 10,
    WK_LIST_VIEW = 11,
    WK_TREE_VIEW = 12,
    WK_TOOLBAR = 13,
    WK_MAP_CONTROL = 14,
    WK_PROGRESS = 15,
    WK_TRACKBAR = 16,
    WK_DIALOG = 17,
    WK_OTHER = 18,  // any other class, a class name that cannot be read, other button types
};

// Class names are compared without regard to case. An owner-drawn button keeps its former button
// type in its user-data word (the themed button puts it there) and is classified by that: 0 or 11
// give WK_OWNER_DRAWN_BUTTON, a push type WK_PUSH_BUTTON again, an unknown type WK_OTHER.
WindowKind getWindowKind(HWND window);
