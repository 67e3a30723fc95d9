// Blits from DIB sections the caller writes between blits, and unstretched copies that are
// clipped, partly off either surface or onto themselves.
#include <cstdint>
#include <cstring>

#include "platform_ui/UiTestSupport.h"
#include "platform_ui/gdi/GdiTestSupport.h"

using namespace uitest;

namespace {

// A DIB section of 24 or 32 bits selected into its own memory DC; bottom-up unless `topDown`.
class DibCanvas {
public:
    DibCanvas(int width, int height, int bits, bool topDown = false) : width_(width), height_(height), bits_(bits)
    {
        BITMAPINFO info {};
        info.bmiHeader = BITMAPINFOHEADER {sizeof(BITMAPINFOHEADER), width, topDown ? -height : height, 1,
                                           static_cast<WORD>(bits), BI_RGB, 0, 0, 0, 0, 0};
        void* pixels = nullptr;
        bitmap_ = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
        bytes_ = static_cast<BYTE*>(pixels);
        stride_ = (width * bits + 31) / 32 * 4;
        topDown_ = topDown;
        dc_ = CreateCompatibleDC(nullptr);
        old_ = SelectObject(dc_, bitmap_);
    }
    ~DibCanvas()
    {
        SelectObject(dc_, old_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    DibCanvas(const DibCanvas&) = delete;
    DibCanvas& operator=(const DibCanvas&) = delete;

    bool ok() const { return bitmap_ && bytes_; }
    HDC dc() const { return dc_; }
    // The pixel's bytes in the section: blue, green, red (and alpha at 32 bits).
    BYTE* pixel(int x, int y) const
    {
        return bytes_ + static_cast<size_t>(topDown_ ? y : height_ - 1 - y) * stride_ + x * (bits_ / 8);
    }
    void write(int x, int y, COLORREF color, BYTE alpha = 0xFF) const
    {
        BYTE* p = pixel(x, y);
        p[0] = GetBValue(color);
        p[1] = GetGValue(color);
        p[2] = GetRValue(color);
        if (bits_ == 32)
            p[3] = alpha;
    }
    void fill(COLORREF (*color)(int x, int y)) const
    {
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x)
                write(x, y, color(x, y));
    }

private:
    int width_;
    int height_;
    int bits_;
    bool topDown_ = false;
    int stride_ = 0;
    HBITMAP bitmap_ = nullptr;
    BYTE* bytes_ = nullptr;
    HDC dc_ = nullptr;
    HGDIOBJ old_ = nullptr;
};

COLORREF pattern(int x, int y)
{
    return RGB(10 + x * 20, 100 + y * 30, 7 * x + 11 * y);
}

COLORREF otherPattern(int x, int y)
{
    return RGB(200 - x * 20, 5 + y * 3, 250);
}

// The whole canvas against what a copy of `source` (pattern) from (sx, sy) to the rectangle
// `to` leaves: the rectangle, cut to `clip` and to the pixels on the source, holds the pattern;
// everything else stays white.
void expectCopied(const MemoryCanvas& dest, SIZE destSize, RECT to, RECT clip, SIZE sourceSize, POINT from)
{
    for (int y = 0; y < destSize.cy; ++y) {
        for (int x = 0; x < destSize.cx; ++x) {
            const int sx = x - to.left + from.x;
            const int sy = y - to.top + from.y;
            const bool copied = x >= to.left && x < to.right && y >= to.top && y < to.bottom && x >= clip.left &&
                                x < clip.right && y >= clip.top && y < clip.bottom && sx >= 0 && sx < sourceSize.cx &&
                                sy >= 0 && sy < sourceSize.cy;
            ASSERT_EQ(dest.at(x, y), copied ? pattern(sx, sy) : kWhite) << "at " << x << "," << y;
        }
    }
}

}  // namespace

TEST(DibBlits, BitsWrittenBetweenBlitsShowInTheNextBlit)
{
    UiDevice device;
    for (const int bits : {24, 32}) {
        for (const bool topDown : {false, true}) {
            SCOPED_TRACE(testing::Message() << bits << " bits, top-down " << topDown);
            DibCanvas source(4, 3, bits, topDown);
            ASSERT_TRUE(source.ok());
            source.fill(pattern);
            MemoryCanvas dest(4, 3);
            // Only the top row is read first; the rows below are written before anything reads them.
            ASSERT_TRUE(BitBlt(dest.dc(), 0, 0, 4, 1, source.dc(), 0, 0, SRCCOPY));
            EXPECT_EQ(dest.at(3, 0), pattern(3, 0));
            source.write(3, 0, kRed);
            source.write(0, 2, kBlue);
            ASSERT_TRUE(BitBlt(dest.dc(), 0, 0, 4, 3, source.dc(), 0, 0, SRCCOPY));
            EXPECT_EQ(dest.at(3, 0), kRed);
            EXPECT_EQ(dest.at(0, 2), kBlue);
            EXPECT_EQ(dest.at(1, 1), pattern(1, 1));
            // A pixel drawn through the DC, then written back by the caller to what it was before.
            ASSERT_NE(SetPixel(source.dc(), 1, 1, kGreen), static_cast<COLORREF>(-1));
            EXPECT_EQ(source.pixel(1, 1)[1], 0xFF);
            source.write(1, 1, pattern(1, 1));
            ASSERT_TRUE(BitBlt(dest.dc(), 0, 0, 4, 3, source.dc(), 0, 0, SRCCOPY));
            EXPECT_EQ(dest.at(1, 1), pattern(1, 1));
            // The whole picture replaced: a stretch, a keyed copy and a brush see it too.
            source.fill(otherPattern);
            ASSERT_TRUE(StretchBlt(dest.dc(), 0, 0, 4, 3, source.dc(), 0, 0, 4, 3, SRCCOPY));
            EXPECT_EQ(dest.at(2, 2), otherPattern(2, 2));
            source.write(2, 2, kBlue);
            ASSERT_TRUE(TransparentBlt(dest.dc(), 0, 0, 4, 3, source.dc(), 0, 0, 4, 3, kRed));
            EXPECT_EQ(dest.at(2, 2), kBlue);
            source.write(0, 0, kGreen);
            HBITMAP picture = static_cast<HBITMAP>(GetCurrentObject(source.dc(), OBJ_BITMAP));
            HBRUSH brush = CreatePatternBrush(picture);
            ASSERT_NE(brush, nullptr);
            RECT first {0, 0, 1, 1};
            FillRect(dest.dc(), &first, brush);
            EXPECT_EQ(dest.at(0, 0), kGreen);
            DeleteObject(brush);
        }
    }
}

TEST(DibBlits, UnstretchedCopiesKeepToClipAndSurfaces)
{
    UiDevice device;
    const SIZE sourceSize {5, 4};
    const SIZE destSize {6, 5};
    const RECT noClip {-100, -100, 100, 100};
    struct Case {
        const char* name;
        RECT to;    // as normalised: the copy's rectangle on the destination
        POINT from;  // the rectangle's top-left on the source
        RECT clip;
        int width;  // as passed: negative mirrors both rectangles alike, which copies straight
        int height;
    } cases[] = {
            {"whole", {0, 0, 5, 4}, {0, 0}, noClip, 5, 4},
            {"inner part", {2, 1, 4, 3}, {1, 2}, noClip, 2, 2},
            {"one pixel", {5, 4, 6, 5}, {4, 3}, noClip, 1, 1},
            {"clipped", {0, 0, 5, 4}, {0, 0}, {1, 1, 3, 5}, 5, 4},
            {"past the destination's edges", {-2, -1, 6, 5}, {0, 0}, noClip, 8, 6},
            {"from before the source", {1, 1, 6, 5}, {-2, -1}, noClip, 5, 4},
            {"past the source's end", {0, 0, 6, 5}, {2, 1}, noClip, 6, 5},
            {"off the source", {0, 0, 3, 3}, {6, 0}, noClip, 3, 3},
            {"mirrored both ways", {1, 1, 3, 3}, {2, 1}, noClip, -2, -2},
            {"empty", {1, 1, 1, 1}, {0, 0}, noClip, 0, 0},
    };
    for (const int bits : {24, 32}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << ", " << bits << " bits");
            DibCanvas source(sourceSize.cx, sourceSize.cy, bits);
            ASSERT_TRUE(source.ok());
            source.fill(pattern);
            MemoryCanvas dest(destSize.cx, destSize.cy);
            if (c.clip.left != noClip.left)
                IntersectClipRect(dest.dc(), c.clip.left, c.clip.top, c.clip.right, c.clip.bottom);
            const int x = c.width < 0 ? c.to.right : c.to.left;
            const int y = c.height < 0 ? c.to.bottom : c.to.top;
            const int sx = c.from.x + (c.width < 0 ? -c.width : 0);
            const int sy = c.from.y + (c.height < 0 ? -c.height : 0);
            ASSERT_TRUE(BitBlt(dest.dc(), x, y, c.width, c.height, source.dc(), sx, sy, SRCCOPY));
            expectCopied(dest, destSize, c.to, c.clip, sourceSize, c.from);
        }
    }
    // Through viewport origins on both sides.
    DibCanvas source(sourceSize.cx, sourceSize.cy, 24);
    source.fill(pattern);
    MemoryCanvas dest(destSize.cx, destSize.cy);
    SetViewportOrgEx(dest.dc(), 1, 1, nullptr);
    SetViewportOrgEx(source.dc(), -1, 0, nullptr);
    ASSERT_TRUE(BitBlt(dest.dc(), 0, 0, 3, 2, source.dc(), 2, 1, SRCCOPY));
    SetViewportOrgEx(dest.dc(), 0, 0, nullptr);
    expectCopied(dest, destSize, RECT {1, 1, 4, 3}, noClip, sourceSize, POINT {1, 1});
}

