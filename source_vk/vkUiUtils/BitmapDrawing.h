// Drawing a bitmap over what is already painted: 32-bit bitmaps with their own alpha, others with
// the colour of their top-left pixel left out.
#pragma once

#include "platform/ui/UiTypes.h"

// Stretches the whole bitmap to width x height at (x, y) (a negative width or height: the bitmap's
// own). A 32-bit bitmap is blended with its alpha and a constant alpha of opacity (0 to 100) x 255
// / 100; any other is copied whole, whatever the opacity, but for its top-left pixel's colour.
// Answers the platform's result; FALSE for no bitmap.
BOOL drawBitmapTransparent(HDC dc, int x, int y, int width, int height, HBITMAP bitmap, int opacity);
