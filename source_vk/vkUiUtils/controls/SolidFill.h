// Filling a rectangle with one colour, as the themed controls paint their parts; an empty or
// inverted rectangle paints nothing.
#pragma once

#include "platform/ui/gdi/GdiApi.h"

inline void fillSolidRect(HDC dc, const RECT& rect, COLORREF color)
{
    if (rect.right <= rect.left || rect.bottom <= rect.top)
        return;
    HBRUSH brush = CreateSolidBrush(color);
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
}