TEST(DibBlits, CopiesOntoThemselvesAndKeepAlpha)
{
    UiDevice device;
    // Overlapping source and destination on one surface: the source as it was before the copy.
    DibCanvas strip(5, 1, 24);
    strip.fill(pattern);
    ASSERT_TRUE(BitBlt(strip.dc(), 1, 0, 4, 1, strip.dc(), 0, 0, SRCCOPY));
    EXPECT_EQ(GetPixel(strip.dc(), 0, 0), pattern(0, 0));
    for (int x = 1; x < 5; ++x)
        EXPECT_EQ(GetPixel(strip.dc(), x, 0), pattern(x - 1, 0)) << x;

    // Into a 32-bit section: an opaque source arrives opaque, a 32-bit one keeps its alpha.
    struct Case {
        int sourceBits;
        BYTE sourceAlpha;
        BYTE expected;
    } cases[] = {{24, 0x00, 0xFF}, {32, 0x80, 0x80}, {32, 0x00, 0x00}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sourceBits << " bits, alpha " << int(c.sourceAlpha));
        DibCanvas source(2, 2, c.sourceBits);
        DibCanvas dest(2, 2, 32);
        ASSERT_TRUE(source.ok() && dest.ok());
        source.write(1, 0, RGB(1, 2, 3), c.sourceAlpha);
        ASSERT_TRUE(BitBlt(dest.dc(), 0, 0, 2, 2, source.dc(), 0, 0, SRCCOPY));
        const BYTE* p = dest.pixel(1, 0);
        EXPECT_EQ(p[0], 3);
        EXPECT_EQ(p[1], 2);
        EXPECT_EQ(p[2], 1);
        EXPECT_EQ(p[3], c.expected);
    }
    // A compatible bitmap nothing has drawn on yet is opaque black too.
    HDC memory = CreateCompatibleDC(nullptr);
    HBITMAP blank = CreateCompatibleBitmap(memory, 2, 2);
    HGDIOBJ old = SelectObject(memory, blank);
    DibCanvas dest(2, 2, 32);
    dest.write(0, 1, kWhite, 0x00);
    ASSERT_TRUE(BitBlt(dest.dc(), 0, 0, 2, 2, memory, 0, 0, SRCCOPY));
    EXPECT_EQ(dest.pixel(0, 1)[3], 0xFF);
    EXPECT_EQ(dest.pixel(0, 1)[0], 0);
    SelectObject(memory, old);
    DeleteObject(blank);
    DeleteDC(memory);
}
