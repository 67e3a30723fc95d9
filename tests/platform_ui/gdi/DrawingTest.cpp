/*
 * Drives the GDI-style drawing calls for shapes, clipping, blits, DIB sections, text, icons and
 * system colours, and compares the results with exact expected values. Most tests draw into a
 * MemoryCanvas, a memory context over a white bitmap, then sample it with at() or turn an area
 * into a map of '#' and '.' with rows(). Each test creates its UiDevice before its canvases,
 * windows or threads, so those declared after it are destroyed while the device still exists.
 * Pens, fonts and bitmaps selected into a context are swapped out again before they are deleted.
 */
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/internal/Canvas.h"
#include "platform_ui/UiTestSupport.h"
#include "platform_ui/gdi/GdiTestSupport.h"

using namespace uitest;

namespace {

// Makes a font of the fixed test face. A positive lfHeight asks for the height of the whole
// character cell, so testFont(5, 10) gives cells 5 wide and 10 high, the numbers the measuring
// test counts with. The caller owns the font and deletes it once it is no longer selected.
HFONT testFont(int width, int height)
{
    LOGFONTW lf {};
    lf.lfHeight = height;
    lf.lfWidth = width;
    // The + 1 takes the terminating zero along. The count is in bytes, hence the factor, and the
    // name with its terminator has to fit the LF_FACESIZE characters of lfFaceName.
    std::memcpy(lf.lfFaceName, kTestFontFace, (std::char_traits<char16_t>::length(kTestFontFace) + 1) * sizeof(WCHAR));
    return CreateFontIndirectW(&lf);
}

}  // namespace

