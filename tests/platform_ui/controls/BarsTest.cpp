/*
 * Tests progress bars and scroll bars with calls and simulated pointer input, then checks
 * positions, pixels and the messages the parent gets. Both window procedures here write scroll
 * requests to the shared list scrolls, but only scrollingViewProc moves its bar in answer; the
 * host merely listens. Pending messages are pumped and the list is cleared before a pointer
 * sequence, so that it holds nothing but that sequence.
 */
#include "platform/ui/controls/ListBoxApi.h"
#include "platform/ui/mfc/CProgressCtrl.h"
#include "platform/ui/window/InputApi.h"
#include "platform_ui/controls/ControlTestSupport.h"

using namespace uitest;

namespace {

std::vector<std::string> scrolls;

// A window with its own bars that moves them as it is asked, as a scrolling view does.
LRESULT scrollingViewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_VSCROLL && message != WM_HSCROLL)
        return DefWindowProcW(window, message, wParam, lParam);
    const int bar = message == WM_VSCROLL ? SB_VERT : SB_HORZ;
    // An entry reads bar, request code, position: v4:80 is the vertical bar's thumb released at
    // 80. The cast to short keeps negative positions negative.
    scrolls.push_back(std::string(bar == SB_VERT ? "v" : "h") + std::to_string(LOWORD(wParam)) + ":" +
                      std::to_string(static_cast<short>(HIWORD(wParam))));
    SCROLLINFO info {sizeof(SCROLLINFO), SIF_POS | SIF_PAGE, 0, 0, 0, 0, 0};
    GetScrollInfo(window, bar, &info);
    const WORD request = LOWORD(wParam);
    // Requests without a branch below, such as thumb tracking and end of scroll, leave the
    // position as it is.
    int position = info.nPos;
    if (request == SB_LINEUP || request == SB_LINEDOWN)
        position += request == SB_LINEUP ? -1 : 1;
    else if (request == SB_PAGEUP || request == SB_PAGEDOWN)
        position += (request == SB_PAGEUP ? -1 : 1) * static_cast<int>(info.nPage);
    else if (request == SB_THUMBPOSITION)
        position = static_cast<short>(HIWORD(wParam));
    // No range check is made above: SetScrollPos holds the position in range, so a line up at 0
    // stays at 0.
    SetScrollPos(window, bar, position, TRUE);
    return 0;
}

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
    // SetPos and OffsetPos return the position they replace, so the clamped result is read with
    // GetPos: 250 becomes 100, and later 50 - 80 becomes 0.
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
    // The fourth step reaches 120, and the 20 past the end carry over, so the bar restarts at 20
    // and not at 0.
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
    // Takes the place of the host's procedure and passes each message on to hostProc after noting
    // the scroll requests.
    SetWindowLongPtrW(host, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(scrollHostProc));
    HWND bar = makeControl(host, u"ScrollBar", SBS_HORZ, 61, u"", RECT {10, 10, 230, 30});
    // The last position is maximum less page plus one, 109 - 10 + 1 = 100, so the 500 asked for is
    // cut to 100.
    SCROLLINFO info {sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 109, 10, 500, 0};
    EXPECT_EQ(SetScrollInfo(bar, SB_CTL, &info, TRUE), 100);  // kept within the range less the page
    EXPECT_EQ(SetScrollPos(bar, SB_CTL, 0, TRUE), 100);
    EXPECT_EQ(SetScrollInfo(host, SB_VERT, &info, TRUE), 100)
            << "a window keeps its own bar's values without the style";
    pump();
    scrolls.clear();
    tapAt(at(bar, 5, 10));                      // the left arrow
    tapAt(at(bar, 215, 10));                    // the right arrow
    tapAt(at(bar, 150, 10));                    // the trough after the thumb
    dragTo(at(bar, 22, 10), at(bar, 200, 10));  // the thumb to the far end
    // The codes are 0 line up, 1 line down, 3 page down, 5 thumb tracking, 4 thumb released and 8
    // end of scroll. Each tap gives its request and an 8; the drag tracks by way of 54 to 100,
    // then reports the release. Only the thumb requests carry a position.
    EXPECT_EQ(scrolls,
              (std::vector<std::string> {"0:0", "8:0", "1:0", "8:0", "3:0", "8:0", "5:54", "5:100", "4:100", "8:0"}));
    SCROLLINFO read {sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
    ASSERT_TRUE(GetScrollInfo(bar, SB_CTL, &read));
    EXPECT_EQ(read.nPos, 0);  // the parent moves it
    EXPECT_EQ(read.nMax, 109);
    EXPECT_EQ(read.nPage, 10u);
    DestroyWindow(host);
}

