// The toolkit's bitmaps: check marks by state and screen, bitmaps fitted into image lists, and the
// transparent drawing both rely on.
#include <gtest/gtest.h>

#include <functional>

#include "platform/ui/controls/ImageListApi.h"
#include "platform/ui/gdi/GdiApi.h"
#include "platform/ui/mfc/CGdiObject.h"
#include "platform/ui/mfc/CImageList.h"
#include "platform_ui/UiTestSupport.h"
#include "source_vk/vkUiUtils/BitmapDrawing.h"
#include "source_vk/vkUiUtils/ToolkitBitmaps.h"
#include "vkuiutils/TestCanvas.h"
#include "vkuiutils/ToolkitTestSupport.h"

namespace {

using uitest::Canvas;

// Builds small bitmaps pixel by pixel or loads them by resource id, hands them to the toolkit's
// drawing and image list functions, and reads single pixels back from a canvas. What counts is
// therefore what ends up painted, not the stored bits. The check mark tests compare a mark chosen
// by state and screen with the same picture loaded by its id. The image list tests grow one list
// step by step, so their calls depend on the order they stand in.
constexpr COLORREF kKey = RGB(255, 0, 255);
constexpr COLORREF kInk = RGB(10, 20, 200);

// A bitmap of 24 or 32 bits (alpha 255 where the colour function does not give one) whose pixels
// the function gives.
HBITMAP makeBitmap(int width, int height, int bits, const std::function<COLORREF(int, int)>& color, BYTE alpha = 255)
{
    BITMAPINFO info {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = static_cast<WORD>(bits);
    void* pixels = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
    const int bytes = bits / 8;
    // DIB rows are padded to a multiple of four bytes: a 24-bit row of three pixels takes 9 bytes
    // and is stored in 12.
    const int stride = (width * bytes + 3) / 4 * 4;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            BYTE* p = static_cast<BYTE*>(pixels) + y * stride + x * bytes;
            const COLORREF c = color(x, y);
            // 32-bit pixels are premultiplied.
            const auto channel = [&](BYTE v) { return static_cast<BYTE>(bytes == 4 ? v * alpha / 255 : v); };
            p[0] = channel(GetBValue(c));
            p[1] = channel(GetGValue(c));
            p[2] = channel(GetRValue(c));
            if (bytes == 4)
                p[3] = alpha;
        }
    return bitmap;
}

// Compares what the two bitmaps paint on black canvases of their own size, not their bits. Pixels
// left out by the transparent drawing show the black beneath, so they match each other whatever
// their key colours are, and they also match black ink.
bool samePixels(HBITMAP a, HBITMAP b)
{
    BITMAP ia {}, ib {};
    GetObjectW(a, sizeof(ia), &ia);
    GetObjectW(b, sizeof(ib), &ib);
    if (ia.bmWidth != ib.bmWidth || ia.bmHeight != ib.bmHeight)
        return false;
    Canvas ca(ia.bmWidth, ia.bmHeight, 0), cb(ib.bmWidth, ib.bmHeight, 0);
    drawBitmapTransparent(ca.dc(), 0, 0, -1, -1, a, 100);
    drawBitmapTransparent(cb.dc(), 0, 0, -1, -1, b, 100);
    for (int y = 0; y < ia.bmHeight; ++y)
        for (int x = 0; x < ia.bmWidth; ++x)
            if (ca.at(x, y) != cb.at(x, y))
                return false;
    return true;
}

// Draws one image on a canvas the size of a cell. The default colour beneath occurs in none of the
// test pictures, so a pixel that was not painted can be told from a painted one.
COLORREF drawnPixel(HIMAGELIST list, int index, int x, int y, COLORREF under = RGB(1, 2, 3))
{
    int width = 0, height = 0;
    ImageList_GetIconSize(list, &width, &height);
    Canvas canvas(width, height, under);
    ImageList_Draw(list, index, canvas.dc(), 0, 0, ILD_TRANSPARENT);
    return canvas.at(x, y);
}

// A plain colour but for the key colour in the top-left corner, which drawing leaves out.
std::function<COLORREF(int, int)> keyedAtCorner(COLORREF color)
{
    return [color](int x, int y) { return x == 0 && y == 0 ? kKey : color; };
}

}  // namespace

