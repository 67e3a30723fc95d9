/*
 * Checks image lists through both the ImageList_ functions and CImageList, by drawing images and
 * reading pixels back. Surface supplies memory DCs for building bitmaps and for drawing on,
 * twoImages() builds a strip with a red and a blue image, and drawn() puts one image on green and
 * returns two of its pixels. Green in a result therefore means a transparent pixel. The tests
 * cover masks and background colours, replacing and removing images, and the errors for bad
 * handles, indexes and sizes.
 */
#include "platform/ui/mfc/CImageList.h"
#include "platform_ui/controls/ControlTestSupport.h"

using namespace uitest;

namespace {

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr COLORREF kKey = RGB(255, 0, 255);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

// A memory DC over a bitmap that it owns.
struct Surface {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
    Surface(int width, int height, COLORREF fill)
    {
        HDC screen = GetDC(nullptr);
        dc = CreateCompatibleDC(screen);
        // Made from the screen DC because a bitmap compatible with a new memory DC would be
        // monochrome.
        bitmap = CreateCompatibleBitmap(screen, width, height);
        ReleaseDC(nullptr, screen);
        old = SelectObject(dc, bitmap);
        RECT all {0, 0, width, height};
        HBRUSH brush = CreateSolidBrush(fill);
        FillRect(dc, &all, brush);
        DeleteObject(brush);
    }
    ~Surface()
    {
        // A bitmap can't be deleted while it is selected into a DC, so the old one goes back
        // first.
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    // Hands the bitmap over (deselected); the caller deletes it.
    HBITMAP take()
    {
        SelectObject(dc, old);
        // The null left here tells the destructor that the bitmap has gone; the DC is still
        // deleted there.
        return std::exchange(bitmap, nullptr);
    }
};

// A strip of two 4x4 images: red with its top-left pixel in the key colour, then blue.
HBITMAP twoImages()
{
    Surface strip(8, 4, kRed);
    RECT right {4, 0, 8, 4};
    HBRUSH blue = CreateSolidBrush(kBlue);
    FillRect(strip.dc, &right, blue);
    DeleteObject(blue);
    SetPixel(strip.dc, 0, 0, kKey);
    return strip.take();
}

// What image `index` looks like drawn with `style` on green: the top-left and an inner pixel.
std::pair<COLORREF, COLORREF> drawn(HIMAGELIST list, int index, UINT style)
{
    Surface target(6, 6, kGreen);
    EXPECT_TRUE(ImageList_Draw(list, index, target.dc, 1, 1, style));
    // Drawn at (1, 1), so the target's (1, 1) and (3, 3) show the image's own (0, 0) and (2, 2).
    return {GetPixel(target.dc, 1, 1), GetPixel(target.dc, 3, 3)};
}

}  // namespace

TEST(ImageLists, MaskColourAndMaskBitmapMakeTransparentPixels)
{
    UiDevice device;
    HBITMAP strip = twoImages();
    // In a mask black pixels are opaque and white ones transparent, so this one hides just the
    // pixel at (2, 2).
    Surface maskSurface(8, 4, kBlack);
    SetPixel(maskSurface.dc, 2, 2, kWhite);  // the red image's inner pixel
    HBITMAP mask = maskSurface.take();

    struct Case {
        const char* name;
        UINT flags;
        bool byColour;
        COLORREF background;
        UINT style;
        COLORREF corner;
        COLORREF inner;
    } cases[] = {
            {"key colour, transparent", ILC_COLOR24 | ILC_MASK, true, CLR_NONE, ILD_NORMAL, kGreen, kRed},
            {"key colour, no mask flag", ILC_COLOR24, true, CLR_NONE, ILD_NORMAL, kKey, kRed},
            {"background fills the key", ILC_COLOR24 | ILC_MASK, true, kWhite, ILD_NORMAL, kWhite, kRed},
            {"transparent style skips the background", ILC_COLOR24 | ILC_MASK, true, kWhite, ILD_TRANSPARENT, kGreen,
             kRed},
            {"the mask itself", ILC_COLOR24 | ILC_MASK, true, CLR_NONE, ILD_MASK, kWhite, kBlack},
            {"mask bitmap", ILC_COLOR24 | ILC_MASK, false, CLR_NONE, ILD_NORMAL, kKey, kGreen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HIMAGELIST list = ImageList_Create(4, 4, c.flags, 2, 2);
        ASSERT_NE(list, nullptr);
        // The strip is 8 pixels wide and an image 4, so one call adds two images and returns the
        // index of the first. All cases share the strip, so adding must leave the caller's bitmap
        // unchanged.
        EXPECT_EQ(c.byColour ? ImageList_AddMasked(list, strip, kKey) : ImageList_Add(list, strip, mask), 0);
        EXPECT_EQ(ImageList_GetImageCount(list), 2);
        ImageList_SetBkColor(list, c.background);
        const auto [corner, inner] = drawn(list, 0, c.style);
        EXPECT_EQ(corner, c.corner);
        EXPECT_EQ(inner, c.inner);
        EXPECT_EQ(drawn(list, 1, ILD_NORMAL).second, kBlue);
        EXPECT_TRUE(ImageList_Destroy(list));
    }
    DeleteObject(strip);
    DeleteObject(mask);
}

TEST(ImageLists, ReplaceRemoveAndIconsKeepTheIndexes)
{
    UiDevice device;
    CImageList images;
    ASSERT_TRUE(images.Create(4, 4, ILC_COLOR24 | ILC_MASK, 4, 4));
    EXPECT_FALSE(images.Create(4, 4, ILC_COLOR24, 1, 1));  // holds a list already
    CBitmap strip;
    strip.Attach(twoImages());
    EXPECT_EQ(images.Add(&strip, kKey), 0);

    // An icon of 8x8 blue pixels with a transparent left half, scaled to the image size.
    Surface color(8, 8, kBlue);
    Surface mask(8, 8, kBlack);
    RECT left {0, 0, 4, 8};
    FillRect(mask.dc, &left, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    // take() gives both bitmaps to the test. CreateIconIndirect copies them, so they are deleted
    // separately at the end.
    ICONINFO info {TRUE, 0, 0, mask.take(), color.take()};
    HICON icon = CreateIconIndirect(&info);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(images.Add(icon), 2);
    // Scaling from 8 to 4 pixels makes the transparent half two columns wide: the corner shows
    // green and the pixel at (2, 2) is blue.
    EXPECT_EQ(drawn(images, 2, ILD_NORMAL), std::make_pair(kGreen, kBlue));

    EXPECT_EQ(images.Replace(0, icon), 0);
    EXPECT_EQ(drawn(images, 0, ILD_NORMAL).second, kBlue);
    // The strip holds two images but one is replaced, so its first, red image is used. Without a
    // mask the key colour in the corner becomes opaque.
    EXPECT_TRUE(images.Replace(2, &strip, nullptr));
    EXPECT_EQ(drawn(images, 2, ILD_NORMAL), std::make_pair(kKey, kRed));
    // By a mask colour: the key colour turns transparent, as when appended so.
    EXPECT_TRUE(platform::ui::replaceImageMasked(images, 2, strip, kKey));
    EXPECT_EQ(drawn(images, 2, ILD_NORMAL), std::make_pair(kGreen, kRed));
    // Now red is the transparent colour, so the two results swap: the key colour shows and the
    // inner pixel turns green.
    EXPECT_TRUE(platform::ui::replaceImageMasked(images, 2, strip, kRed));
    EXPECT_EQ(drawn(images, 2, ILD_NORMAL), std::make_pair(kKey, kGreen));

    EXPECT_TRUE(images.Remove(0));
    EXPECT_EQ(images.GetImageCount(), 2);
    EXPECT_EQ(drawn(images, 0, ILD_NORMAL).second, kBlue);  // the old second image
    // An index of -1 removes all the images.
    EXPECT_TRUE(images.Remove(-1));
    EXPECT_EQ(images.GetImageCount(), 0);
    DestroyIcon(icon);
    DeleteObject(info.hbmMask);
    DeleteObject(info.hbmColor);
}

TEST(ImageLists, RefusesUnknownListsIndexesAndNarrowBitmaps)
{
    UiDevice device;
    EXPECT_EQ(ImageList_Create(0, 4, ILC_MASK, 1, 1), nullptr);
    HIMAGELIST list = ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 1, 1);
    HBITMAP narrow = twoImages();  // 8 pixels wide: less than one image

    SetLastError(0);
    // 8 pixels don't make up one image of 16, so nothing is added. The error was set to 0 before,
    // so the code read next comes from this call.
    EXPECT_EQ(ImageList_AddMasked(list, narrow, kKey), -1);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(ImageList_Add(list, nullptr, nullptr), -1);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    Surface target(4, 4, kGreen);
    // Both additions failed, so the list is empty and even index 0 is refused.
    EXPECT_FALSE(ImageList_Draw(list, 0, target.dc, 0, 0, ILD_NORMAL));
    EXPECT_FALSE(ImageList_Remove(list, 0));
    EXPECT_EQ(ImageList_ReplaceIcon(list, 3, nullptr), -1);
    SetLastError(0);
    EXPECT_FALSE(platform::ui::replaceImageMasked(list, 0, narrow, kKey));  // no image 0
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

    EXPECT_TRUE(ImageList_Destroy(list));
    // The destroyed handle is passed again on purpose: it must be recognised as unknown, and the
    // calls below must fail with it instead of using the old list.
    EXPECT_FALSE(ImageList_Destroy(list));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(ImageList_GetImageCount(list), 0);
    EXPECT_EQ(ImageList_AddMasked(list, narrow, kKey), -1);
    DeleteObject(narrow);
}