TEST(ScrollBars, AWindowsOwnBarsAreDrawnBesideItsClientAreaAndTrackThePointer)
{
    UiDevice device;
    WNDCLASSW wc {};
    wc.lpfnWndProc = scrollingViewProc;
    wc.lpszClassName = u"KxScrollingView";
    wc.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
    RegisterClassW(&wc);
    HWND view = CreateWindowExW(0, u"KxScrollingView", u"", WS_POPUP | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL, 20, 20,
                                200, 300, nullptr, nullptr, nullptr, nullptr);
    SetForegroundWindow(view);
    RECT client {};
    GetClientRect(view, &client);
    // The popup has no border, so what the client area lacks in width is the bar.
    const int barWidth = 200 - client.right;
    ASSERT_GT(barWidth, 0);
    EXPECT_EQ(300 - client.bottom, barWidth);
    // Here the last position is 99 - 20 + 1 = 80.
    SCROLLINFO info {sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 20, 0, 0};
    EXPECT_EQ(SetScrollInfo(view, SB_VERT, &info, TRUE), 0);
    EXPECT_EQ(SetScrollInfo(view, SB_HORZ, &info, TRUE), 0);
    pump();
    // The strip beside the client area is the bar's: the hit test says so and it is painted.
    const POINT onVertical {20 + client.right + barWidth / 2, 20 + 150};
    EXPECT_EQ(SendMessageW(view, WM_NCHITTEST, 0, MAKELPARAM(onVertical.x, onVertical.y)), HTVSCROLL);
    EXPECT_EQ(SendMessageW(view, WM_NCHITTEST, 0, MAKELPARAM(20 + 100, 20 + client.bottom + 2)), HTHSCROLL);
    EXPECT_NE(platform::ui::screenPixel(onVertical.x, onVertical.y), GetSysColor(COLOR_WINDOW));

    scrolls.clear();
    const int x = onVertical.x;
    platform::ui::tap(POINT {x, 20 + client.bottom - 2});             // the down arrow
    platform::ui::tap(POINT {x, 20 + client.bottom - barWidth - 5});  // the trough below the thumb
    pump();
    // One line down and one page of 20 give 0 + 1 + 20 = 21.
    EXPECT_EQ(GetScrollPos(view, SB_VERT), 21);
    // The thumb (now at 21 of 80) dragged to the far end.
    const int thumbY = 20 + barWidth + (client.bottom - 2 * barWidth) * 21 / 100 + 3;
    platform::ui::drag(POINT {x, thumbY}, POINT {x, 20 + client.bottom + barWidth / 2}, 4);
    pump();
    EXPECT_EQ(GetScrollPos(view, SB_VERT), 80);
    // Four entries come from the two taps and at least a track, a release and an end from the
    // drag. The number of track entries is left open, so only the two ends of the list are
    // compared.
    ASSERT_GE(scrolls.size(), 7u);
    EXPECT_EQ(std::vector<std::string>(scrolls.begin(), scrolls.begin() + 4),
              (std::vector<std::string> {"v1:0", "v8:0", "v3:0", "v8:0"}));
    EXPECT_EQ(scrolls.back(), "v8:0");
    EXPECT_EQ(scrolls[scrolls.size() - 2], "v4:80");
    EXPECT_EQ(scrolls[scrolls.size() - 3], "v5:80");

    // The horizontal bar's left arrow at position 0 still asks; the view keeps it within range.
    scrolls.clear();
    platform::ui::tap(POINT {20 + 3, 20 + client.bottom + barWidth / 2});
    pump();
    EXPECT_EQ(scrolls, (std::vector<std::string> {"h0:0", "h8:0"}));
    EXPECT_EQ(GetScrollPos(view, SB_HORZ), 0);
    // 3 is SB_BOTH, which names no single bar, so the call is refused.
    EXPECT_EQ(SetScrollInfo(view, 3, &info, TRUE), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    DestroyWindow(view);
    EXPECT_FALSE(GetScrollInfo(view, SB_VERT, &info));
}
