// The frames and sunken borders that themed controls draw around themselves, and the fitting of
// icons and pictures into images of a fixed size for the toolkit's lists and trees.
#pragma once

#include "platform/ui/UiTypes.h"

class CBitmap;

// Asks drawWindowFrame for the scheme's frame colour (theme colour 4).
constexpr COLORREF kThemeFrameColor = 0xFFFFFFFFu;

// A one-pixel frame in the colour along the window's outer edge, title and border included,
// nothing filled. Nothing for a handle that is not a window.
void drawWindowFrame(HWND window, COLORREF color = kThemeFrameColor);

// A two-pixel sunken border along the control's outer edge in the scheme's border colours. While
// the control is enabled, `required` draws it all orange and otherwise `invalid` all red; a
// disabled control always gets the scheme's colours.
void draw3DBorder(HWND control, bool invalid, bool required);

// Replaces the bitmap the object holds by a new width x height image compatible with the context,
// on theme colour 2, with the icon drawn centred at its own size. False when the image cannot be
// made (the object is then empty) or the icon is not drawn.
bool drawIconToBitmap(HICON icon, int iconWidth, int iconHeight, int width, int height, HDC dc, CBitmap& bitmap);

// Replaces the bitmap the object holds by a new width x height image compatible with the context,
// all theme colour 2. False, the object empty, when the image cannot be made.
bool makeThemedBitmap(int width, int height, HDC dc, CBitmap& bitmap);

// Replaces the object's bitmap by a width x height image on theme colour 2 with the picture scaled
// to the full width, keeping its aspect, and centred in height (its key colour left out). When the
// new image cannot be made or drawn, or the object holds no bitmap, the object keeps what it had.
void fitBitmapToWidth(CBitmap& bitmap, int width, int height, HDC dc);
