/*
 * Checks who deletes the bitmaps handed to a bitmap static control. The test runs one sequence
 * twice, with a control that owns its images and with one that does not: set an image, set the
 * same one again, replace it, destroy the window. Along the way it asks GDI whether the handles
 * still exist, and it reads painted pixels so that a bitmap that survives but is not drawn fails
 * as well.
 */
#include "source_vk/vkUiUtils/controls/AutoDeleting.h"
#include "source_vk/vkUiUtils/controls/CZelBitmapStatic.h"
#include "vkuiutils/ToolkitTestSupport.h"
#include "vkuiutils/controls/ThemedDialogHost.h"

using themedtest::dialogOf;
using themedtest::pixelOf;
using themedtest::ThemedDialogHost;

namespace bitmapstatictest {

// A 20 x 10 picture of 24 bits in one colour; its top-left pixel, the key colour, is left out when drawn.
HBITMAP makePicture(COLORREF color)
{
    BITMAPINFO info {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = 20;
    info.bmiHeader.biHeight = -10;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    void* pixels = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
    // DIB rows are padded to 4 bytes: 20 pixels of 3 bytes make 60, already a multiple of 4, so
    // the stride is 60.
    constexpr int kStride = (20 * 3 + 3) / 4 * 4;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x) {
            BYTE* p = static_cast<BYTE*>(pixels) + y * kStride + x * 3;
            const COLORREF c = x == 0 && y == 0 ? RGB(1, 2, 3) : color;
            // A 24-bit DIB stores blue first, while a COLORREF keeps red in its low byte.
            p[0] = GetBValue(c);
            p[1] = GetGValue(c);
            p[2] = GetRValue(c);
        }
    return bitmap;
}

// GetObjectW returns 0 for a handle that names no GDI object, which is how a deletion is seen from
// outside.
bool exists(HBITMAP bitmap)
{
    BITMAP info {};
    return GetObjectW(bitmap, sizeof(info), &info) != 0;
}

}  // namespace bitmapstatictest

using namespace bitmapstatictest;

TEST(CZelBitmapStatic, ImagesItOwnsGoWhenReplacedOrDestroyed)
{
    uitest::UiDevice device;
    uitest::SavedTheme theme;
    const COLORREF red = RGB(200, 0, 0), green = RGB(0, 180, 0);
    for (bool owns : {true, false}) {
        SCOPED_TRACE(owns ? "owning" : "not owning");
        ThemedDialogHost dialog(dialogOf({themedtest::picture(200, 4, 4, 30, 20)}));
        const COLORREF back = pixelOf(dialog, 1, 1);
        auto* picture = new AutoDeleting<CZelBitmapStatic>(owns);  // gone with its window
        ASSERT_TRUE(picture->SubclassDlgItem(200, &dialog));
        HWND window = *picture;
        HBITMAP first = makePicture(red), second = makePicture(green);

        // The answer is the image shown before, and here there was none.
        EXPECT_EQ(picture->SendMessage(STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(first)), 0);
        uitest::pump();
        EXPECT_EQ(pixelOf(window, 5, 5), red);
        EXPECT_EQ(pixelOf(window, 0, 0), back);  // the key colour shows the parent's background
        // Column 25 lies past the picture's 20 columns, so nothing of it may be painted there.
        EXPECT_EQ(pixelOf(window, 25, 5), back);
        // The image it shows, set again, is still shown.
        picture->SendMessage(STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(first));
        uitest::pump();
        EXPECT_TRUE(exists(first));
        EXPECT_EQ(pixelOf(window, 5, 5), red);

        picture->SendMessage(STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(second));
        uitest::pump();
        EXPECT_EQ(exists(first), !owns);
        EXPECT_EQ(pixelOf(window, 5, 5), green);
        picture->DestroyWindow();
        EXPECT_EQ(exists(second), !owns);
        // Without ownership both handles outlive the window and are the test's to delete.
        if (!owns) {
            DeleteObject(first);
            DeleteObject(second);
        }
    }
}
