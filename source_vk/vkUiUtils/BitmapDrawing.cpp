#include "source_vk/vkUiUtils/BitmapDrawing.h"

#include <algorithm>

#include "platform/ui/gdi/GdiApi.h"

namespace {

COLORREF topLeftColor(HBITMAP bitmap)
{
    HDC memory = CreateCompatibleDC(nullptr);
    HGDIOBJ previous = SelectObject(memory, bitmap);
    const COLORREF color = GetPixel(memory, 0, 0);
    SelectObject(memory, previous);
    DeleteDC(memory);
    return color;
}

}  // namespace

BOOL drawBitmapTransparent(HDC dc, int x, int y, int width, int height, HBITMAP bitmap, int opacity)
{
    BITMAP info {};
    if (!bitmap || GetObjectW(bitmap, sizeof(info), &info) == 0)
        return FALSE;
    if (width < 0)
        width = info.bmWidth;
    if (height < 0)
        height = info.bmHeight;
    if (info.bmBitsPixel != 32)
        return TransparentImage(dc, x, y, width, height, bitmap, 0, 0, info.bmWidth, info.bmHeight,
                                topLeftColor(bitmap));
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ previous = SelectObject(memory, bitmap);
    BLENDFUNCTION blend {};
    blend.BlendOp = AC_SRC_OVER;
    blend.SourceConstantAlpha = static_cast<BYTE>(std::clamp(opacity, 0, 100) * 255 / 100);
    blend.AlphaFormat = AC_SRC_ALPHA;
    const BOOL drawn = AlphaBlend(dc, x, y, width, height, memory, 0, 0, info.bmWidth, info.bmHeight, blend);
    SelectObject(memory, previous);
    DeleteDC(memory);
    return drawn;
}