// Runs 11 states on three screens. On 320 x 240 the even id of each pair is expected at 13 x 13,
// on the two larger screens the odd id at 26 x 26. State 0x700 must give the same picture as
// 0x500, yet with 0x004 added it has a picture of its own.
TEST(CheckMarks, PicturesByStateAndScreen)
{
    uitest::SavedTheme saved;
    struct Screen {
        int width, height;
        int side;
        bool qvga;
    } screens[] = {{320, 240, 13, true}, {480, 640, 26, false}, {800, 480, 26, false}};
    struct Case {
        UINT state;
        UINT qvgaId, vgaId;
    } cases[] = {
            {0, 15710, 15711},     {0x100, 15706, 15707}, {0x200, 15708, 15709}, {0x400, 15704, 15705},
            {0x500, 15700, 15701}, {0x600, 15702, 15703}, {0x700, 15700, 15701},  // 0x500 is tested first
            {0x004, 15722, 15723}, {0x704, 15712, 15713}, {0x604, 15714, 15715}, {0x104, 15718, 15719},
    };
    for (const Screen& s : screens) {
        // Made before any mark is loaded, because the screen decides which picture of the pair
        // loadCheckMarkBitmap takes.
        uitest::UiDevice device(s.width, s.height);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << s.width << "x" << s.height << " state " << std::hex << c.state);
            CBitmap mark;
            ASSERT_TRUE(loadCheckMarkBitmap(mark, c.state));
            BITMAP info {};
            mark.GetBitmap(&info);
            EXPECT_EQ(info.bmWidth, s.side);
            EXPECT_EQ(info.bmHeight, s.side);
            CBitmap expected;
            ASSERT_TRUE(loadResourceBitmap(expected, s.qvga ? c.qvgaId : c.vgaId));
            EXPECT_TRUE(samePixels(mark, expected));
        }
    }
}

TEST(CheckMarks, EveryPictureIsThereAndAMissingIdLeavesTheObjectEmpty)
{
    uitest::SavedTheme saved;
    for (UINT id = 15700; id <= 15735; ++id) {
        CBitmap mark;
        EXPECT_TRUE(loadResourceBitmap(mark, id)) << id;
    }
    CBitmap pattern;
    EXPECT_TRUE(loadResourceBitmap(pattern, 13808));
    // Filled first, so that the failed load below has an earlier picture to drop. A caller that
    // ignores the result then finds no bitmap rather than a stale one.
    CBitmap held;
    ASSERT_TRUE(loadResourceBitmap(held, 15700));
    EXPECT_FALSE(loadResourceBitmap(held, 15699));
    EXPECT_EQ(held.GetSafeHandle(), nullptr);
}

