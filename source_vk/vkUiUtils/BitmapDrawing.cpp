/*
 * Paints bitmaps, one-colour glyphs, outlined text and tiled patterns onto a caller's device
 * context. Every bitmap path ends in drawBitmapTransparent, which blends 32-bit bitmaps by alpha
 * and copies other depths with one colour left out. A glyph is first rebuilt as a temporary 32-bit
 * picture, so it takes the blending path and can be dimmed. Of what is created here, only the
 * pattern picture outlives the call.
 */
#include "source_vk/vkUiUtils/BitmapDrawing.h"

#include <algorithm>

#include "platform/ui/gdi/GdiApi.h"
#include "platform/ui/mfc/CGdiObject.h"
#include "source_vk/vkUiUtils/ToolkitBitmaps.h"

namespace {

COLORREF topLeftColor(HBITMAP bitmap)
{
    HDC memory = CreateCompatibleDC(nullptr);
    HGDIOBJ previous = SelectObject(memory, bitmap);
    const COLORREF color = GetPixel(memory, 0, 0);
    // The old object goes back in first, so the caller's bitmap is no longer selected when the
    // context is deleted.
    SelectObject(memory, previous);
    DeleteDC(memory);
    return color;
}

constexpr UINT kPatternBitmapId = 13808;

// The pattern picture, loaded on first use and kept for the process.
HBITMAP patternBitmap()
{
    static HBITMAP pattern = nullptr;  // never deleted: drawing may happen until exit
    // A failed load leaves the pointer null, so the next call tries again.
    if (!pattern) {
        CBitmap loaded;
        // Detach takes the handle away from the CBitmap, whose destructor would otherwise delete
        // the picture.
        if (loadResourceBitmap(loaded, kPatternBitmapId))
            pattern = static_cast<HBITMAP>(loaded.Detach());
    }
    return pattern;
}

// The glyph's ink as a 32-bit picture with alpha (premultiplied): ink where the glyph has ink,
// transparent where it has its key colour; none when the picture holds more than one ink colour.
HBITMAP inkedGlyph(HBITMAP glyph, int width, int height, COLORREF ink)
{
    constexpr int kMaxGlyphSide = 256;
    // Each pixel is read with its own GetPixel call, so the side limit caps the work at 65,536
    // pixels.
    if (width <= 0 || height <= 0 || width > kMaxGlyphSide || height > kMaxGlyphSide)
        return nullptr;
    BITMAPINFO format {};
    // The negative height stores the top row first; with 4-byte pixels and no row padding, (x, y)
    // is at y * width + x.
    format.bmiHeader = BITMAPINFOHEADER {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP inked = CreateDIBSection(nullptr, &format, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!inked || !bits) {
        if (inked)
            DeleteObject(inked);
        return nullptr;
    }
    HDC memory = CreateCompatibleDC(nullptr);
    HGDIOBJ previous = SelectObject(memory, glyph);
    const COLORREF key = GetPixel(memory, 0, 0);
    // A COLORREF has red in its lowest byte, a DIB pixel has blue there: 0x000080FF becomes
    // 0xFFFF8000. At full alpha the premultiplied colour equals the plain one.
    const DWORD inkPixel = 0xFF000000u | (DWORD(GetRValue(ink)) << 16) | (DWORD(GetGValue(ink)) << 8) | GetBValue(ink);
    auto* pixels = static_cast<DWORD*>(bits);
    COLORREF glyphInk = CLR_INVALID;
    bool oneInk = true;
    for (int y = 0; y < height && oneInk; ++y) {
        for (int x = 0; x < width; ++x) {
            const COLORREF color = GetPixel(memory, x, y);
            const bool isInk = color != key;
            // CLR_INVALID means no ink has been met yet. The break leaves only the inner loop;
            // oneInk in the outer condition ends the other.
            if (isInk && glyphInk != CLR_INVALID && color != glyphInk) {
                oneInk = false;
                break;
            }
            if (isInk)
                glyphInk = color;
            pixels[y * width + x] = isInk ? inkPixel : 0;
        }
    }
    SelectObject(memory, previous);
    DeleteDC(memory);
    if (!oneInk) {
        DeleteObject(inked);
        return nullptr;
    }
    return inked;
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
    // Dimmed drawing passes 50, giving 50 * 255 / 100 = 127; 100 gives 255.
    blend.SourceConstantAlpha = static_cast<BYTE>(std::clamp(opacity, 0, 100) * 255 / 100);
    blend.AlphaFormat = AC_SRC_ALPHA;
    const BOOL drawn = AlphaBlend(dc, x, y, width, height, memory, 0, 0, info.bmWidth, info.bmHeight, blend);
    SelectObject(memory, previous);
    DeleteDC(memory);
    return drawn;
}

BOOL drawBitmap(HDC dc, int x, int y, int width, int height, HBITMAP bitmap, bool dimmed)
{
    return drawBitmapTransparent(dc, x, y, width, height, bitmap, dimmed ? 50 : 100);
}

BOOL drawGlyphBitmap(HDC dc, int x, int y, HBITMAP bitmap, COLORREF ink, bool dimmed)
{
    BITMAP info {};
    if (!bitmap || GetObjectW(bitmap, sizeof(info), &info) == 0)
        return FALSE;
    HBITMAP inked = info.bmBitsPixel == 32 ? nullptr : inkedGlyph(bitmap, info.bmWidth, info.bmHeight, ink);
    // Null covers 32-bit pictures, several inks and oversized glyphs; these keep their own
    // colours.
    if (!inked)
        return drawBitmap(dc, x, y, -1, -1, bitmap, dimmed);
    const BOOL drawn = drawBitmap(dc, x, y, -1, -1, inked, dimmed);
    DeleteObject(inked);
    return drawn;
}

void drawOutlinedText(HDC dc, int x, int y, LPCWSTR text, int length, const RECT* rect, COLORREF textColor,
                      COLORREF outlineColor, bool inRectangle, UINT format)
{
    const int previousMode = SetBkMode(dc, TRANSPARENT);
    const COLORREF previousColor = GetTextColor(dc);
    const auto drawAt = [&](int dx, int dy) {
        if (inRectangle && rect) {
            // A copy is shifted, so the offsets do not add up over the five passes.
            RECT place = *rect;
            OffsetRect(&place, dx, dy);
            DrawTextW(dc, text, length, &place, format);
        } else {
            // ExtTextOutW needs the real count, whereas DrawTextW accepts -1 for terminated text.
            const int count = length < 0 ? static_cast<int>(std::char_traits<WCHAR>::length(text)) : length;
            ExtTextOutW(dc, x + dx, y + dy, rect ? ETO_CLIPPED : 0, rect, text, static_cast<UINT>(count), nullptr);
        }
    };
    SetTextColor(dc, outlineColor);
    // The outline goes first, so the text lies on top.
    for (const POINT offset : {POINT {-1, -1}, POINT {1, -1}, POINT {-1, 1}, POINT {1, 1}})
        drawAt(offset.x, offset.y);
    SetTextColor(dc, textColor);
    drawAt(0, 0);
    SetTextColor(dc, previousColor);
    SetBkMode(dc, previousMode);
}

bool fillWithPattern(HDC dc, const RECT& rect, int opacity)
{
    HBITMAP pattern = patternBitmap();
    BITMAP info {};
    // The loops below step by the picture's size, so a zero width or height would never end them.
    if (!pattern || GetObjectW(pattern, sizeof(info), &info) == 0 || info.bmWidth <= 0 || info.bmHeight <= 0)
        return false;
    // The caller's own clipping comes back afterwards.
    const int saved = SaveDC(dc);
    // Tiles are drawn whole, so the clip trims the last ones: 64-pixel tiles over a width of 100
    // start at 0 and 64, and the second shows 36 pixels.
    IntersectClipRect(dc, rect.left, rect.top, rect.right, rect.bottom);
    for (int y = rect.top; y < rect.bottom; y += info.bmHeight)
        for (int x = rect.left; x < rect.right; x += info.bmWidth)
            drawBitmapTransparent(dc, x, y, -1, -1, pattern, opacity);
    RestoreDC(dc, saved);
    return true;
}
