// Stretching a dialog laid out for one size to another: its children keep their proportions,
// except where a control's own height must stay (single-line edits, combo-box fields, toolbars).
#pragma once

#include "platform/ui/UiTypes.h"

// Sent to a dialog after fitDialogToRect moved and sized it.
constexpr UINT kDialogFittedMessage = 0xA369;

// Left and right times newWidth / oldWidth, top and bottom times newHeight / oldHeight, each
// rounded by MulDiv (an old size of 0 gives -1, as MulDiv answers a division by 0).
RECT scaleRect(const RECT& rect, int newWidth, int oldWidth, int newHeight, int oldHeight);

// Moves every direct child of `window`, in window order and without repainting, from a client
// area of `oldSize` to one of `newSize`.
void scaleChildren(HWND window, SIZE oldSize, SIZE newSize);

// On a screen of none of the standard sizes only: stretches the dialog's children from
// `designSize` (its template's size in pixels) to the target's size, moves the dialog onto the
// target without repainting and sends it kDialogFittedMessage. A target of the design size, or an
// empty design size (a missing template), changes nothing.
void fitDialogToRect(HWND dialog, const RECT& target, SIZE designSize);