TEST(CheckMarks, ButtonMenuAndListPicturesLoadAtTheirSizes)
{
    uitest::SavedTheme saved;
    struct Case {
        UINT id;
        int width, height;
    } cases[] = {
            // The show-password button: open eye, then struck-out eye (IC, QVGA, VGA class).
            {15755, 24, 16}, {15756, 16, 11}, {15757, 32, 22}, {15758, 24, 16}, {15759, 16, 11}, {15760, 32, 22},
            // The menus' check mark.
            {13675, 20, 20}, {13676, 13, 13}, {15675, 26, 26},
            // The tree's partly checked box.
            {15752, 13, 13}, {15753, 26, 26}, {15754, 20, 20},
            // The list's check boxes, checked then unchecked.
            {15780, 13, 13}, {15781, 26, 26}, {15782, 20, 20}, {15783, 13, 13}, {15784, 26, 26}, {15785, 20, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        CBitmap picture;
        // A picture that does not load is recorded and skipped, so the rest of the table is still
        // checked.
        if (!loadResourceBitmap(picture, c.id)) {
            ADD_FAILURE() << "the picture does not load";
            continue;
        }
        BITMAP info {};
        ASSERT_NE(picture.GetBitmap(&info), 0);
        EXPECT_EQ(info.bmWidth, c.width);
        EXPECT_EQ(info.bmHeight, c.height);
    }
}

TEST(BitmapDrawing, KeyColourLeftOutAndAlphaBlended)
{
    // Columns 0 and 1 hold the key colour. Stretched from 4 to 8 pixels they cover columns 0 to 3,
    // so the colour must change exactly between columns 3 and 4.
    HBITMAP keyed = makeBitmap(4, 4, 24, [](int x, int) { return x < 2 ? kKey : kInk; });
    Canvas canvas(8, 4, RGB(0, 200, 0));
    // A 24-bit bitmap is opaque at any opacity but for its key colour (its top-left pixel's).
    ASSERT_TRUE(drawBitmapTransparent(canvas.dc(), 0, 0, 8, 4, keyed, 50));  // stretched twice as wide
    EXPECT_EQ(canvas.at(0, 0), RGB(0, 200, 0));
    EXPECT_EQ(canvas.at(3, 2), RGB(0, 200, 0));
    EXPECT_EQ(canvas.at(4, 2), kInk);
    EXPECT_EQ(canvas.at(7, 3), kInk);
    DeleteObject(keyed);

    // A 32-bit bitmap: its own alpha, times the opacity as opacity x 255 / 100.
    HBITMAP white = makeBitmap(2, 2, 32, [](int, int) { return RGB(255, 255, 255); });
    struct Case {
        int opacity;
        BYTE level;  // over black
    } cases[] = {{100, 255}, {50, 127}, {150, 255}, {0, 0}, {-5, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.opacity);
        Canvas black(2, 2, RGB(0, 0, 0));
        drawBitmapTransparent(black.dc(), 0, 0, -1, -1, white, c.opacity);
        EXPECT_EQ(black.at(1, 1), RGB(c.level, c.level, c.level));
    }
    DeleteObject(white);
    EXPECT_FALSE(drawBitmapTransparent(canvas.dc(), 0, 0, 1, 1, nullptr, 100));
}

// The first bitmap fixes the cell at 16 x 16, and later ones are scaled to fit inside it with the
// background colour filling the rest. The expected indexes follow from the calls before: create,
// append, replace image 0, append.
TEST(ImageLists, BitmapsFitTheCells)
{
    uitest::UiDevice device;
    uitest::SavedTheme saved;
    const COLORREF background = RGB(200, 200, 0);
    HBITMAP square = makeBitmap(16, 16, 24, [](int x, int y) { return x == 0 && y == 0 ? kKey : kInk; });
    HBITMAP wide = makeBitmap(32, 16, 24, keyedAtCorner(RGB(0, 0, 90)));
    HBITMAP tall = makeBitmap(8, 32, 24, keyedAtCorner(RGB(0, 90, 0)));

    CImageList list;
    EXPECT_EQ(addBitmapToImageList(list, square, background, false, -1), 0);  // makes the list from the bitmap
    int width = 0, height = 0;
    ASSERT_TRUE(ImageList_GetIconSize(list, &width, &height));
    EXPECT_EQ(width, 16);
    EXPECT_EQ(height, 16);
    EXPECT_EQ(drawnPixel(list, 0, 0, 0), background);  // the key colour shows the background
    EXPECT_EQ(drawnPixel(list, 0, 5, 5), kInk);

    // Wider: scaled to the width, keeping its aspect (16 x 8), centred.
    EXPECT_EQ(addBitmapToImageList(list, wide, background, false, 1), 1);  // index = count: appends
    EXPECT_EQ(drawnPixel(list, 1, 8, 3), background);
    EXPECT_EQ(drawnPixel(list, 1, 8, 4), RGB(0, 0, 90));
    EXPECT_EQ(drawnPixel(list, 1, 8, 11), RGB(0, 0, 90));
    EXPECT_EQ(drawnPixel(list, 1, 8, 12), background);
    // Higher: scaled to the height (4 x 16), centred.
    EXPECT_EQ(addBitmapToImageList(list, tall, background, false, 0), 0);  // replaces
    EXPECT_EQ(ImageList_GetImageCount(list), 2);
    EXPECT_EQ(drawnPixel(list, 0, 5, 8), background);
    EXPECT_EQ(drawnPixel(list, 0, 6, 8), RGB(0, 90, 0));
    EXPECT_EQ(drawnPixel(list, 0, 9, 8), RGB(0, 90, 0));
    EXPECT_EQ(drawnPixel(list, 0, 10, 8), background);

    // The theme's control background when none is given; an index below 0 appends.
    EXPECT_EQ(addBitmapToImageList(list, square, kThemeImageBackground, false, -7), 2);
    // The corner pixel holds the key colour, so it shows the background that was filled in for the
    // theme value.
    EXPECT_EQ(drawnPixel(list, 2, 0, 0), getThemeColor(2));
    // A null bitmap gives -1 and must leave the list as it was, with 3 images.
    EXPECT_EQ(addBitmapToImageList(list, nullptr, background, false, -1), -1);
    EXPECT_EQ(ImageList_GetImageCount(list), 3);
    DeleteObject(square);
    DeleteObject(wide);
    DeleteObject(tall);
}

// With masking on, the left-out pixels and the margin round a smaller picture stay transparent in
// the list, so the canvas colour shows there and not the background passed in.
TEST(ImageLists, MaskedImagesLetTheBackgroundThrough)
{
    uitest::UiDevice device;
    uitest::SavedTheme saved;
    const COLORREF background = RGB(200, 200, 0);
    const COLORREF under = RGB(1, 2, 3);
    HBITMAP wide = makeBitmap(32, 16, 24, keyedAtCorner(RGB(0, 0, 90)));
    CImageList list;
    ASSERT_EQ(addBitmapToImageList(list, wide, background, true, -1), 0);
    ASSERT_EQ(addBitmapToImageList(list, wide, background, true, -1), 1);  // the list is 32 x 16
    HBITMAP small = makeBitmap(8, 8, 24, keyedAtCorner(RGB(0, 90, 0)));
    EXPECT_EQ(addBitmapToImageList(list, small, background, true, 1), 1);  // replaced, masked too
    // The small picture is centred in a cell 32 wide. Even scaled up to the full height of 16 it
    // starts at column 8, so (0, 0) lies in the margin while (16, 8) is inside the picture.
    EXPECT_EQ(drawnPixel(list, 1, 0, 0, under), under);
    EXPECT_EQ(drawnPixel(list, 1, 16, 8, under), RGB(0, 90, 0));
    // Replacing image 1 must not touch image 0.
    EXPECT_EQ(drawnPixel(list, 0, 16, 8, under), RGB(0, 0, 90));
    DeleteObject(wide);
    DeleteObject(small);
}

// The 26 x 26 picture creates the list, and the 13 x 13 one, loaded with an explicit resource
// module instead of null, joins it without changing the cell size. An id with no bitmap gives -1.
TEST(ImageLists, ResourceBitmaps)
{
    uitest::UiDevice device;
    uitest::SavedTheme saved;
    CImageList list;
    EXPECT_EQ(addResourceBitmapToImageList(list, 15711, nullptr, RGB(0, 0, 0), false, -1), 0);
    EXPECT_EQ(addResourceBitmapToImageList(list, 15700, kxToolkitTestResources(), RGB(0, 0, 0), false, -1), 1);
    EXPECT_EQ(addResourceBitmapToImageList(list, 4242, nullptr, RGB(0, 0, 0), false, -1), -1);
    int width = 0, height = 0;
    ImageList_GetIconSize(list, &width, &height);
    EXPECT_EQ(width, 26);  // the first bitmap's size
}