TEST(Shapes, RectangleLineAndFramePixelsAreExact)
{
    UiDevice device;
    MemoryCanvas canvas(8, 6);
    HPEN pen = CreatePen(PS_SOLID, 1, kRed);
    HBRUSH brush = CreateSolidBrush(kBlue);
    // The previous pen and brush are kept so that they can go back before the test's own are
    // deleted.
    HGDIOBJ oldPen = SelectObject(canvas.dc(), pen);
    HGDIOBJ oldBrush = SelectObject(canvas.dc(), brush);
    // The right and bottom edges are left out: (1, 1, 5, 4) covers columns 1 to 4 and rows 1 to 3.
    // The red pen takes the border, which leaves (2, 2) and (3, 2) to the blue brush.
    Rectangle(canvas.dc(), 1, 1, 5, 4);
    EXPECT_EQ(canvas.rows(0, 0, 6, 5, kRed), "......\n.####.\n.#..#.\n.####.\n......\n");
    EXPECT_EQ(canvas.at(2, 2), kBlue);
    // A line leaves out its last point.
    MoveToEx(canvas.dc(), 0, 5, nullptr);
    // From (0, 5) to (4, 5) this paints columns 0 to 3.
    LineTo(canvas.dc(), 4, 5);
    EXPECT_EQ(canvas.rows(0, 5, 8, 6, kRed), "####....\n");
    RECT frame {5, 0, 8, 3};
    // FrameRect draws a border one pixel wide with a brush, not with the selected pen. In this 3 x
    // 3 frame only the middle pixel (6, 1) stays open.
    FrameRect(canvas.dc(), &frame, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(canvas.rows(5, 0, 8, 3, kBlack), "###\n#.#\n###\n");
    // The null brush fills nothing.
    RECT none {0, 0, 8, 6};
    FillRect(canvas.dc(), &none, static_cast<HBRUSH>(GetStockObject(NULL_BRUSH)));
    // The rectangle's blue interior lies inside the area given to the null brush, so any fill
    // would have changed this pixel.
    EXPECT_EQ(canvas.at(2, 2), kBlue);
    SelectObject(canvas.dc(), oldPen);
    SelectObject(canvas.dc(), oldBrush);
    DeleteObject(pen);
    DeleteObject(brush);
}

TEST(Shapes, ClipRectanglesAndSavedStatesLimitDrawing)
{
    UiDevice device;
    MemoryCanvas canvas(6, 4);
    HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    RECT all {0, 0, 6, 4};
    // The number returned names this saved state. RestoreDC takes it to bring back the clip as it
    // was before the two calls below.
    const int saved = SaveDC(canvas.dc());
    // This leaves columns 1 to 4 of rows 1 and 2. Taking out column 2 next splits the area into
    // column 1 and columns 3 to 4, and a region of more than one rectangle is reported as
    // COMPLEXREGION.
    IntersectClipRect(canvas.dc(), 1, 1, 5, 3);
    ExcludeClipRect(canvas.dc(), 2, 1, 3, 3);
    RECT box {};
    EXPECT_EQ(GetClipBox(canvas.dc(), &box), COMPLEXREGION);
    // The fill asks for the whole canvas, so the pattern that appears is the shape of the clip
    // itself.
    FillRect(canvas.dc(), &all, black);
    EXPECT_EQ(canvas.rows(0, 0, 6, 4, kBlack), "......\n.#.##.\n.#.##.\n......\n");
    RestoreDC(canvas.dc(), saved);
    // The viewport origin moves logical (0, 0); the clip is gone with the restored state.
    SetViewportOrgEx(canvas.dc(), 5, 3, nullptr);
    // With the origin at (5, 3) this one-pixel rectangle lands on the last pixel of the 6 x 4
    // canvas, which the earlier clip would have kept out.
    RECT corner {0, 0, 1, 1};
    FillRect(canvas.dc(), &corner, black);
    // The origin has to go back before sampling, because at() reads through the same context in
    // logical coordinates: at(5, 3) would otherwise ask for device pixel (10, 6).
    SetViewportOrgEx(canvas.dc(), 0, 0, nullptr);
    EXPECT_EQ(canvas.at(5, 3), kBlack);
    EXPECT_EQ(canvas.at(0, 0), kWhite);
    // Column 6 is one past the right edge, and GetPixel answers CLR_INVALID outside the bitmap.
    EXPECT_EQ(canvas.at(6, 0), CLR_INVALID);
}

TEST(Shapes, SolidFillsKeepToAClipSetThroughCairo)
{
    // Solid fills write pixels themselves; a clip a drawing call gave the Cairo context still holds.
    UiDevice device;
    MemoryCanvas canvas(6, 3);
    {
        // The Canvas lives in a block of its own, so it is destroyed before the pixels are read
        // back through GetPixel.
        platform::ui::Canvas drawing(canvas.dc());
        ASSERT_TRUE(drawing.ok());
        cairo_t* cr = drawing.cr();
        // The Cairo clip lets through columns 2 and 3 only, so the red fill below reaches those
        // two columns in all three rows.
        cairo_rectangle(cr, 2, 0, 2, 3);
        cairo_clip(cr);
        drawing.fillRect(RECT {0, 0, 6, 3}, kRed);
        // The new clip is cut with the one already set through Cairo and does not replace it: row
        // 1 and columns 2 to 3 leave two pixels. The blue fill covers the red there, which is why
        // the red map has an empty middle row.
        drawing.narrowClip(RECT {0, 1, 6, 2});
        drawing.fillRect(RECT {0, 0, 6, 3}, kBlue);
    }
    EXPECT_EQ(canvas.rows(0, 0, 6, 3, kRed), "..##..\n......\n..##..\n");
    EXPECT_EQ(canvas.rows(0, 0, 6, 3, kBlue), "......\n..##..\n......\n");
}

TEST(Blits, CopyStretchAndRasterOperations)
{
    UiDevice device;
    MemoryCanvas source(2, 2);
    // Four different colours, red and green above blue and black, so that a swapped row or column
    // shows in the result.
    SetPixel(source.dc(), 0, 0, kRed);
    SetPixel(source.dc(), 1, 0, kGreen);
    SetPixel(source.dc(), 0, 1, kBlue);
    SetPixel(source.dc(), 1, 1, kBlack);
    {
        MemoryCanvas dest(4, 4);
        // Each source pixel becomes a block of 2 x 2: red fills the top-left block and black the
        // bottom-right one.
        ASSERT_TRUE(StretchBlt(dest.dc(), 0, 0, 4, 4, source.dc(), 0, 0, 2, 2, SRCCOPY));
        EXPECT_EQ(dest.rows(0, 0, 4, 4, kRed), "##..\n##..\n....\n....\n");
        EXPECT_EQ(dest.rows(0, 0, 4, 4, kBlack), "....\n....\n..##\n..##\n");
        // Shrinking takes the nearest pixel, a negative width mirrors.
        MemoryCanvas small(2, 1);
        // The source here is the top two rows of dest, red red green green, so two columns shrink
        // into each pixel and give red, green.
        StretchBlt(small.dc(), 0, 0, 2, 1, dest.dc(), 0, 0, 4, 2, SRCCOPY);
        EXPECT_EQ(small.at(0, 0), kRed);
        EXPECT_EQ(small.at(1, 0), kGreen);
        // With x = 2 and width -2 the destination runs leftwards over columns 1 and 0. Source
        // column 0, red, therefore ends up in column 1.
        StretchBlt(small.dc(), 2, 0, -2, 1, source.dc(), 0, 0, 2, 1, SRCCOPY);
        EXPECT_EQ(small.at(0, 0), kGreen);
        EXPECT_EQ(small.at(1, 0), kRed);
    }
    // One raster operation a row, worked out bit by bit on the colour channels with red as the
    // source. Red or blue gives magenta; red and yellow keeps red; red xor yellow clears red and
    // leaves green; the inverse of red is cyan. Whiteness ignores both source and destination.
    struct Case {
        const char* name;
        DWORD rop;
        COLORREF dest;
        COLORREF expected;  // at (0, 0), where the source is red
    } cases[] = {
            {"copy", SRCCOPY, kBlue, kRed},
            {"or", SRCPAINT, kBlue, RGB(255, 0, 255)},
            {"and", SRCAND, RGB(255, 255, 0), kRed},
            {"xor", SRCINVERT, RGB(255, 255, 0), kGreen},
            {"not source", NOTSRCCOPY, kBlue, RGB(0, 255, 255)},
            {"whiteness", WHITENESS, kBlue, kWhite},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The blit goes to the middle of a 3 x 3 canvas, so the corner checked below shows that
        // nothing outside its one pixel was written.
        MemoryCanvas dest(3, 3);
        SetPixel(dest.dc(), 1, 1, c.dest);
        EXPECT_TRUE(BitBlt(dest.dc(), 1, 1, 1, 1, source.dc(), 0, 0, c.rop));
        EXPECT_EQ(dest.at(1, 1), c.expected);
        EXPECT_EQ(dest.at(0, 0), kWhite);
    }
    MemoryCanvas dest(1, 1);
    // SRCCOPY needs a source, so a null source context makes the call fail.
    EXPECT_FALSE(BitBlt(dest.dc(), 0, 0, 1, 1, nullptr, 0, 0, SRCCOPY));
    // A raster operation code that is not supported is refused, and the last error is read
    // straight after this call, before another one can change it.
    EXPECT_FALSE(BitBlt(dest.dc(), 0, 0, 1, 1, source.dc(), 0, 0, 0x00123456));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(Blits, TransparentKeyAndAlphaBlending)
{
    UiDevice device;
    MemoryCanvas source(2, 1);
    SetPixel(source.dc(), 0, 0, RGB(255, 0, 255));  // the key
    SetPixel(source.dc(), 1, 0, kRed);
    MemoryCanvas dest(2, 1);
    RECT all {0, 0, 2, 1};
    // Black differs from both the key colour and the canvas's own white, so a skipped pixel can be
    // told from a copied one.
    FillRect(dest.dc(), &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    ASSERT_TRUE(TransparentBlt(dest.dc(), 0, 0, 2, 1, source.dc(), 0, 0, 2, 1, RGB(255, 0, 255)));
    EXPECT_EQ(dest.at(0, 0), kBlack);
    EXPECT_EQ(dest.at(1, 0), kRed);

    // A constant alpha mixes the source and the destination.
    BLENDFUNCTION half {AC_SRC_OVER, 0, 128, 0};
    ASSERT_TRUE(AlphaBlend(dest.dc(), 0, 0, 1, 1, source.dc(), 1, 0, 1, 1, half));
    EXPECT_EQ(dest.at(0, 0), RGB(128, 0, 0));

    // A 32-bit source with premultiplied alpha: opaque, half and clear pixels.
    BITMAPINFO info {};
    // The height of -1 makes the rows top-down, and three pixels of 32 bits need no padding.
    info.bmiHeader = BITMAPINFOHEADER {sizeof(BITMAPINFOHEADER), 3, -1, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP argb = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(argb, nullptr);
    // Each number reads as alpha, red, green, blue from the high byte down. Premultiplied means
    // the colour is already scaled by its alpha: half blue has alpha 0x80 and blue 0x80, not 0xFF.
    const uint32_t pixels[3] = {0xFF0000FFu, 0x80000080u, 0x00000000u};  // blue, half blue, nothing
    std::memcpy(bits, pixels, sizeof(pixels));
    HDC alphaDc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(alphaDc, argb);
    MemoryCanvas target(3, 1);
    // AC_SRC_ALPHA turns on the alpha of each pixel, and the constant 255 leaves it unscaled.
    BLENDFUNCTION perPixel {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    ASSERT_TRUE(AlphaBlend(target.dc(), 0, 0, 3, 1, alphaDc, 0, 0, 3, 1, perPixel));
    EXPECT_EQ(target.at(0, 0), kBlue);
    // Over white, the destination keeps 127 parts of 255. Red and green become 0 + 127, and blue
    // becomes 128 + 127 = 255.
    EXPECT_EQ(target.at(1, 0), RGB(127, 127, 255));
    EXPECT_EQ(target.at(2, 0), kWhite);
    // The section leaves the context before either is deleted.
    SelectObject(alphaDc, old);
    DeleteDC(alphaDc);
    DeleteObject(argb);
}

TEST(Bitmaps, DibSectionKeepsBottomUpPaddedRows)
{
    UiDevice device;
    BITMAPINFO info {};
    // A positive height makes the section bottom-up, so the top row is the second one in memory.
    info.bmiHeader = BITMAPINFOHEADER {sizeof(BITMAPINFOHEADER), 3, 2, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(dib, nullptr);
    BITMAP bm {};
    // GetObjectW returns the number of bytes it wrote, so a full BITMAP is the sign of success.
    ASSERT_EQ(GetObjectW(dib, sizeof(bm), &bm), static_cast<int>(sizeof(bm)));
    EXPECT_EQ(bm.bmWidthBytes, 12);  // 9 bytes of pixels, padded to 4
    auto* bytes = static_cast<BYTE*>(bits);
    // The first row in memory is the bottom row; pixels are blue, green, red.
    bytes[0] = 0xFF;       // bottom-left: blue
    // Byte 12 starts the second row in memory, the top one, and offset 2 is the red byte of its
    // first pixel.
    bytes[12 + 2] = 0xFF;  // top-left: red
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, dib);
    // GetPixel counts rows from the top, so y = 1 is the row that comes first in memory.
    EXPECT_EQ(GetPixel(dc, 0, 1), kBlue);
    EXPECT_EQ(GetPixel(dc, 0, 0), kRed);
    // Drawing into the DC writes the section's own bytes.
    SetPixel(dc, 2, 0, kGreen);
    // Column 2 of the top row starts at 12 + 2 * 3 = 18. Its green byte is the next one, and its
    // blue byte at 18 has to stay 0.
    EXPECT_EQ(bytes[12 + 6 + 1], 0xFF);
    EXPECT_EQ(bytes[12 + 6 + 0], 0);
    EXPECT_EQ(bytes[9], 0);  // padding stays untouched
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(dib);
}

// A section is refused when its pixels need more than the device has available, by the same
// rows the caller would fill: the limit is the device's memory, not the host's.
TEST(Bitmaps, DibSectionsLargerThanTheDevicesMemoryAreRefused)
{
    UiDevice device;
    // AvailPhys sets the limit the cases below sit on or just beyond: 1 200 000 bytes.
    device.profile("[Screen]\nWidth=480\nHeight=640\n[Memory]\nAvailPhys=1200000\n");
    // A row takes width * bits / 8 bytes rounded up to a multiple of 4, and the sign of the height
    // does not change the total. For 401 pixels of 24 bits that is 1203, padded to 1204, times
    // 1000 rows: 4000 bytes too many. For 300 pixels of 32 bits, 1001 rows need 1 201 200 bytes.
    struct Case {
        LONG width;
        LONG height;
        WORD bits;
        bool made;
    } cases[] = {
            {400, 1000, 24, true},    // 1 200 000 bytes: all there is
            {401, 1000, 24, false},   // 1 204 000 bytes
            {300, -1000, 32, true},   // top-down, 1 200 000 bytes
            {300, -1001, 32, false},
            {1, 1000, 24, true},      // 3 bytes padded to 4 a row
            {99, 4001, 24, false},    // 297 bytes padded to 300 a row: 1 200 300 bytes
            {99, 4000, 24, true},     // 1 200 000 bytes with the padding
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " x " + std::to_string(c.bits));
        BITMAPINFO info {};
        info.bmiHeader = BITMAPINFOHEADER {sizeof(BITMAPINFOHEADER), c.width, c.height, 1, c.bits, BI_RGB, 0, 0, 0, 0, 0};
        // Starting from a pointer that is not null shows that a refused call sets it to null, and
        // does not merely leave it alone.
        void* bits = reinterpret_cast<void*>(1);
        // Cleared in every round so that an error left by an earlier case cannot pass for this
        // one's.
        SetLastError(0);
        HBITMAP dib = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        EXPECT_EQ(dib != nullptr, c.made);
        EXPECT_EQ(bits != nullptr, c.made);
        if (!c.made) {
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
        }
        if (dib)
            DeleteObject(dib);
    }
}

TEST(Text, TheFixedTestFontMeasuresExactly)
{
    UiDevice device;
    MemoryCanvas canvas(60, 40);
    HFONT font = testFont(5, 10);
    HGDIOBJ old = SelectObject(canvas.dc(), font);
    SIZE size {};
    // Four characters of 5 pixels each make 20, and the height is one cell.
    ASSERT_TRUE(GetTextExtentPoint32W(canvas.dc(), u"abcd", 4, &size));
    EXPECT_EQ(size.cx, 20);
    EXPECT_EQ(size.cy, 10);
    TEXTMETRICW tm {};
    ASSERT_TRUE(GetTextMetricsW(canvas.dc(), &tm));
    EXPECT_EQ(tm.tmHeight, 10);
    EXPECT_EQ(tm.tmAveCharWidth, 5);
    int fit = 0;
    int dx[4] {};
    // In 12 pixels "ab" fits with 10, while a third character would need 15. The array holds the
    // running widths of all four characters, not just of those that fit, so its last entry is the
    // full 20.
    GetTextExtentExPointW(canvas.dc(), u"abcd", 4, 12, &fit, dx, &size);
    EXPECT_EQ(fit, 2);
    EXPECT_EQ(dx[3], 20);

    // Rectangles as DT_CALCRECT should return them, counted in cells of 5 x 10. With 27 pixels to
    // break in, "aa bb" takes 25 and "cc" moves to a second line, giving 25 x 20. Without
    // DT_NOPREFIX the '&' is not counted, so "&File" measures as four characters.
    struct Case {
        const char16_t* text;
        UINT format;
        int width;  // of the rectangle given
        RECT expected;
    } cases[] = {
            {u"abc", DT_SINGLELINE, 100, {0, 0, 15, 10}},
            {u"&File", 0, 100, {0, 0, 20, 10}},  // the prefix mark takes no room
            {u"&File", DT_NOPREFIX, 100, {0, 0, 25, 10}},
            {u"aa bb cc", DT_WORDBREAK, 27, {0, 0, 25, 20}},
            {u"one\ntwo", 0, 100, {0, 0, 15, 20}},
            {u"abcdefghij", DT_SINGLELINE | DT_END_ELLIPSIS, 30, {0, 0, 30, 10}},  // measured shortened
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(reinterpret_cast<const char*>(c.text));
        // The bottom starts at 0 and the right at the width allowed. DT_CALCRECT only measures: it
        // draws nothing and writes the size found into r.
        RECT r {0, 0, c.width, 0};
        DrawTextW(canvas.dc(), c.text, -1, &r, c.format | DT_CALCRECT);
        EXPECT_TRUE(EqualRect(&r, &c.expected)) << r.left << "," << r.top << "," << r.right << "," << r.bottom;
    }
    // Centred text: the glyph boxes of "ab" start 20 pixels in for a 50-pixel line of 10.
    SetBkMode(canvas.dc(), TRANSPARENT);
    SetTextColor(canvas.dc(), kBlack);
    RECT line {0, 20, 50, 30};
    // The text is 10 wide, so it starts at (50 - 10) / 2 = 20 and its cells end before column 30.
    // The samples below look just before it, inside the first glyph, and at the last column of the
    // second cell, which stays white.
    DrawTextW(canvas.dc(), u"ab", 2, &line, DT_CENTER | DT_SINGLELINE);
    EXPECT_EQ(canvas.at(19, 25), kWhite);
    EXPECT_EQ(canvas.at(21, 25), kBlack);
    EXPECT_EQ(canvas.at(29, 25), kWhite);
    SelectObject(canvas.dc(), old);
    DeleteObject(font);
}

TEST(Text, TahomaIsServedByTheProfilesMapping)
{
    UiDevice device;
    MemoryCanvas canvas(10, 10);
    LOGFONTW lf {};
    // A negative height asks for the character height without the internal leading, so the line
    // measured below may be taller than 13 but not shorter.
    lf.lfHeight = -13;
    lf.lfWeight = FW_BOLD;
    std::memcpy(lf.lfFaceName, u"Tahoma", 7 * sizeof(WCHAR));
    HFONT font = CreateFontIndirectW(&lf);
    HGDIOBJ old = SelectObject(canvas.dc(), font);
    SIZE narrow {};
    SIZE wide {};
    GetTextExtentPoint32W(canvas.dc(), u"iii", 3, &narrow);
    GetTextExtentPoint32W(canvas.dc(), u"WWW", 3, &wide);
    // A face of fixed width would give both strings the same extent, so this shows that a
    // proportional font was found.
    EXPECT_GT(wide.cx, narrow.cx);
    EXPECT_GE(narrow.cy, 13);
    SelectObject(canvas.dc(), old);
    DeleteObject(font);
}

TEST(Text, TheFaceIsAnsweredByItsDeviceNameNeverByAHostFamily)
{
    UiDevice device;
    // This gives the device a face named Courier New that is drawn with a font of the host. The
    // host's name must not come back from GetTextFaceW.
    device.profile("[Fonts]\nCourier New=DejaVu Sans Mono\n");
    MemoryCanvas canvas(10, 10);
    WCHAR face[LF_FACESIZE] {};
    // The count returned leaves out the terminating zero: 6 for "Tahoma".
    ASSERT_EQ(GetTextFaceW(canvas.dc(), LF_FACESIZE, face), 6) << "the system font";
    EXPECT_EQ(std::u16string(face), u"Tahoma");
    // The answer takes the device's own spelling, whatever the case of the request: "courier new"
    // comes back as "Courier New". A name the device does not have is answered with Tahoma, and
    // that holds for DejaVu Sans Mono too, although the profile uses it as the target of a
    // mapping.
    struct Case {
        const char16_t* selected;
        const char16_t* answered;
    } cases[] = {
            {u"Tahoma", u"Tahoma"},
            {u"TAHOMA", u"Tahoma"},
            {u"courier new", u"Courier New"},
            {u"", u"Tahoma"},
            {u"Wingdings", u"Tahoma"},
            {u"DejaVu Sans Mono", u"Tahoma"},
            {kTestFontFace, kTestFontFace},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.selected, c.selected + std::char_traits<char16_t>::length(c.selected)));
        LOGFONTW lf {};
        lf.lfHeight = -13;
        // Only the characters are copied; the terminator comes from lf being zeroed in every
        // round.
        std::copy_n(c.selected, std::char_traits<char16_t>::length(c.selected), lf.lfFaceName);
        HFONT font = CreateFontIndirectW(&lf);
        HGDIOBJ old = SelectObject(canvas.dc(), font);
        // Cleared so that the end of a longer name from the case before cannot stay behind the new
        // answer.
        std::fill(std::begin(face), std::end(face), u'\0');
        const int length = GetTextFaceW(canvas.dc(), LF_FACESIZE, face);
        EXPECT_EQ(std::u16string(face), c.answered);
        EXPECT_EQ(length, static_cast<int>(std::char_traits<char16_t>::length(c.answered)));
        SelectObject(canvas.dc(), old);
        DeleteObject(font);
    }
}

TEST(Text, ALineLooksLikeItsCharactersDrawnOneByOne)
{
    // Glyphs whose pixels meet (an italic "ff", "//", "VA" without kerning) are drawn one over the
    // other, whether a line goes to the screen at once or character by character.
    UiDevice device;
    struct Case {
        const char16_t* text;
        int height;
        int weight;
        bool italic;
    } cases[] = {
            {u"ffi fj rv Tj // \\\\ VA Wwy", -13, FW_NORMAL, false},
            {u"ffi fj rv Tj // \\\\ VA Wwy", -21, FW_BOLD, false},
            {u"ffff jjjj //// xyzzy", -21, FW_NORMAL, true},
            {u"Item A Storage card", -11, FW_NORMAL, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        LOGFONTW lf {};
        lf.lfHeight = c.height;
        lf.lfWeight = c.weight;
        lf.lfItalic = c.italic;
        std::memcpy(lf.lfFaceName, u"Tahoma", 7 * sizeof(WCHAR));
        HFONT font = CreateFontIndirectW(&lf);
        // One canvas gets the line in a single call and the other gets it with the position of
        // each character given. Both use the same font, colour and starting point, so any
        // difference comes from the way the line is put together.
        MemoryCanvas whole(400, 40);
        MemoryCanvas single(400, 40);
        const int length = static_cast<int>(std::char_traits<char16_t>::length(c.text));
        std::vector<int> ends(static_cast<size_t>(length));
        for (MemoryCanvas* canvas : {&whole, &single}) {
            SelectObject(canvas->dc(), font);
            SetBkMode(canvas->dc(), TRANSPARENT);
            SetTextColor(canvas->dc(), kBlack);
        }
        RECT line {4, 4, 400, 40};
        DrawTextW(whole.dc(), c.text, length, &line, DT_SINGLELINE | DT_NOPREFIX);
        // Without a pointer for the number that fits, the width limit of 0 is not applied, and
        // ends receives the running width up to each character.
        GetTextExtentExPointW(single.dc(), c.text, length, 0, nullptr, ends.data(), nullptr);
        // ExtTextOutW wants the step from each character to the next, not running widths: ends of
        // 5, 12, 15 become advances of 5, 7, 3.
        std::vector<int> advances(ends.size());
        for (size_t i = 0; i < ends.size(); ++i)
            advances[i] = ends[i] - (i ? ends[i - 1] : 0);
        ExtTextOutW(single.dc(), 4, 4, 0, nullptr, c.text, static_cast<UINT>(length), advances.data());
        // The differing pixels are counted over the whole canvas and checked once, so a failure
        // gives one number and not thousands of messages.
        int differing = 0;
        for (int y = 0; y < 40; ++y) {
            for (int x = 0; x < 400; ++x)
                differing += whole.at(x, y) != single.at(x, y);
        }
        EXPECT_EQ(differing, 0);
        // The earlier fonts were not kept, so the stock system font takes the place of this one in
        // both contexts before it is deleted.
        SelectObject(whole.dc(), GetStockObject(SYSTEM_FONT));
        SelectObject(single.dc(), GetStockObject(SYSTEM_FONT));
        DeleteObject(font);
    }
}

TEST(Icons, TheMaskLeavesWhatLiesBeneath)
{
    UiDevice device;
    // Each number holds red, green and blue from bits 16, 8 and 0, the reverse of a COLORREF. The
    // top byte is 0 in both, so the mask has to decide what is seen.
    const uint32_t colorBits[2] = {0x00FF0000u, 0x0000FF00u};  // red, green, without alpha of their own
    HBITMAP color = CreateBitmap(2, 1, 1, 32, colorBits);
    // The highest bit belongs to the leftmost pixel: 0x40 is 01 in the first two bits, opaque then
    // transparent. The second byte pads the row to the 16 bits CreateBitmap expects.
    const BYTE maskBits[2] = {0x40, 0};  // the second pixel is transparent
    HBITMAP mask = CreateBitmap(2, 1, 1, 1, maskBits);
    ICONINFO info {TRUE, 0, 0, mask, color};
    HICON icon = CreateIconIndirect(&info);
    ASSERT_NE(icon, nullptr);
    MemoryCanvas canvas(4, 2);
    ASSERT_TRUE(DrawIcon(canvas.dc(), 1, 1, icon));
    EXPECT_EQ(canvas.at(1, 1), kRed);
    EXPECT_EQ(canvas.at(2, 1), kWhite);
    // Width 4 doubles each of the two pixels, so red takes columns 0 and 1, and the transparent
    // pixel leaves columns 2 and 3 white.
    ASSERT_TRUE(DrawIconEx(canvas.dc(), 0, 0, icon, 4, 1, 0, nullptr, DI_NORMAL));  // stretched
    EXPECT_EQ(canvas.rows(0, 0, 4, 1, kRed), "##..\n");
    EXPECT_TRUE(DestroyIcon(icon));
    // The handle is no longer valid after the first call, so destroying it again fails, and so
    // does drawing with it.
    EXPECT_FALSE(DestroyIcon(icon));
    EXPECT_FALSE(DrawIcon(canvas.dc(), 0, 0, icon));
    // The icon has copies of its own, so the two bitmaps still belong to the test and are deleted
    // here.
    DeleteObject(color);
    DeleteObject(mask);
}

// A change of the system colours while another thread draws with them (a control of the system's
// colours on a screen being drawn, the scheme switched as the program starts) finishes: the two
// never wait for each other.
TEST(Shapes, SystemColoursChangeWhileAnotherThreadDraws)
{
    UiDevice device;
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    ASSERT_NE(GetSysColorBrush(COLOR_BTNFACE), nullptr);  // the shared brush is changed with it
    // Atomic because both threads add to it while the main thread polls it.
    std::atomic<int> finished {0};
    std::thread drawing([&] {
        MemoryCanvas canvas(16, 16);
        RECT box {0, 0, 16, 16};
        for (int i = 0; i < 20000; ++i)
            DrawFrameControl(canvas.dc(), &box, DFC_BUTTON, DFCS_BUTTONPUSH);
        ++finished;
    });
    std::thread changing([&] {
        const int index = COLOR_BTNFACE;
        for (int i = 0; i < 20000; ++i) {
            // Odd rounds set the original colour again. The last round, 19999, is odd, so the
            // final check finds the colour the test started with.
            const COLORREF colour = (i % 2) ? face : RGB(1, 2, 3);
            SetSysColors(1, &index, &colour);
        }
        ++finished;
    });
    // The wait has a limit, since a plain join would hang the whole run if the two threads blocked
    // each other.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (finished < 2 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (finished < 2) {
        ADD_FAILURE() << "drawing and changing the colours waited for each other";
        std::fflush(stdout);
        // Returning from here would destroy threads that are still joinable, which calls
        // std::terminate, and joining them could wait for ever. _Exit runs no destructors and may
        // leave buffered output unwritten, hence the flush before it.
        std::_Exit(1);  // the threads cannot be joined
    }
    drawing.join();
    changing.join();
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), face);
}

