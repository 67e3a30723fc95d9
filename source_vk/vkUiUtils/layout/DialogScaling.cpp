/*
 * Stretches a dialog and its direct children from the size they were designed for to a target
 * size. fitDialogToRect checks that there is something to stretch, has scaleChildren place each
 * child by the ratio of the two sizes, then moves the dialog itself and tells it that it was
 * fitted. The children must still stand at their design positions when this runs, since a second
 * pass would scale them again.
 */
#include "source_vk/vkUiUtils/layout/DialogScaling.h"

#include "platform/ui/controls/ComboBoxApi.h"
#include "platform/ui/controls/EditApi.h"
#include "platform/ui/gdi/GdiApi.h"
#include "platform/ui/window/MessageApi.h"
#include "platform/ui/window/WindowApi.h"
#include "platform/ui/window/WindowStyles.h"
#include "source_vk/vkUiUtils/ScreenTypes.h"
#include "source_vk/vkUiUtils/WindowKind.h"
#include "zellibs/zelutils/log/Log.h"

namespace {

constexpr int kEmptyComboListHeight = 200;

RECT windowRectInParent(HWND child, HWND parent)
{
    RECT rect {};
    GetWindowRect(child, &rect);
    // With a null source window the points are screen coordinates; the count of 2 converts both
    // corners of the RECT.
    MapWindowPoints(nullptr, parent, reinterpret_cast<LPPOINT>(&rect), 2);
    return rect;
}

// What a combo box's drop-down list needs below its field.
int comboListHeight(HWND combo)
{
    const auto items = static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0));
    // Also covers CB_ERR, which is negative.
    if (items <= 0)
        return kEmptyComboListHeight;
    const auto itemHeight = static_cast<int>(SendMessageW(combo, CB_GETITEMHEIGHT, 0, 0));
    // Takes the first item's height for all: 5 items of 20 pixels with a 1-pixel border need 102.
    return 2 * GetSystemMetrics(SM_CYBORDER) + items * itemHeight;
}

// The scaled rectangle, with the heights that must stay kept.
RECT scaledChildRect(HWND window, HWND child, const RECT& before, SIZE oldSize, SIZE newSize)
{
    RECT rect = scaleRect(before, newSize.cx, oldSize.cx, newSize.cy, oldSize.cy);
    const LONG width = before.right - before.left;
    const LONG height = before.bottom - before.top;
    switch (getWindowKind(child)) {
    case WK_COMBO_BOX: {
        const int list = comboListHeight(child);
        RECT client {};
        GetClientRect(window, &client);
        // A combo box's window height includes its dropped list. A field of 22 with a list of 102
        // gets 124, but in a client area 100 high it gets 100.
        rect.bottom = height + list > client.bottom ? rect.top + client.bottom : rect.top + height + list;
        break;
    }
    case WK_EDIT:
        if (!(static_cast<DWORD>(GetWindowLongW(child, GWL_STYLE)) & ES_MULTILINE))
            rect.bottom = rect.top + height;
        break;
    case WK_TOOLBAR:
        // A toolbar keeps both its width and its height; only its position is scaled.
        rect.right = rect.left + width;
        rect.bottom = rect.top + height;
        break;
    default:
        break;
    }
    return rect;
}

}  // namespace

// Scales edges rather than widths, so neighbours that touched still touch after rounding: going
// from 240 to 320 wide, 0..25 and 25..50 become 0..33 and 33..67.
RECT scaleRect(const RECT& rect, int newWidth, int oldWidth, int newHeight, int oldHeight)
{
    return RECT {MulDiv(rect.left, newWidth, oldWidth), MulDiv(rect.top, newHeight, oldHeight),
                 MulDiv(rect.right, newWidth, oldWidth), MulDiv(rect.bottom, newHeight, oldHeight)};
}

void scaleChildren(HWND window, SIZE oldSize, SIZE newSize)
{
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        const RECT rect = scaledChildRect(window, child, windowRectInParent(child, window), oldSize, newSize);
        MoveWindow(child, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, FALSE);
    }
}

void fitDialogToRect(HWND dialog, const RECT& target, SIZE designSize)
{
    if (!isNonStandardScreen())
        return;
    // Must precede the scaling, which divides by the design size.
    if (designSize.cx <= 0 || designSize.cy <= 0) {
        DBGCHK("The dialog's template has no size to stretch from.");
        return;
    }
    const SIZE targetSize {target.right - target.left, target.bottom - target.top};
    if (targetSize.cx == designSize.cx && targetSize.cy == designSize.cy)
        return;
    scaleChildren(dialog, designSize, targetSize);
    MoveWindow(dialog, target.left, target.top, targetSize.cx, targetSize.cy, FALSE);
    // Sent last and handled before this returns, so the dialog finds itself and its children in
    // their final places.
    SendMessageW(dialog, kDialogFittedMessage, 0, 0);
}
