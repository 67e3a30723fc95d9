// Drawing a bitmap over what is already painted: 32-bit bitmaps with their own alpha, others with
// the colour of their top-left pixel left out.
#pragma once

#include "platform/ui/UiTypes.h"

// Stretches the whole bitmap to width x height at (x, y) (a negative width or height: the bitmap's
// own). A 32-bit bitmap is blended with its alpha and a constant alpha of opacity (0 to 100) x 255
// / 100; any other is copied whole, whatever the opacity, but for its top-left pixel's colour.
// Answers the platform's result; FALSE for no bitmap.
BOOL drawBitmapTransparent(HDC dc, int x, int y, int width, int height, HBITMAP bitmap, int opacity);
// drawBitmapTransparent at opacity 50 when dimmed, else 100.
BOOL drawBitmap(HDC dc, int x, int y, int width, int height, HBITMAP bitmap, bool dimmed);
// A glyph picture, one ink colour on the colour of its top-left pixel, drawn at its own size with
// its ink replaced by the given colour, so that it reads on whatever face it is drawn over; any
// other picture is drawn as drawBitmap draws it. FALSE for no bitmap.
BOOL drawGlyphBitmap(HDC dc, int x, int y, HBITMAP bitmap, COLORREF ink, bool dimmed);

// Draws the text (length as DrawText takes it) in the text colour over a one-pixel outline of the
// outline colour (the text four times, offset diagonally by one pixel), on a transparent
// background. In the rectangle: DrawText into the rectangle (offset) with the format flags;
// otherwise at (x, y), clipped to the rectangle when one is given.
void drawOutlinedText(HDC dc, int x, int y, LPCWSTR text, int length, const RECT* rect, COLORREF textColor,
                      COLORREF outlineColor, bool inRectangle, UINT format);

// Tiles the toolkit's pattern picture over the rectangle from its top-left corner at the opacity;
// false, drawing nothing, when the picture does not load from the current resource module.
bool fillWithPattern(HDC dc, const RECT& rect, int opacity);
