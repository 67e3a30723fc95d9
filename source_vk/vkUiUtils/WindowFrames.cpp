/*
 * Draws one-pixel frames and two-pixel borders over a window's whole area, and builds fixed-size
 * bitmaps on the theme background for icons and scaled pictures. The border functions work through
 * a WholeWindowDc, so their coordinates start at the window's outer corner and not at the client
 * area's. The bitmap functions go through makeThemedImage, which creates and fills the image and
 * lends a memory context to a callback for the drawing. The finished handle is then attached to
 * the caller's CBitmap, which owns it from there.
 */
#include "source_vk/vkUiUtils/WindowFrames.h"

#include <limits>

#include "platform/ui/gdi/GdiApi.h"
#include "platform/ui/mfc/CGdiObject.h"
#include "platform/ui/window/WindowApi.h"
#include "source_vk/vkUiUtils/BitmapDrawing.h"
#include "source_vk/vkUiUtils/ColorSchemes.h"

namespace {

// As the platform writes colours (0x00BBGGRR).
constexpr COLORREF kRequiredColor = 0x0A92DF;  // orange
constexpr COLORREF kInvalidColor = 0x0000FF;   // red

// The whole-window context of a window with its size; released with the object.
class WholeWindowDc {
public:
    explicit WholeWindowDc(HWND window) : window_(window), dc_(GetWindowDC(window))
    {
        RECT r {};
        GetWindowRect(window, &r);
        // The rectangle is in screen coordinates; only its extent is kept, since the context's own
        // origin is the window's top left corner.
        width_ = r.right - r.left;
        height_ = r.bottom - r.top;
    }
    ~WholeWindowDc()
    {
        if (dc_)
            ReleaseDC(window_, dc_);
    }
    // A copy would release the same context a second time.
    WholeWindowDc(const WholeWindowDc&) = delete;
    WholeWindowDc& operator=(const WholeWindowDc&) = delete;
    HDC get() const { return dc_; }
    int width() const { return width_; }
    int height() const { return height_; }

private:
    HWND window_;
    HDC dc_;
    int width_ = 0;
    int height_ = 0;
};

// Draws the polyline in a one-pixel pen of the colour; the pen before it is put back.
void drawLines(HDC dc, COLORREF color, const POINT* points, int count)
{
    HPEN pen = CreatePen(PS_SOLID, 1, color);
    HGDIOBJ previous = SelectObject(dc, pen);
    Polyline(dc, points, count);
    // The pen must be out of the context before it is deleted, as GDI objects are not to be
    // deleted while selected.
    SelectObject(dc, previous);
    DeleteObject(pen);
}

// A new width x height image compatible with the context, filled with theme colour 2, and drawn
// on by `draw` in a memory context; null when it cannot be made.
template <typename Draw> HBITMAP makeThemedImage(HDC dc, int width, int height, bool* drawn, Draw draw)
{
    // Made from `dc` and not from the memory context: a fresh memory context holds a monochrome
    // bitmap, and an image compatible with that would be monochrome too.
    HBITMAP image = CreateCompatibleBitmap(dc, width, height);
    if (!image)
        return nullptr;
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ previous = SelectObject(memory, image);
    HBRUSH fill = CreateSolidBrush(getThemeColor(2));
    const RECT whole {0, 0, width, height};
    FillRect(memory, &whole, fill);
    DeleteObject(fill);
    *drawn = draw(memory);
    // A bitmap can be selected into only one context at a time, so the image is freed from this
    // one before the caller gets it.
    SelectObject(memory, previous);
    DeleteDC(memory);
    return image;
}

}  // namespace

void drawWindowFrame(HWND window, COLORREF color)
{
    if (!IsWindow(window))
        return;
    WholeWindowDc dc(window);
    if (!dc.get())
        return;
    // kThemeFrameColor has a non-zero top byte, which no RGB colour has, so it cannot be mistaken
    // for a real colour.
    HPEN pen = CreatePen(PS_SOLID, 1, color == kThemeFrameColor ? getThemeColor(4) : color);
    HGDIOBJ previousPen = SelectObject(dc.get(), pen);
    // Without the null brush Rectangle would fill the window's content with the context's current
    // brush.
    HGDIOBJ previousBrush = SelectObject(dc.get(), GetStockObject(NULL_BRUSH));
    Rectangle(dc.get(), 0, 0, dc.width(), dc.height());
    SelectObject(dc.get(), previousBrush);
    SelectObject(dc.get(), previousPen);
    DeleteObject(pen);
}

