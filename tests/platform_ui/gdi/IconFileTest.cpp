// Icon files: images of every depth and PNG images, written by ImageMagick (data/icons) or built
// here, read from device files and from resources; damaged files are refused with a reason.
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/ui/gdi/GdiApi.h"
#include "platform/ui/resources/ResourceApi.h"
#include "platform_ui/UiTestSupport.h"
#include "platform_ui/gdi/GdiTestSupport.h"

// Declared outside the unnamed namespace below; inside it, this would name a different function,
// local to this file.
HINSTANCE kxUiTestResources();

using namespace uitest;

namespace {

// An icon file with one 2 x 2 image of 24 bits: top-left red, top-right green, bottom-left blue,
// bottom-right masked out.
std::string iconFile()
{
    // The directory header takes 6 bytes and its single entry 16, so the image starts at byte 22.
    const size_t image = 6 + 16;
    // Two pixels of 24 bits are 6 bytes, padded to 8; a mask row of 2 bits is padded to 4.
    const size_t colorStride = 8;
    const size_t maskStride = 4;
    // 22 + 40 for the bitmap header + 16 for colours + 8 for the mask = 86 bytes. Starting from
    // zeros leaves every field not set below at 0, such as compression and palette size.
    std::string s(image + 40 + 2 * colorStride + 2 * maskStride, '\0');
    put16(s, 2, 1);  // an icon
    put16(s, 4, 1);  // one image
    s[6] = 2;
    s[7] = 2;
    put16(s, 10, 1);
    put16(s, 12, 24);
    // The entry gives the image's length, 86 - 22 = 64, and then its offset. Both are checked
    // against the file's real size when it is loaded.
    put32(s, 14, static_cast<unsigned>(s.size() - image));
    put32(s, 18, static_cast<unsigned>(image));
    put32(s, image, 40);
    put32(s, image + 4, 2);
    put32(s, image + 8, 4);  // colour rows and mask rows
    put16(s, image + 12, 1);
    put16(s, image + 14, 24);
    // Rows bottom-up, colours as blue, green, red bytes; then the mask, set bits transparent.
    const size_t colors = image + 40;
    // The bottom row comes first: blue, then white for the pixel that is masked out.
    std::memcpy(&s[colors], "\xFF\x00\x00\xFF\xFF\xFF", 6);
    std::memcpy(&s[colors + colorStride], "\x00\x00\xFF\x00\xFF\x00", 6);
    // The first mask row is the bottom one too, and 0x40 sets the bit of its second pixel.
    s[colors + 2 * colorStride] = static_cast<char>(0x40);
    return s;
}

// The icon drawn at its own size over white: its size and its pixels, row by row.
struct Drawn {
    int width = 0;
    int height = 0;
    std::vector<COLORREF> pixels;
    // Valid only inside the icon's size; tests assert the width first, since a failed load leaves
    // pixels empty.
    COLORREF at(int x, int y) const { return pixels[static_cast<size_t>(y * width + x)]; }
};

// Takes over the icon and destroys it after drawing, so a loader's result can be passed straight
// in. For a null icon, or one whose size cannot be read, the result has width 0 and no pixels.
Drawn draw(HICON icon)
{
    Drawn d;
    BITMAP bm {};
    if (!icon || GetObjectW(reinterpret_cast<HGDIOBJ>(icon), sizeof(bm), &bm) != static_cast<int>(sizeof(bm)))
        return d;
    d.width = bm.bmWidth;
    d.height = bm.bmHeight;
    MemoryCanvas canvas(d.width, d.height);
    // A size of 0 x 0 without DI_DEFAULTSIZE draws the icon at its own size, which the canvas
    // matches.
    EXPECT_TRUE(DrawIconEx(canvas.dc(), 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL));
    for (int y = 0; y < d.height; ++y) {
        for (int x = 0; x < d.width; ++x)
            d.pixels.push_back(canvas.at(x, y));
    }
    DestroyIcon(icon);
    return d;
}

HICON loadBytes(const std::string& bytes)
{
    return platform::ui::loadIconBytes(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size());
}

std::string fixture(const char* name)
{
    return TempDeviceRoot::readHost(std::filesystem::path(KX_UI_TEST_DATA) / "icons" / name);
}

}  // namespace

