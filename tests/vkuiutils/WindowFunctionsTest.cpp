// The window functions the themed controls share: the classification of windows, the frames and
// sunken borders drawn over them, and icons and pictures fitted into images of a fixed size.
#include <gtest/gtest.h>

#include "platform/ui/controls/ComboBoxApi.h"
#include "platform/ui/controls/ControlsApi.h"
#include "platform/ui/controls/EditApi.h"
#include "platform/ui/gdi/GdiApi.h"
#include "platform/ui/mfc/CGdiObject.h"
#include "platform/ui/window/WindowStyles.h"
#include "platform_ui/UiTestSupport.h"
#include "source_vk/vkUiUtils/WindowFrames.h"
#include "source_vk/vkUiUtils/WindowKind.h"
#include "vkuiutils/ToolkitTestSupport.h"

namespace {

// Tests the window helpers by making real windows, bitmaps and icons and reading the results back.
// The small builders and pixel readers come first, and the tests combine them: a window is
// classified, or filled with a known colour, drawn on and sampled at single pixels. The drawing
// tests first settle on colour scheme 0, because their expected colours are either literals of
// that scheme or asked of the theme at run time. The fitting tests hand over a bitmap object and
// check which handle it holds afterwards, what became of the old one and where the picture landed.
constexpr COLORREF kFramePaper = 0x123456;
// COLORREF keeps red in the lowest byte, so this is red 0x0A, green 0x1E, blue 0xC8. The three
// channels differ, so a swap of red and blue would show.
constexpr COLORREF kFrameInk = 0xC81E0A;
constexpr COLORREF kFrameKey = 0xFF00FF;
// Passed as width and height together: 32768 x 32768 is 2^30 pixels, which is 4 GiB at four bytes
// a pixel.
constexpr int kTooWide = 1 << 15;  // squared, past what a bitmap may hold

// The caller destroys the window. A child style needs a parent, since CreateWindowExW fails for
// WS_CHILD without one.
HWND makeWindow(const WCHAR* cls, DWORD style, HWND parent = nullptr, int width = 60, int height = 20)
{
    return CreateWindowExW(0, cls, u"", style, 0, 0, width, height, parent, nullptr, nullptr, nullptr);
}

// Fills the whole window, frame included, with kFramePaper.
void paper(HWND window)
{
    // The window's DC has its origin at the window's corner and reaches the non-client area. A
    // client DC would leave the border unpainted.
    HDC dc = GetWindowDC(window);
    RECT r {};
    GetWindowRect(window, &r);
    // GetWindowRect answers in screen coordinates, so the rectangle is moved to the DC's origin.
    const RECT whole {0, 0, r.right - r.left, r.bottom - r.top};
    HBRUSH brush = CreateSolidBrush(kFramePaper);
    FillRect(dc, &whole, brush);
    DeleteObject(brush);
    ReleaseDC(window, dc);
}

COLORREF windowPixel(HWND window, int x, int y)
{
    // Takes the same kind of DC as paper(), so both count coordinates from the window's outer
    // corner, border included.
    HDC dc = GetWindowDC(window);
    const COLORREF color = GetPixel(dc, x, y);
    ReleaseDC(window, dc);
    return color;
}

COLORREF bitmapPixel(HBITMAP bitmap, int x, int y)
{
    HDC dc = CreateCompatibleDC(nullptr);
    // A bitmap can be selected into one DC at a time, so it must not be selected elsewhere when
    // this is called. It is deselected again below, which leaves it free for the next reader or
    // for deletion.
    HGDIOBJ previous = SelectObject(dc, bitmap);
    const COLORREF color = GetPixel(dc, x, y);
    SelectObject(dc, previous);
    DeleteDC(dc);
    return color;
}

SIZE bitmapSize(HBITMAP bitmap)
{
    // The structure starts zeroed, so a handle that GetObjectW refuses gives a size of 0 x 0.
    BITMAP info {};
    GetObjectW(bitmap, sizeof(info), &info);
    return SIZE {info.bmWidth, info.bmHeight};
}

// A 24-bit picture of kFrameInk with its top-left pixel in the key colour.
HBITMAP makePicture(int width, int height)
{
    HDC dc = CreateCompatibleDC(nullptr);
    BITMAPINFO info {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    // A negative height makes the section top-down, with the first row in memory at the top.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ previous = SelectObject(dc, bitmap);
    const RECT whole {0, 0, width, height};
    HBRUSH brush = CreateSolidBrush(kFrameInk);
    FillRect(dc, &whole, brush);
    DeleteObject(brush);
    // Has to follow the fill, which would otherwise cover the key pixel.
    SetPixel(dc, 0, 0, kFrameKey);
    // The bitmap goes to the caller, who must be able to select it into another DC and to delete
    // it.
    SelectObject(dc, previous);
    DeleteDC(dc);
    return bitmap;
}

// A square icon of kFrameInk, opaque all over.
HICON makeIcon(int side)
{
    HBITMAP color = makePicture(side, side);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ previous = SelectObject(dc, color);
    // Paints over the key-coloured corner that makePicture() leaves, so that the icon has one
    // colour throughout.
    SetPixel(dc, 0, 0, kFrameInk);
    SelectObject(dc, previous);
    DeleteDC(dc);
    // Rows of a monochrome bitmap are padded to 16 bits. For a side of 8 that is (8 + 15) / 16 * 2
    // = 2 bytes a row, 16 in all.
    std::vector<BYTE> maskBits(static_cast<size_t>((side + 15) / 16 * 2 * side), 0);  // 0: opaque
    HBITMAP mask = CreateBitmap(side, side, 1, 1, maskBits.data());
    ICONINFO info {TRUE, 0, 0, mask, color};
    HICON icon = CreateIconIndirect(&info);
    // CreateIconIndirect copies both bitmaps, so they are deleted here while the icon stays valid.
    // The caller destroys the icon.
    DeleteObject(mask);
    DeleteObject(color);
    return icon;
}

}  // namespace

TEST(WindowKinds, ClassAndStyleDecideTheKind)
{
    uitest::UiDevice device;
    // These names must be registered before the table's windows can be created. Two are spelled in
    // a single case on purpose, as the classification has to ignore case just as window class
    // names do.
    for (const WCHAR* cls : {u"wce_czeltoolbar", u"WCE_ZelMapControl", u"MSCTLS_TRACKBAR32"})
        ASSERT_TRUE(uitest::registerTestClass(cls));
    HWND parent = makeWindow(uitest::recordingClass(), WS_POPUP, nullptr, 300, 300);
    struct Case {
        const char* what;
        const WCHAR* cls;
        DWORD style;
        // Stored in the window's GWL_USERDATA, where an owner-drawn button keeps its former type.
        // BS_PUSHBUTTON is 0, so a kept plain push button cannot be told from nothing kept.
        LONG userData;
        WindowKind kind;
    } cases[] = {
            {"text static", u"Static", SS_LEFT, 0, WK_STATIC},
            {"black frame", u"Static", SS_BLACKRECT, 0, WK_STATIC},
            {"text static keeping its size", u"Static", SS_LEFT | SS_REALSIZEIMAGE, 0, WK_STATIC},
            {"icon", u"Static", SS_ICON, 0, WK_PICTURE},
            {"bitmap", u"Static", SS_BITMAP | SS_CENTERIMAGE, 0, WK_PICTURE},
            {"icon at its size", u"Static", SS_ICON | SS_REALSIZEIMAGE, 0, WK_REAL_SIZE_PICTURE},
            {"bitmap at its size", u"Static", SS_BITMAP | SS_REALSIZEIMAGE, 0, WK_REAL_SIZE_PICTURE},
            {"push button", u"Button", BS_PUSHBUTTON, 0, WK_PUSH_BUTTON},
            {"default push button", u"Button", BS_DEFPUSHBUTTON | BS_MULTILINE, 0, WK_PUSH_BUTTON},
            {"radio button", u"Button", BS_RADIOBUTTON, 0, WK_RADIO_BUTTON},
            {"automatic radio button", u"Button", BS_AUTORADIOBUTTON, 0, WK_RADIO_BUTTON},
            {"check box", u"Button", BS_CHECKBOX, 0, WK_CHECK_BOX},
            {"automatic three-state", u"Button", BS_AUTO3STATE, 0, WK_CHECK_BOX},
            {"group box", u"Button", BS_GROUPBOX, 0, WK_GROUP_BOX},
            {"button type 8", u"Button", 8, 0, WK_OTHER},
            {"button type 10", u"Button", 10, 0, WK_OTHER},
            {"button type 12", u"Button", 12, 0, WK_OTHER},
            // An owner-drawn button is what its kept former type says.
            {"owner-drawn, nothing kept", u"Button", BS_OWNERDRAW, 0, WK_OWNER_DRAWN_BUTTON},
            {"owner-drawn default push button", u"Button", BS_OWNERDRAW, BS_DEFPUSHBUTTON, WK_PUSH_BUTTON},
            {"owner-drawn radio button", u"Button", BS_OWNERDRAW, BS_RADIOBUTTON, WK_RADIO_BUTTON},
            {"owner-drawn check box", u"Button", BS_OWNERDRAW, BS_AUTOCHECKBOX, WK_CHECK_BOX},
            {"owner-drawn keeping owner-drawn", u"Button", BS_OWNERDRAW, BS_OWNERDRAW, WK_OWNER_DRAWN_BUTTON},
            {"owner-drawn keeping type 10", u"Button", BS_OWNERDRAW, 10, WK_OTHER},
            {"owner-drawn keeping type 12", u"Button", BS_OWNERDRAW, 12, WK_OTHER},
            {"owner-drawn keeping a negative word", u"Button", BS_OWNERDRAW, -1, WK_OTHER},
            {"edit", u"Edit", ES_READONLY, 0, WK_EDIT},
            {"combo box", u"ComboBox", CBS_DROPDOWNLIST, 0, WK_COMBO_BOX},
            {"list box", u"ListBox", 0, 0, WK_LIST_BOX},
            {"list view", u"SysListView32", 0, 0, WK_LIST_VIEW},
            {"tree view", u"SysTreeView32", 0, 0, WK_TREE_VIEW},
            {"tool bar, in lower case", u"wce_czeltoolbar", 0, 0, WK_TOOLBAR},
            {"map control", u"WCE_ZelMapControl", 0, 0, WK_MAP_CONTROL},
            {"progress bar", u"msctls_progress32", 0, 0, WK_PROGRESS},
            {"track bar, in upper case", u"MSCTLS_TRACKBAR32", 0, 0, WK_TRACKBAR},
            {"header", u"SysHeader32", 0, 0, WK_OTHER},
            {"a class of the program", uitest::recordingClass(), 0, 0, WK_OTHER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HWND window = makeWindow(c.cls, WS_CHILD | c.style, parent);
        ASSERT_NE(window, nullptr);
        // Must be set before the kind is asked for. With BS_OWNERDRAW as the style, a kept
        // BS_RADIOBUTTON gives WK_RADIO_BUTTON, while 0 gives WK_OWNER_DRAWN_BUTTON.
        SetWindowLongW(window, GWL_USERDATA, c.userData);
        EXPECT_EQ(getWindowKind(window), c.kind);
        DestroyWindow(window);
    }
    HWND dialog = CreateWindowExW(0, u"Dialog", u"", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(getWindowKind(dialog), WK_DIALOG);
    DestroyWindow(dialog);
    EXPECT_EQ(getWindowKind(dialog), WK_OTHER) << "a window that is gone";
    EXPECT_EQ(getWindowKind(nullptr), WK_OTHER);
    DestroyWindow(parent);
}

TEST(WindowFrames, FrameAndSunkenBorderLieOnTheWholeWindowsEdge)
{
    uitest::UiDevice device;
    uitest::SavedTheme saved;
    switchColorScheme(1);
    switchColorScheme(0);  // 26 to 29 and 4 all differ here, and from the flag colours
    // Ties the literals of the table below to the scheme: 0xA0A0A0 there is theme colour 29. If
    // the scheme did not take effect, the test stops here instead of failing at many pixels.
    ASSERT_EQ(getThemeColor(29), 0xA0A0A0u);
    // A border of its own: the frame is drawn over it, outside the client area.
    HWND window = makeWindow(uitest::recordingClass(), WS_POPUP | WS_VISIBLE | WS_BORDER, nullptr, 40, 30);
    // Handles what window creation left in the queue before the test starts to paint, so that a
    // late paint does not cover the sampled pixels.
    uitest::pump();
    RECT r {};
    GetWindowRect(window, &r);
    const int w = r.right - r.left;
    const int h = r.bottom - r.top;

    paper(window);
    drawWindowFrame(window);
    // The last pixels inside the window are w - 1 and h - 1. Without a colour argument the frame
    // takes theme colour 4.
    for (POINT p : {POINT {0, 0}, POINT {w - 1, 0}, POINT {w - 1, h - 1}, POINT {0, h - 1}, POINT {w / 2, h - 1}})
        EXPECT_EQ(windowPixel(window, p.x, p.y), getThemeColor(4)) << p.x << "," << p.y;
    EXPECT_EQ(windowPixel(window, 1, 1), kFramePaper) << "not filled";
    drawWindowFrame(window, kFrameInk);
    EXPECT_EQ(windowPixel(window, w - 1, h / 2), kFrameInk);

    struct Case {
        const char* what;
        bool enabled, invalid, required;
        // The border is two rings, each with one colour for left and top and another for right and
        // bottom. The rows fix the precedence: a disabled window gets the plain colours whatever
        // the flags, and required wins over invalid.
        COLORREF outerLeftTop, outerRightBottom, innerLeftTop, innerRightBottom;
    } cases[] = {
            {"plain", true, false, false, 0xA0A0A0, 0xFFFFFF, 0x696969, 0xE3E3E3},
            {"invalid", true, true, false, 0x0000FF, 0x0000FF, 0x0000FF, 0x0000FF},
            {"required", true, false, true, 0x0A92DF, 0x0A92DF, 0x0A92DF, 0x0A92DF},
            {"required and invalid", true, true, true, 0x0A92DF, 0x0A92DF, 0x0A92DF, 0x0A92DF},
            {"disabled and required", false, true, true, 0xA0A0A0, 0xFFFFFF, 0x696969, 0xE3E3E3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EnableWindow(window, c.enabled);
        // Papered anew for each case and after the change of state, so that neither the previous
        // border nor a repaint caused by EnableWindow can pass for this one.
        paper(window);
        draw3DBorder(window, c.invalid, c.required);
        // The points settle who owns each corner. At 40 x 30 the outer left line runs down to (0,
        // 29) and the top line ends at (38, 0), leaving (39, 0) to the right line. The inner ring
        // repeats this one pixel further in: (1, 28) is left, (38, 1) right and (2, 28) bottom.
        // Paper at (2, 2) and (37, 27) shows that the border is two pixels thick.
        const struct {
            POINT at;
            COLORREF color;
        } expected[] = {
                {{0, h - 1}, c.outerLeftTop},
                {{0, h / 2}, c.outerLeftTop},
                {{w - 2, 0}, c.outerLeftTop},
                {{w - 1, 0}, c.outerRightBottom},
                {{w - 1, h - 1}, c.outerRightBottom},
                {{1, h - 1}, c.outerRightBottom},
                {{1, h - 2}, c.innerLeftTop},
                {{w - 3, 1}, c.innerLeftTop},
                {{w - 2, 1}, c.innerRightBottom},
                {{2, h - 2}, c.innerRightBottom},
                {{2, 2}, kFramePaper},
                {{w - 3, h - 3}, kFramePaper},
        };
        for (const auto& e : expected)
            EXPECT_EQ(windowPixel(window, e.at.x, e.at.y), e.color) << e.at.x << "," << e.at.y;
    }
    DestroyWindow(window);
    // No expectation follows these two calls; the test only needs them to return for a handle
    // whose window is destroyed.
    drawWindowFrame(window);  // gone: nothing
    draw3DBorder(window, false, false);
}

TEST(WindowFrames, IconCentredOnTheThemeBackground)
{
    uitest::UiDevice device;
    uitest::SavedTheme saved;
    switchColorScheme(1);
    switchColorScheme(0);
    const COLORREF background = getThemeColor(2);
    HICON icon = makeIcon(8);
    ASSERT_NE(icon, nullptr);
    HDC screen = GetDC(nullptr);
    CBitmap bitmap;
    bitmap.Attach(makePicture(5, 5));
    // The raw handle is kept because the object lets go of it in the call below, and its fate is
    // checked afterwards.
    HBITMAP held = static_cast<HBITMAP>(bitmap.GetSafeHandle());

    // An 8 x 8 icon in 20 x 12 starts at ((20 - 8) / 2, (12 - 8) / 2) = (6, 2) and ends at (13,
    // 9). The samples take those two corners and the pixels just beyond them.
    EXPECT_TRUE(drawIconToBitmap(icon, 8, 8, 20, 12, screen, bitmap));
    HBITMAP image = static_cast<HBITMAP>(bitmap.GetSafeHandle());
    // With no buffer, GetObjectW returns the size it needs for a live bitmap and 0 for a deleted
    // handle.
    EXPECT_EQ(GetObjectW(held, sizeof(BITMAP), nullptr), 0) << "the bitmap held before is deleted";
    EXPECT_EQ(bitmapSize(image).cx, 20);
    EXPECT_EQ(bitmapSize(image).cy, 12);
    EXPECT_EQ(bitmapPixel(image, 6, 2), kFrameInk);
    EXPECT_EQ(bitmapPixel(image, 13, 9), kFrameInk);
    for (POINT p : {POINT {5, 2}, POINT {6, 1}, POINT {14, 9}, POINT {13, 10}, POINT {0, 0}})
        EXPECT_EQ(bitmapPixel(image, p.x, p.y), background) << p.x << "," << p.y;

    EXPECT_FALSE(drawIconToBitmap(icon, 8, 8, kTooWide, kTooWide, screen, bitmap)) << "no image that large";
    // After this failure the object is empty: the image from the first call is not kept.
    EXPECT_EQ(bitmap.GetSafeHandle(), nullptr);
    EXPECT_FALSE(drawIconToBitmap(nullptr, 8, 8, 20, 12, screen, bitmap)) << "no icon";
    EXPECT_NE(bitmap.GetSafeHandle(), nullptr) << "the image is made all the same";
    bitmap.DeleteObject();
    ReleaseDC(nullptr, screen);
    DestroyIcon(icon);
}

TEST(WindowFrames, PictureFittedToTheWidthAndCentredInHeight)
{
    uitest::UiDevice device;
    uitest::SavedTheme saved;
    switchColorScheme(1);
    switchColorScheme(0);
    const COLORREF background = getThemeColor(2);
    HDC screen = GetDC(nullptr);
    CBitmap bitmap;
    bitmap.Attach(makePicture(100, 50));
    HBITMAP picture = static_cast<HBITMAP>(bitmap.GetSafeHandle());

    // The width decides the scale: 100 x 50 becomes 40 wide and 50 * 40 / 100 = 20 high. The top
    // is at (40 - 20) / 2 = 10, so the picture fills rows 10 to 29.
    fitBitmapToWidth(bitmap, 40, 40, screen);
    HBITMAP image = static_cast<HBITMAP>(bitmap.GetSafeHandle());
    // Stops the test if the handle is unchanged, since the checks below tell the old bitmap from
    // the new one.
    ASSERT_NE(image, picture);
    EXPECT_EQ(GetObjectW(picture, sizeof(BITMAP), nullptr), 0) << "the picture is replaced";
    EXPECT_EQ(bitmapSize(image).cx, 40);
    EXPECT_EQ(bitmapSize(image).cy, 40);
    // 40 x 20 at (0, 10); the key colour's corner shows the background.
    for (POINT p : {POINT {20, 10}, POINT {39, 10}, POINT {20, 29}, POINT {0, 29}})
        EXPECT_EQ(bitmapPixel(image, p.x, p.y), kFrameInk) << p.x << "," << p.y;
    // Rows 9 and 30 are the first ones outside the picture, above and below.
    for (POINT p : {POINT {20, 9}, POINT {20, 30}, POINT {0, 0}, POINT {39, 39}})
        EXPECT_EQ(bitmapPixel(image, p.x, p.y), background) << p.x << "," << p.y;

    // An image that cannot be made leaves the object's bitmap as it was.
    fitBitmapToWidth(bitmap, kTooWide, kTooWide, screen);
    // Differs from drawIconToBitmap(), which leaves the object empty when the image cannot be
    // made.
    EXPECT_EQ(bitmap.GetSafeHandle(), image);
    EXPECT_EQ(bitmapSize(image).cx, 40);
    bitmap.DeleteObject();
    // Without a bitmap nothing changes.
    fitBitmapToWidth(bitmap, 40, 40, screen);
    EXPECT_EQ(bitmap.GetSafeHandle(), nullptr);
    ReleaseDC(nullptr, screen);
}