// Every top-level window is told of a change of the system colours, once per change; a child is
// told by its parent.
TEST(Shapes, SystemColourChangesArePostedToTopLevelWindows)
{
    UiDevice device;
    HWND top = CreateWindowExW(0, uitest::recordingClass(), u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                               nullptr);
    HWND child = CreateWindowExW(0, uitest::recordingClass(), u"", WS_CHILD, 0, 0, 5, 5, top, nullptr, nullptr,
                                 nullptr);
    // Counts the colour change messages waiting for a window and removes them, so that a second
    // call counts only what was posted since.
    const auto told = [](HWND window) {
        int count = 0;
        MSG msg;
        while (PeekMessageW(&msg, window, WM_SYSCOLORCHANGE, WM_SYSCOLORCHANGE, PM_REMOVE))
            ++count;
        return count;
    };
    const int index = COLOR_BTNFACE;
    const COLORREF face = GetSysColor(index);
    const COLORREF other = RGB(1, 2, 3);
    ASSERT_TRUE(SetSysColors(1, &index, &other));
    // The second change puts the original colour back and counts as a change of its own, which is
    // why two messages are expected.
    ASSERT_TRUE(SetSysColors(1, &index, &face));
    // The child is asked first, because PeekMessageW with a parent's handle also takes messages of
    // its children and would hide one wrongly posted here.
    EXPECT_EQ(told(child), 0);
    EXPECT_EQ(told(top), 2);
    // A call without colours fails, and the check below shows that a failed call posts nothing.
    EXPECT_FALSE(SetSysColors(1, &index, nullptr));
    EXPECT_EQ(told(top), 0);
    // Destroying the parent destroys its child window as well.
    DestroyWindow(top);
}
