/*
 * Builds small bitmap files in memory and checks that the loader reproduces their pixels or
 * refuses them with the right error code. One good file is the starting point: the loading test
 * varies its depth and row order, and the refusal test damages a field or cuts bytes off. Good
 * files go through the device's file system and loadBitmapFile, while damaged ones are passed
 * directly as bytes, and file system errors are checked last.
 */
#include <cstring>
#include <string>
#include <vector>

#include "platform/ui/gdi/GdiApi.h"
#include "platform_ui/UiTestSupport.h"
#include "platform_ui/gdi/GdiTestSupport.h"

using namespace uitest;

namespace {

// A bitmap file of 2 x 2 pixels: top-left red, top-right green, bottom-left blue, bottom-right
// white, in the given depth and row order.
std::string bmpFile(int bits, bool topDown)
{
    const int paletteColours = bits == 8 ? 4 : 0;
    // Rows are padded to a multiple of four bytes: two pixels take 4 bytes at 8 bits, and 8 bytes
    // at 24 bits (6 used) or 32 bits.
    const int stride = (2 * bits + 31) / 32 * 4;
    // File header, info header and four bytes for each palette entry: 54 at 24 or 32 bits, 70 at 8
    // bits.
    const size_t offBits = 14 + 40 + paletteColours * 4;
    std::string s(offBits + stride * 2, '\0');
    s[0] = 'B';
    s[1] = 'M';
    put32(s, 2, static_cast<unsigned>(s.size()));
    put32(s, 10, static_cast<unsigned>(offBits));
    put32(s, 14, 40);
    put32(s, 18, 2);
    // A negative height marks rows stored from the top down.
    put32(s, 22, topDown ? static_cast<unsigned>(-2) : 2u);
    put16(s, 26, 1);
    put16(s, 28, static_cast<unsigned>(bits));
    put32(s, 46, static_cast<unsigned>(paletteColours));
    // Colours as blue, green, red bytes.
    const unsigned char colours[4][3] = {{0, 0, 255}, {0, 255, 0}, {255, 0, 0}, {255, 255, 255}};
    for (int i = 0; i < paletteColours; ++i)
        std::memcpy(&s[54 + i * 4], colours[i], 3);
    for (int row = 0; row < 2; ++row) {
        // Rows are written in file order, so in a bottom-up file row 0 is the lower one and takes
        // colours 2 and 3, blue and white.
        const bool top = topDown ? row == 0 : row == 1;
        const int first = top ? 0 : 2;
        for (int x = 0; x < 2; ++x) {
            const size_t at = offBits + row * stride;
            if (bits == 8)
                s[at + x] = static_cast<char>(first + x);
            else
                std::memcpy(&s[at + x * (bits / 8)], colours[first + x], 3);
        }
    }
    return s;
}

// Reads the top row and then the bottom one, left to right, in the same order as the expected
// colours. The old bitmap is selected back so that the caller can delete this one.
std::vector<COLORREF> pixelsOf(HBITMAP bitmap)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    std::vector<COLORREF> out {GetPixel(dc, 0, 0), GetPixel(dc, 1, 0), GetPixel(dc, 0, 1), GetPixel(dc, 1, 1)};
    SelectObject(dc, old);
    DeleteDC(dc);
    return out;
}

HBITMAP load(const std::string& bytes)
{
    return platform::ui::loadBitmapBytes(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size());
}

}  // namespace

TEST(BitmapFile, LoadsEveryDepthAndRowOrder)
{
    UiDevice device;
    const std::vector<COLORREF> expected {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(255, 255, 255)};
    for (int bits : {8, 24, 32}) {
        for (bool topDown : {false, true}) {
            SCOPED_TRACE(std::to_string(bits) + (topDown ? " top-down" : " bottom-up"));
            device.write("Images/pic.bmp", bmpFile(bits, topDown));
            HBITMAP bitmap = platform::ui::loadBitmapFile(u"\\Images\\pic.bmp");
            ASSERT_NE(bitmap, nullptr);
            BITMAP bm {};
            GetObjectW(bitmap, sizeof(bm), &bm);
            EXPECT_EQ(bm.bmWidth, 2);
            EXPECT_EQ(bm.bmHeight, 2);
            // An 8-bit file comes back as a 24-bit bitmap, its palette indices already turned into
            // colours.
            EXPECT_EQ(bm.bmBitsPixel, bits == 32 ? 32 : 24);
            EXPECT_EQ(pixelsOf(bitmap), expected);
            DeleteObject(bitmap);
        }
    }
}

TEST(BitmapFile, RefusesDamagedFiles)
{
    UiDevice device;
    const std::string good = bmpFile(24, false);
    const std::string palette = bmpFile(8, false);
    // Offsets match those in bmpFile: 10 pixel offset, 14 info size, 18 width, 22 height, 26
    // planes, 28 depth, 30 compression, 46 palette count. Some values aim at the arithmetic:
    // 100000 x 100000 pixels at 24 bits need 30,000,000,000 bytes, more than 32 bits hold, and
    // height 0x80000000 has no positive counterpart in a 32-bit int.
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
            {"empty", ""},
            {"header only", good.substr(0, 14)},
            {"no signature", "XY" + good.substr(2)},
            {"pixels cut short", good.substr(0, good.size() - 1)},
            {"zero width", with32(good, 18, 0)},
            {"negative width", with32(good, 18, static_cast<unsigned>(-2))},
            {"zero height", with32(good, 22, 0)},
            {"huge width", with32(good, 18, 0x7FFFFFFF)},
            {"huge both", with32(with32(good, 18, 100000), 22, 100000)},
            {"pixel offset past the end", with32(good, 10, 0xFFFFFFF0u)},
            {"pixel offset inside the header", with32(good, 10, 4)},
            {"info size past the end", with32(good, 14, 0x10000)},
            {"info size too small", with32(good, 14, 12)},
            {"two planes", with16(good, 26, 2)},
            {"four bits", with16(good, 28, 4)},
            {"compressed", with32(good, 30, 1)},
            {"palette of 300 colours", with32(palette, 46, 300)},
            {"palette cut short", with32(palette, 46, 256)},
            {"lowest height", with32(good, 22, 0x80000000u)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the code left by the previous case, which would otherwise satisfy the check even
        // if this one set none.
        SetLastError(0);
        EXPECT_EQ(load(c.bytes), nullptr);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA);
    }
    // Makes the Images folder exist, so a missing file in it is told apart from a missing folder.
    device.write("Images/pic.bmp", good);
    EXPECT_EQ(platform::ui::loadBitmapFile(u"\\Images\\missing.bmp"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(platform::ui::loadBitmapFile(u"\\Pictures\\pic.bmp"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(platform::ui::loadBitmapFile(u"\\..\\outside.bmp"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}