TEST(IconFile, LoadsEveryKindOfImageFromDeviceFiles)
{
    UiDevice device;  // 192 dpi: the system's icon is 64 pixels
    for (const char* name : {"two.ico", "quads.ico", "half.ico", "big.ico"})
        device.write(std::string("Icons/") + name, fixture(name));
    device.write("Icons/built.ico", iconFile());

    // The image nearest the size asked: red at 16, blue with a clear corner at 32.
    Drawn small = draw(platform::ui::loadIconFile(u"\\Icons\\two.ico", 16, 16));
    ASSERT_EQ(small.width, 16);
    EXPECT_EQ(small.at(0, 0), kRed);
    EXPECT_EQ(small.at(15, 15), kRed);
    Drawn large =
            draw(static_cast<HICON>(LoadImageW(nullptr, u"\\Icons\\two.ico", IMAGE_ICON, 32, 32, LR_LOADFROMFILE)));
    ASSERT_EQ(large.width, 32);
    EXPECT_EQ(large.at(2, 2), kWhite);  // transparent by its alpha
    EXPECT_EQ(large.at(20, 20), kBlue);
    // Without a size the nearest image keeps its own; the default size scales it.
    EXPECT_EQ(draw(platform::ui::loadIconFile(u"\\Icons\\two.ico")).width, 32);
    Drawn scaled = draw(static_cast<HICON>(
            LoadImageW(nullptr, u"\\Icons\\two.ico", IMAGE_ICON, 0, 0, LR_LOADFROMFILE | LR_DEFAULTSIZE)));
    // The 32 pixel image is doubled to 64, so the edge of its clear corner moves from 8 to 16:
    // (15, 15) is still clear and (16, 16) is blue.
    ASSERT_EQ(scaled.width, 64);
    EXPECT_EQ(scaled.at(15, 15), kWhite);
    EXPECT_EQ(scaled.at(16, 16), kBlue);

    Drawn quads = draw(platform::ui::loadIconFile(u"\\Icons\\quads.ico"));  // 4 bits and a mask
    ASSERT_EQ(quads.width, 16);
    EXPECT_EQ(quads.at(1, 1), kRed);
    EXPECT_EQ(quads.at(14, 1), kGreen);
    EXPECT_EQ(quads.at(1, 14), kBlue);
    EXPECT_EQ(quads.at(14, 14), kWhite);
    Drawn half = draw(platform::ui::loadIconFile(u"\\Icons\\half.ico"));  // 1 bit
    ASSERT_EQ(half.width, 16);
    EXPECT_EQ(half.at(7, 3), kRed);
    EXPECT_EQ(half.at(8, 3), kWhite);
    Drawn png = draw(platform::ui::loadIconFile(u"\\Icons\\big.ico"));  // a PNG image of 256
    ASSERT_EQ(png.width, 256);
    EXPECT_EQ(png.at(128, 200), kGreen);
    Drawn built = draw(platform::ui::loadIconFile(u"\\Icons\\built.ico"));  // 24 bits
    ASSERT_EQ(built.width, 2);
    // The last pixel is masked out, so the white of the canvas shows in its place.
    EXPECT_EQ(built.pixels, (std::vector<COLORREF> {kRed, kGreen, kBlue, kWhite}));

    SetLastError(0);
    EXPECT_EQ(platform::ui::loadIconFile(u"\\Icons\\missing.ico"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    // The image type is refused although the file exists and loads as an icon.
    EXPECT_EQ(LoadImageW(nullptr, u"\\Icons\\two.ico", 2, 0, 0, LR_LOADFROMFILE), nullptr);  // a cursor
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(IconFile, IconResourcesAreIconFilesOrBitmaps)
{
    UiDevice device;
    Drawn quads = draw(LoadIconW(kxUiTestResources(), u"IDI_QUADS"));
    ASSERT_EQ(quads.width, 16);
    EXPECT_EQ(quads.at(14, 1), kGreen);
    Drawn doubled = draw(static_cast<HICON>(LoadImageW(kxUiTestResources(), u"IDI_QUADS", IMAGE_ICON, 32, 32, 0)));
    ASSERT_EQ(doubled.width, 32);
    // At twice the size, (28, 28) shows pixel (14, 14), which is masked out, and (2, 28) shows (1,
    // 14), which is blue.
    EXPECT_EQ(doubled.at(28, 28), kWhite);
    EXPECT_EQ(doubled.at(2, 28), kBlue);
    EXPECT_NE(LoadImageW(kxUiTestResources(), u"IDI_WARNING", IMAGE_ICON, 0, 0, 0), nullptr);  // a bitmap file
    EXPECT_EQ(LoadImageW(kxUiTestResources(), u"IDI_NONE", IMAGE_ICON, 0, 0, 0), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
}

TEST(IconFile, RefusesDamagedFilesAndSaysWhy)
{
    UiDevice device;
    const std::string good = iconFile();
    // The same 6 + 16 bytes as in iconFile(); the cases below count their offsets into the bitmap
    // header from here.
    const size_t image = 22;
    // The PNG image of big.ico, in a directory of its own.
    const std::string bigFile = fixture("big.ico");
    const std::string png = bigFile.substr(22);
    // Puts other image bytes behind the directory of the good file and corrects the length at byte
    // 14. The offset at byte 18 already says 22 and can stay.
    auto withPng = [&](const std::string& bytes) {
        std::string s = good.substr(0, image) + bytes;
        put32(s, 14, static_cast<unsigned>(bytes.size()));
        return s;
    };
    std::string flipped = png;
    // The middle byte lies well past the PNG header, so the size can still be read and the damage
    // has to be found while decoding.
    flipped[png.size() / 2] = static_cast<char>(flipped[png.size() / 2] ^ 0x55);
    // Each row changes one thing in a file that loads, so the reason logged belongs to that
    // change. A width of 40 needs 120 bytes a row, while 24 bytes follow the header. Taking 4 from
    // the image's length leaves 60 - 40 - 16 = 4 of the 8 mask bytes. With 8 bits and no palette
    // count, 256 entries of 4 bytes are expected. The PNG width is stored high byte first, so
    // 0x00400000 written low byte first reads as 0x4000, or 16384.
    struct Case {
        const char* name;
        std::string bytes;
        const char* reason;
    } cases[] = {
            {"empty", "", "shorter than its directory"},
            {"a cursor directory", with16(good, 2, 2), "not an icon directory"},
            {"no images", with16(good, 4, 0), "no images"},
            {"more images than the directory holds", with16(good, 4, 40), "directory cut short"},
            {"image past the end", with32(good, 18, 0x10000), "image outside the file"},
            {"image size past the end", with32(good, 14, 0xFFFFFFF0u), "image outside the file"},
            {"image of no bytes", with32(good, 14, 0), "image outside the file"},
            {"file cut in the image", good.substr(0, good.size() - 20), "image outside the file"},
            {"bitmap header too small", with32(good, image, 12), "bitmap header size out of range"},
            {"bitmap header past the image", with32(good, image, 0x1000), "bitmap header size out of range"},
            {"odd height", with32(good, image + 8, 3), "width or height out of range"},
            {"negative height", with32(good, image + 8, static_cast<unsigned>(-4)), "width or height out of range"},
            {"huge width", with32(good, image + 4, 0x7FFFFFFF), "width or height out of range"},
            {"zero width", with32(good, image + 4, 0), "width or height out of range"},
            {"two planes", with16(good, image + 12, 2), "planes not 1"},
            {"16 bits", with16(good, image + 14, 16), "unsupported bits per pixel"},
            {"compressed", with32(good, image + 16, 1), "compressed pixels"},
            {"palette larger than 8 bits allow", with32(with16(good, image + 14, 8), image + 32, 300),
             "palette larger than the bits allow"},
            {"palette cut short", with16(good, image + 14, 8), "palette cut short"},
            {"pixels cut short", with32(good, image + 4, 40), "pixels cut short"},
            {"mask cut short", with32(good, 14, static_cast<unsigned>(good.size() - image - 4)), "mask cut short"},
            {"PNG without its header", withPng(png.substr(0, 16)), "PNG image without its header"},
            {"PNG of a huge size", withPng(with32(png, 16, 0x00400000)), "width or height out of range"},
            {"PNG with a flipped byte", withPng(flipped), "damaged PNG image"},
            {"PNG cut short", withPng(png.substr(0, png.size() - 30)), "damaged PNG image"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Capturing starts before the load, because the reason goes to standard error while the
        // last error is the same for all cases.
        testing::internal::CaptureStderr();
        SetLastError(0);
        EXPECT_EQ(loadBytes(c.bytes), nullptr);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA);
        EXPECT_NE(log.find(std::string("icon refused: ") + c.reason), std::string::npos) << log;
    }
    EXPECT_NE(draw(loadBytes(good)).width, 0);  // the cases above all damage a file that loads
    EXPECT_NE(draw(loadBytes(withPng(png))).width, 0);
}
