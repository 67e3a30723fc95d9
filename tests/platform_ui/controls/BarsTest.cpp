#include "platform/ui/mfc/CProgressCtrl.h"
#include "platform_ui/controls/ControlTestSupport.h"

using namespace uitest;

namespace {

std::vector<std::string> scrolls;

LRESULT scrollHostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_HSCROLL || message == WM_VSCROLL)
        scrolls.push_back(std::to_string(LOWORD(wParam)) + ":" + std::to_string(static_cast<short>(HIWORD(wParam))));
    return hostProc(window, message, wParam, lParam);
}

}  // namespace

TEST(ProgressBars, KeepThePositionInTheRangeAndFillInProportion)
{
    UiDevice device;
    HWND host = makeHost();
    CProgressCtrl bar;
    ASSERT_TRUE(bar.Create(WS_CHILD | WS_VISIBLE, RECT {10, 10, 112, 30}, CWnd::FromHandle(host), 60));
    bar.SetRange(0, 100);
    EXPECT_EQ(bar.SetPos(40), 0);
    EXPECT_EQ(bar.SetPos(250), 40);
    EXPECT_EQ(bar.GetPos(), 100);
    bar.SetPos(50);
    pump();
    // Half filled: inside the frame the left half is the bar's colour, the right the face.
    const POINT left = at(bar, 20, 10);
    const POINT right = at(bar, 80, 10);
    EXPECT_EQ(platform::ui::screenPixel(left.x, left.y), GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_EQ(platform::ui::screenPixel(right.x, right.y), GetSysColor(COLOR_BTNFACE));
    bar.SetBarColor(RGB(0, 200, 0));
    pump();
    EXPECT_EQ(platform::ui::screenPixel(left.x, left.y), RGB(0, 200, 0));
    EXPECT_EQ(bar.OffsetPos(-80), 50);
    EXPECT_EQ(bar.GetPos(), 0);
    bar.SetStep(30);
    for (int i = 0; i < 4; ++i)
        bar.StepIt();
    EXPECT_EQ(bar.GetPos(), 20);  // 30, 60, 90, past the end: starts again
    bar.SetRange32(-50, 50);
    int low = 0;
    int high = 0;
    bar.GetRange(low, high);
    EXPECT_EQ(std::make_pair(low, high), std::make_pair(-50, 50));
    bar.DestroyWindow();
    DestroyWindow(host);
}

TEST(ScrollBars, TellTheParentWhatThePointerAsks)
{
    UiDevice device;
    HWND host = makeHost();
    SetWindowLongPtrW(host, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(scrollHostProc));
    HWND bar = makeControl(host, u"ScrollBar", SBS_HORZ, 61, u"", RECT {10, 10, 230, 30});
    SCROLLINFO info {sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 109, 10, 500, 0};
    EXPECT_EQ(SetScrollInfo(bar, SB_CTL, &info, TRUE), 100);  // kept within the range less the page
    EXPECT_EQ(SetScrollPos(bar, SB_CTL, 0, TRUE), 100);
    EXPECT_EQ(SetScrollInfo(host, SB_VERT, &info, TRUE), 0);
    pump();
    scrolls.clear();
    tapAt(at(bar, 5, 10));                      // the left arrow
    tapAt(at(bar, 215, 10));                    // the right arrow
    tapAt(at(bar, 150, 10));                    // the trough after the thumb
    dragTo(at(bar, 22, 10), at(bar, 200, 10));  // the thumb to the far end
    EXPECT_EQ(scrolls,
              (std::vector<std::string> {"0:0", "8:0", "1:0", "8:0", "3:0", "8:0", "5:54", "5:100", "4:100", "8:0"}));
    SCROLLINFO read {sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
    ASSERT_TRUE(GetScrollInfo(bar, SB_CTL, &read));
    EXPECT_EQ(read.nPos, 0);  // the parent moves it
    EXPECT_EQ(read.nMax, 109);
    EXPECT_EQ(read.nPage, 10u);
    DestroyWindow(host);
}
