// A window's own scroll bars: values kept with the window, drawn in the strips that WS_VSCROLL
// and WS_HSCROLL keep beside the client area, and tracked when the pen presses them.
#include <algorithm>
#include <memory>

#include "platform/os/system/DeviceInfoApi.h"
#include "platform/ui/controls/ListBoxApi.h"
#include "platform/ui/internal/ScreenState.h"
#include "platform/ui/internal/ScrollBarCore.h"
#include "platform/ui/window/InputApi.h"
#include "platform/ui/window/MessageApi.h"
#include "platform/ui/window/PaintApi.h"
#include "platform/ui/window/WindowApi.h"
#include "platform/ui/window/WindowMessages.h"

namespace platform::ui {

namespace {

// Keeps the values of a window's two scroll bars in an extension that hangs on the window.
// Setting, reading, painting and tracking all fetch it through barsOf, while the place of a bar is
// never stored: stripOf works it out from the client rectangle and the style each time. A press
// enters at trackStandardBar, which turns the point into a request and either sends it once or
// lets dragThumb run its own message loop. The window hears of it through WM_HSCROLL and
// WM_VSCROLL, and its handlers may destroy it meanwhile.
struct StandardBars : WindowExtension {
    BarValues bars[2];  // SB_HORZ, SB_VERT
};

// Makes the values on first use and returns shared ownership, so they stay valid for a caller even
// if the window goes away in the middle of a drag. Null when the handle names no window.
std::shared_ptr<StandardBars> barsOf(HWND window)
{
    UiLock lock;
    Window* w = findWindow(window);
    if (!w)
        return nullptr;
    if (!w->standardBars)
        w->standardBars = std::make_shared<StandardBars>();
    return std::static_pointer_cast<StandardBars>(w->standardBars);
}

// The bar's strip in window coordinates; empty when the style does not show it.
RECT stripOf(const Window& w, int bar)
{
    const RECT& c = w.client;
    if (bar == SB_VERT && (w.style & WS_VSCROLL))
        return RECT {c.right, c.top, c.right + systemMetric(2), c.bottom};  // SM_CXVSCROLL
    if (bar == SB_HORZ && (w.style & WS_HSCROLL))
        return RECT {c.left, c.bottom, c.right, c.bottom + systemMetric(3)};  // SM_CYHSCROLL
    return RECT {};
}

// The strip on the screen and whether the window is enabled.
bool screenStrip(HWND window, int bar, RECT& strip, bool& enabled)
{
    UiLock lock;
    Window* w = findWindow(window);
    if (!w)
        return false;
    strip = stripOf(*w, bar);
    const RECT whole = screenRect(*w);
    OffsetRect(&strip, whole.left, whole.top);
    enabled = !(w->style & WS_DISABLED);
    return true;
}

void redrawBars(HWND window)
{
    // The strips lie outside the client area, so RDW_FRAME is needed to have them painted again.
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_NOCHILDREN);
}

bool validBar(HWND window, int bar)
{
    // Only these two values may index the two-element bars array, so SB_CTL and SB_BOTH are
    // refused before either caller gets that far.
    if (bar != SB_HORZ && bar != SB_VERT) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    if (!IsWindow(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    return true;
}

void tellWindow(HWND window, bool vertical, WORD request, int position)
{
    // The position shares wParam with the request and keeps its low 16 bits: 70000 arrives as
    // 4464. The zero lParam marks a window's own bar, where a scroll bar control would pass its
    // handle.
    SendMessageW(window, vertical ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(request, position), 0);
}

bool isPointerMessage(UINT message)
{
    return (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) ||
           (message >= WM_NCMOUSEMOVE && message <= WM_NCLBUTTONDBLCLK);
}

// Follows the thumb until the pen comes up: moves report SB_THUMBTRACK, the release
// SB_THUMBPOSITION. Other messages are delivered as usual meanwhile. A pen that comes up where no
// window takes it (off the screen) ends the drag once its earlier moves are read: the pen's state
// is taken before the queue is looked at.
void dragThumb(HWND window, BarValues& v, RECT strip, bool vertical)
{
    SetCapture(window);
    MSG message {};
    for (;;) {
        const bool penDown = (GetAsyncKeyState(VK_LBUTTON) & 0x8000) != 0;
        if (!PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (!penDown)
                break;
            WaitMessage();
            continue;
        }
        if (message.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(message.wParam));
            break;
        }
        // Pointer messages for other windows are taken off the queue and dropped, so no other
        // control answers the pen during a drag.
        if (!isPointerMessage(message.message) || message.hwnd != window) {
            if (!isPointerMessage(message.message)) {
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
            continue;
        }
        if (message.message == WM_LBUTTONUP || message.message == WM_NCLBUTTONUP)
            break;
        const int at = vertical ? message.pt.y - strip.top : message.pt.x - strip.left;
        const int position = barDragPosition(strip, vertical, v, at);
        if (position != v.trackPosition) {
            v.trackPosition = position;
            redrawBars(window);
            tellWindow(window, vertical, SB_THUMBTRACK, position);
        }
        // The handler just called may have destroyed the window. v is still good, as
        // trackStandardBar holds the shared pointer to it.
        if (!IsWindow(window))
            return;
    }
    // A handler may have moved the capture to another window in the meantime, and that one must
    // keep it.
    if (GetCapture() == window)
        ReleaseCapture();
    v.dragging = false;
    tellWindow(window, vertical, SB_THUMBPOSITION, v.trackPosition);
}

}  // namespace

int setStandardBar(HWND window, int bar, const SCROLLINFO* info, BOOL redraw)
{
    if (!validBar(window, bar))
        return 0;
    auto bars = barsOf(window);
    const int position = setBarValues(bars->bars[bar], info);
    if (info && redraw)
        redrawBars(window);
    return position;
}

BOOL getStandardBar(HWND window, int bar, SCROLLINFO* info)
{
    if (!validBar(window, bar))
        return FALSE;
    return getBarValues(barsOf(window)->bars[bar], info);
}

void paintStandardBars(HWND window, HDC windowDc)
{
    RECT strips[2] {};
    bool enabled = true;
    {
        UiLock lock;
        Window* w = findWindow(window);
        if (!w || !(w->style & (WS_HSCROLL | WS_VSCROLL)))
            return;
        strips[SB_HORZ] = stripOf(*w, SB_HORZ);
        strips[SB_VERT] = stripOf(*w, SB_VERT);
        enabled = !(w->style & WS_DISABLED);
    }
    auto bars = barsOf(window);
    if (!bars)
        return;
    for (int bar : {SB_HORZ, SB_VERT}) {
        if (IsRectEmpty(&strips[bar]))
            continue;
        FillRect(windowDc, &strips[bar], GetSysColorBrush(COLOR_SCROLLBAR));
        paintBar(windowDc, strips[bar], bar == SB_VERT, bars->bars[bar], enabled);
    }
    if (!IsRectEmpty(&strips[SB_HORZ]) && !IsRectEmpty(&strips[SB_VERT])) {
        // With both bars shown, the square between their ends belongs to neither: for a client of
        // 200 by 100 and bars 16 thick it is {200, 100, 216, 116}.
        RECT corner {strips[SB_VERT].left, strips[SB_HORZ].top, strips[SB_VERT].right, strips[SB_HORZ].bottom};
        FillRect(windowDc, &corner, GetSysColorBrush(COLOR_BTNFACE));
    }
}

LRESULT standardBarHitTest(const Window& w, POINT windowPoint)
{
    // The point must be in window coordinates, as the strips are. PtInRect leaves out the right
    // and bottom edges and finds nothing in an empty strip, so a hidden bar or the corner between
    // two bars gives HTNOWHERE.
    for (int bar : {SB_VERT, SB_HORZ}) {
        const RECT strip = stripOf(w, bar);
        if (PtInRect(&strip, windowPoint))
            return bar == SB_VERT ? HTVSCROLL : HTHSCROLL;
    }
    return HTNOWHERE;
}

void trackStandardBar(HWND window, LRESULT hit, POINT screen)
{
    const int bar = hit == HTVSCROLL ? SB_VERT : SB_HORZ;
    const bool vertical = bar == SB_VERT;
    RECT strip {};
    bool enabled = false;
    auto bars = barsOf(window);
    if (!bars || !screenStrip(window, bar, strip, enabled) || !enabled || IsRectEmpty(&strip))
        return;
    BarValues& v = bars->bars[bar];
    const int at = vertical ? screen.y - strip.top : screen.x - strip.left;
    const BarGeometry g = barGeometry(strip, vertical, v, v.position);
    const WORD request = barPressRequest(g, at);
    if (request == SB_THUMBTRACK) {
        v.dragging = true;
        // Remembers where on the thumb the pen landed: a press at 50 on a thumb that starts at 42
        // gives 8.
        v.grab = at - g.thumbStart;
        // Starts at the current position, so a press and release without a move reports that
        // position unchanged.
        v.trackPosition = v.position;
        dragThumb(window, v, strip, vertical);
        redrawBars(window);
    } else {
        tellWindow(window, vertical, request, 0);
    }
    if (IsWindow(window))
        tellWindow(window, vertical, SB_ENDSCROLL, 0);
}

}  // namespace platform::ui
