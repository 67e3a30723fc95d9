/*
 * Draws static controls into a host window and checks them by reading pixels back from the screen
 * and by comparing what the host logged. Each test sets up a UiDevice before its first window and
 * calls pump() before it looks at pixels, since painting happens while messages are handled. A log
 * check expects just what came since the previous log.take(), so the order of the checks matters.
 */
#include "platform/ui/mfc/CStatic.h"
#include "platform_ui/controls/ControlTestSupport.h"

using namespace uitest;

namespace {

// Pixels of the window's client rows [top, bottom) that differ from `background`.
int inkIn(HWND window, int top, int bottom, COLORREF background)
{
    // Rows are taken as given and not clamped to the client height, so callers must pass a range
    // inside the control.
    RECT client {};
    GetClientRect(window, &client);
    int ink = 0;
    for (int y = top; y < bottom; ++y) {
        for (int x = 0; x < client.right; ++x) {
            const POINT p = at(window, x, y);
            ink += platform::ui::screenPixel(p.x, p.y) != background;
        }
    }
    return ink;
}

}  // namespace

TEST(Statics, TextWrapsUnlessItIsCentredVerticallyOrShortened)
{
    struct Case {
        const char* name;
        DWORD style;
        bool inkBelowFirstLine;
    } cases[] = {
            {"left, wrapped", SS_LEFT, true},
            {"end ellipsis", SS_LEFT | SS_ENDELLIPSIS, false},
            {"word ellipsis", SS_LEFT | SS_WORDELLIPSIS, false},
            {"path ellipsis", SS_LEFT | SS_PATHELLIPSIS, false},
            {"no word wrap", SS_LEFTNOWORDWRAP, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UiDevice device;
        HWND host = makeHost();
        HWND text =
                makeControl(host, u"Static", c.style, 50, u"some words that need several lines", RECT {10, 10, 90, 90});
        pump();
        // The control is 80 pixels high, so rows 30 to 79 lie under the first line and hold ink
        // when the text wrapped; rows 0 to 15 must hold ink in either case.
        EXPECT_EQ(inkIn(text, 30, 80, GetSysColor(COLOR_STATIC)) > 0, c.inkBelowFirstLine);
        EXPECT_GT(inkIn(text, 0, 16, GetSysColor(COLOR_STATIC)), 0);
        DestroyWindow(host);
    }
}

TEST(Statics, ImagesColoursAndTaps)
{
    UiDevice device;
    HWND host = makeHost();
    HostLog& log = HostLog::instance();
    log.recordColors = true;
    log.staticBrush = CreateSolidBrush(RGB(0, 0, 200));
    CStatic picture;
    ASSERT_TRUE(picture.Create(u"", WS_CHILD | WS_VISIBLE | SS_BITMAP | SS_CENTERIMAGE | SS_NOTIFY,
                               RECT {10, 10, 70, 70}, CWnd::FromHandle(host), 51));
    HBITMAP red = uitest::solidBitmap(20, 20, RGB(255, 0, 0));
    HBITMAP green = uitest::solidBitmap(20, 20, RGB(0, 255, 0));
    // SetBitmap hands back the bitmap it replaces, null the first time, and the test keeps both
    // handles to delete at the end.
    EXPECT_EQ(picture.SetBitmap(red), nullptr);
    EXPECT_EQ(picture.SetBitmap(green), red);
    EXPECT_EQ(picture.GetBitmap(), green);
    pump();
    EXPECT_EQ(log.take(), (std::vector<std::string> {"color static 51"}));
    // Centred: the middle is the picture, the corner the parent's brush.
    const POINT middle = at(picture, 30, 30);
    // The 20x20 picture centred in a 60x60 control covers 20 to 39 both ways, so (30, 30) is
    // inside it and (2, 2) outside.
    const POINT corner = at(picture, 2, 2);
    EXPECT_EQ(platform::ui::screenPixel(middle.x, middle.y), RGB(0, 255, 0));
    EXPECT_EQ(platform::ui::screenPixel(corner.x, corner.y), RGB(0, 0, 200));
    tapAt(middle);
    EXPECT_EQ(log.take(), (std::vector<std::string> {"command 51 0"}));
    // Without SS_NOTIFY a tap passes to the parent unheard.
    HWND plain = makeControl(host, u"Static", SS_LEFT, 52, u"Plain", RECT {10, 80, 70, 100});
    pump();
    EXPECT_EQ(log.take(), (std::vector<std::string> {"color static 52"}));
    tapAt(centreOf(plain));
    EXPECT_EQ(log.take(), std::vector<std::string> {});
    picture.DestroyWindow();
    DestroyWindow(host);
    DeleteObject(red);
    DeleteObject(green);
    DeleteObject(log.staticBrush);
}
