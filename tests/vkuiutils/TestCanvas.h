// A 32-bit picture to draw on in the toolkit's pixel tests.
#pragma once

#include "platform/ui/gdi/GdiApi.h"

namespace uitest {

// A 32-bit canvas of the size, filled with one colour.
class Canvas {
public:
    Canvas(int width, int height, COLORREF fill = RGB(1, 2, 3))
        : dc_(CreateCompatibleDC(nullptr)), bitmap_(CreateCompatibleBitmap(dc_, width, height))
    {
        previous_ = SelectObject(dc_, bitmap_);
        paint(fill);
    }
    ~Canvas()
    {
        SelectObject(dc_, previous_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;
    void paint(COLORREF fill) const
    {
        HBRUSH brush = CreateSolidBrush(fill);
        fillWith(brush);
        DeleteObject(brush);
    }
    void fillWith(HBRUSH brush) const
    {
        BITMAP info {};
        GetObjectW(bitmap_, sizeof(info), &info);
        const RECT all {0, 0, info.bmWidth, info.bmHeight};
        FillRect(dc_, &all, brush);
    }
    HDC dc() const { return dc_; }
    COLORREF at(int x, int y) const { return GetPixel(dc_, x, y); }

private:
    HDC dc_;
    HBITMAP bitmap_;
    HGDIOBJ previous_ = nullptr;
};

}  // namespace uitest
