/*
 * Each test draws real windows on a 320 by 240 test device and reads pixels back, either from the
 * screen, through a window's DC or from a saved PNG. BrushClass registers a window class for one
 * test, popup makes visible windows of it, and pump lets pending painting finish, so it has to
 * come before pixels are checked. Saved images are judged by an outside program, ImageMagick, so
 * the PNG writer is not tested with a reader of its own.
 */
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/ui/gdi/GdiApi.h"
#include "platform/ui/screen/ScreenCapture.h"
#include "platform/ui/window/PaintApi.h"
#include "platform_ui/UiTestSupport.h"

using namespace uitest;

namespace {

// A class whose windows erase with the brush given, or not at all, for one test.
class BrushClass {
public:
    // The name is kept as a bare pointer, so it must outlive the object; the tests pass string
    // literals.
    BrushClass(const WCHAR* name, HBRUSH brush) : name_(name)
    {
        WNDCLASSW wc {};
        wc.lpfnWndProc = DefWindowProcW;
        wc.lpszClassName = name;
        wc.hbrBackground = brush;
        EXPECT_NE(RegisterClassW(&wc), 0);
    }
    // UnregisterClass refuses a class that still has windows, which is why each test destroys its
    // windows before this runs.
    ~BrushClass() { UnregisterClassW(name_, nullptr); }
    operator const WCHAR*() const { return name_; }

private:
    const WCHAR* name_;
};

HWND popup(const WCHAR* cls, int x, int y, int width, int height, DWORD style = 0)
{
    return CreateWindowExW(0, cls, u"", WS_POPUP | WS_VISIBLE | style, x, y, width, height, nullptr, nullptr, nullptr,
                           nullptr);
}

// A pixel of a PNG file as ImageMagick reads it: "srgb(r,g,b)".
std::string pngPixel(const std::string& path, int x, int y)
{
    // The answer starts with the image's width and height, so one comparison checks size and
    // colour. Error text is folded in by 2>&1 and shows up in a failed comparison.
    const std::string command = "convert '" + path + "' -format '%w %h %[pixel:p{" + std::to_string(x) + "," +
                                std::to_string(y) + "}]' info: 2>&1";
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof(buffer), pipe))
            out += buffer;
        pclose(pipe);
    }
    return out;
}

}  // namespace

TEST(ScreenDrawing, AWindowThatPaintsNothingShowsWhatLiesBeneath)
{
    UiDevice device(320, 240);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    BrushClass redClass(u"KxRedBack", red);
    BrushClass noBackground(u"KxNoBack", nullptr);
    HWND under = popup(redClass, 0, 0, 100, 100);
    pump();
    // The red window is already painted here, so the pixels under the new one are red before it
    // appears.
    HWND glass = popup(noBackground, 20, 20, 40, 40);
    pump();
    EXPECT_EQ(platform::ui::screenPixel(30, 30), RGB(255, 0, 0));
    HDC dc = GetDC(glass);
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 0, 0));  // read back through the window's own DC
    EXPECT_EQ(GetPixel(dc, 40, 0), CLR_INVALID);    // off the window
    ReleaseDC(glass, dc);
    DestroyWindow(glass);
    DestroyWindow(under);
    DeleteObject(red);
}

TEST(ScreenDrawing, DrawingIsClippedToTheVisibleRegion)
{
    UiDevice device(320, 240);
    BrushClass white(u"KxWhiteBack", static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    HWND parent = popup(white, 0, 0, 60, 60, WS_CLIPCHILDREN);
    HWND child = CreateWindowExW(0, u"KxWhiteBack", u"", WS_CHILD | WS_VISIBLE, 10, 10, 20, 20, parent, nullptr,
                                 nullptr, nullptr);
    HWND above = popup(u"KxWhiteBack", 40, 40, 50, 50);
    pump();
    HDC dc = GetDC(parent);
    RECT all {0, 0, 60, 60};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    ReleaseDC(parent, dc);
    // The child covers 10 to 29 and the upper window 40 to 89 both ways. Thus (45, 45) lies in
    // parent and upper window alike, while (55, 35) shares only its columns with the upper window
    // and belongs to the parent.
    struct Probe {
        const char* where;
        int x;
        int y;
        COLORREF expected;
    } probes[] = {
            {"parent", 5, 5, RGB(0, 0, 0)},
            {"child kept", 15, 15, RGB(255, 255, 255)},
            {"window above kept", 45, 45, RGB(255, 255, 255)},
            {"parent beside the window above", 55, 35, RGB(0, 0, 0)},
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.where);
        EXPECT_EQ(platform::ui::screenPixel(p.x, p.y), p.expected);
    }
    DestroyWindow(above);
    pump();
    // The uncovered part is painted again (white background); the rest keeps the black fill.
    EXPECT_EQ(platform::ui::screenPixel(45, 45), RGB(255, 255, 255));
    EXPECT_EQ(platform::ui::screenPixel(5, 5), RGB(0, 0, 0));
    DestroyWindow(child);
    DestroyWindow(parent);
}

TEST(ScreenCapture, SavesAWindowAndTheScreenAsPng)
{
    UiDevice device(320, 240);
    HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
    BrushClass greenClass(u"KxGreenBack", green);
    HWND w = popup(greenClass, 10, 20, 30, 40);
    pump();
    const std::string windowPng = device.host("window.png").string();
    const std::string screenPng = device.host("screen.png").string();
    ASSERT_TRUE(platform::ui::saveWindowPng(w, windowPng));
    ASSERT_TRUE(platform::ui::saveScreenPng(screenPng));
    EXPECT_EQ(pngPixel(windowPng, 0, 0), "30 40 srgb(0,255,0)");
    EXPECT_EQ(pngPixel(screenPng, 10, 20), "320 240 srgb(0,255,0)");
    // A missing folder makes the save fail; it is not created.
    EXPECT_FALSE(platform::ui::saveWindowPng(w, device.host("no/such/folder/x.png").string()));
    DestroyWindow(w);
    EXPECT_FALSE(platform::ui::saveWindowPng(w, windowPng));
    DeleteObject(green);
}