void draw3DBorder(HWND control, bool invalid, bool required)
{
    if (!IsWindow(control))
        return;
    WholeWindowDc dc(control);
    if (!dc.get())
        return;
    COLORREF outerTopLeft = getThemeColor(29);
    COLORREF outerBottomRight = getThemeColor(27);
    COLORREF innerTopLeft = getThemeColor(28);
    COLORREF innerBottomRight = getThemeColor(26);
    if (IsWindowEnabled(control) && (required || invalid)) {
        // `required` wins when both flags are set.
        const COLORREF flag = required ? kRequiredColor : kInvalidColor;
        outerTopLeft = outerBottomRight = innerTopLeft = innerBottomRight = flag;
    }
    const int w = dc.width();
    const int h = dc.height();
    // The last pixel inside the window is at w - 1, h - 1. For 100 x 20 the outer ring has its
    // corners at (0,0), (99,0), (99,19) and (0,19), the inner one runs from (1,1) to (98,18).
    const POINT outerLeftTop[] = {{0, h - 1}, {0, 0}, {w - 1, 0}};
    const POINT outerRightBottom[] = {{w - 1, 0}, {w - 1, h - 1}, {0, h - 1}};
    const POINT innerLeftTop[] = {{1, h - 2}, {1, 1}, {w - 2, 1}};
    const POINT innerRightBottom[] = {{w - 2, 1}, {w - 2, h - 2}, {1, h - 2}};
    drawLines(dc.get(), outerTopLeft, outerLeftTop, 3);
    drawLines(dc.get(), outerBottomRight, outerRightBottom, 3);
    drawLines(dc.get(), innerTopLeft, innerLeftTop, 3);
    drawLines(dc.get(), innerBottomRight, innerRightBottom, 3);
}

bool makeThemedBitmap(int width, int height, HDC dc, CBitmap& bitmap)
{
    // Emptied first, so that Attach finds no handle held and a failure leaves the object empty.
    bitmap.DeleteObject();
    bool drawn = false;
    HBITMAP image = makeThemedImage(dc, width, height, &drawn, [](HDC) { return true; });
    if (!image)
        return false;
    bitmap.Attach(image);
    return true;
}

bool drawIconToBitmap(HICON icon, int iconWidth, int iconHeight, int width, int height, HDC dc, CBitmap& bitmap)
{
    bitmap.DeleteObject();
    bool drawn = false;
    HBITMAP image = makeThemedImage(dc, width, height, &drawn, [&](HDC memory) {
        // Centred by halving the spare room: a 32-pixel icon in a 48-pixel image starts at 8. An
        // icon larger than the image gets a negative start and is cut on both sides.
        return DrawIconEx(memory, (width - iconWidth) / 2, (height - iconHeight) / 2, icon, iconWidth, iconHeight, 0,
                          nullptr, DI_NORMAL) != FALSE;
    });
    if (!image)
        return false;
    // Attached even when the icon was not drawn; on false the object may thus hold the plain
    // themed image.
    bitmap.Attach(image);
    return drawn;
}

void fitBitmapToWidth(CBitmap& bitmap, int width, int height, HDC dc)
{
    BITMAP info {};
    // The width test also guards the division below.
    if (!bitmap.GetSafeHandle() || bitmap.GetObject(sizeof(info), &info) == 0 || info.bmWidth <= 0)
        return;
    // Multiplied in 64 bits, as the product can exceed an int before the division. A 480 x 120
    // picture fitted to width 240 becomes 240 * 120 / 480 = 60 high, and in an image 100 high it
    // starts at row 20.
    const long long scaled = static_cast<long long>(width) * info.bmHeight / info.bmWidth;
    if (scaled > std::numeric_limits<int>::max())
        return;
    const int fittedHeight = static_cast<int>(scaled);
    bool drawn = false;
    HBITMAP image = makeThemedImage(dc, width, height, &drawn, [&](HDC memory) {
        // The picture as drawBitmap draws it undimmed: its key colour left out.
        return drawBitmapTransparent(memory, 0, (height - fittedHeight) / 2, width, fittedHeight,
                                     static_cast<HBITMAP>(bitmap.GetSafeHandle()), 100) != FALSE;
    });
    if (!image)
        return;
    if (!drawn) {
        DeleteObject(image);
        return;
    }
    // The old bitmap is the source of the drawing, so it can go only now that the new image is
    // complete.
    bitmap.DeleteObject();
    bitmap.Attach(image);
}
