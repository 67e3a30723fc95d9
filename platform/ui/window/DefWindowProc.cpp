// The default window procedure and CallWindowProc.
#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/ui/gdi/GdiApi.h"
#include "platform/ui/internal/MenuTracking.h"
#include "platform/ui/internal/ScreenState.h"
#include "platform/ui/internal/ScrollBarCore.h"
#include "platform/ui/internal/UiState.h"
#include "platform/ui/window/InputApi.h"
#include "platform/ui/window/MessageApi.h"
#include "platform/ui/window/PaintApi.h"

namespace {

using namespace platform::ui;

// Gives windows their standard behaviour for messages their own procedure passes on: text, font
// and icons, frame painting, hit testing, closing, and turning one message into the more specific
// ones that follow from it. Window data is shared between threads and is looked up by handle under
// the UI lock. Where drawing or sending follows, the values needed are copied out and the lock is
// released first, since a sent message runs window procedures that may take long or destroy the
// window. A handle that is no longer found gives a zero answer or no action.
LRESULT setText(HWND window, LPCWSTR text)
{
    bool caption = false;
    {
        UiLock lock;
        Window* w = findWindow(window);
        if (!w)
            return FALSE;
        w->text = text ? std::u16string(text) : std::u16string();
        // WS_CAPTION is made of two style bits, WS_BORDER and WS_DLGFRAME, so both must be
        // present; a nonzero test would take a plain border for a caption.
        caption = (w->style & WS_CAPTION) == WS_CAPTION;
    }
    if (caption)
        RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_NOCHILDREN);
    return TRUE;
}

// The size counts the terminator, and the result does not: "Hello" with size 4 stores "Hel" and a
// null and returns 3. Size 0 must be turned away first, because size - 1 would wrap to a huge
// count.
LRESULT getText(HWND window, WPARAM size, LPARAM buffer)
{
    auto* out = reinterpret_cast<WCHAR*>(buffer);
    if (!out || size == 0)
        return 0;
    UiLock lock;
    Window* w = findWindow(window);
    if (!w) {
        out[0] = 0;
        return 0;
    }
    const size_t n = std::min(w->text.size(), static_cast<size_t>(size) - 1);
    std::copy_n(w->text.data(), n, out);
    out[n] = 0;
    return static_cast<LRESULT>(n);
}

// Returns 0 when the class has no background brush, which tells the sender that nothing was
// erased.
LRESULT eraseBackground(HWND window, HDC dc)
{
    HBRUSH brush = nullptr;
    {
        UiLock lock;
        Window* w = findWindow(window);
        if (!w)
            return 0;
        brush = w->cls->background;
    }
    if (!brush)
        return 0;
    RECT client {};
    GetClientRect(window, &client);
    FillRect(dc, &client, brush);
    return 1;
}

// Paints everything outside the client area from the outside in: border, caption, menu bar, scroll
// bars, then the edges around the client area. All of it works in window coordinates, with 0,0 at
// the window's own top left corner.
void paintFrame(HWND window)
{
    DWORD style = 0;
    DWORD exStyle = 0;
    RECT client {};
    RECT whole {};
    RECT menuBar {};
    std::u16string caption;
    bool active = false;
    {
        UiLock lock;
        Window* w = findWindow(window);
        if (!w)
            return;
        style = w->style;
        exStyle = w->exStyle;
        client = w->client;
        menuBar = w->menuBar;
        whole = RECT {0, 0, windowWidth(*w), windowHeight(*w)};
        caption = w->text;
        // Active is judged by the calling thread's queue, so this has to run on the window's own
        // thread to pick the right caption colour.
        active = currentQueue()->active == window;
    }
    HDC dc = GetWindowDC(window);
    RECT r = whole;
    // A captioned window lands here too, since WS_CAPTION contains WS_DLGFRAME; the thin border
    // below is for WS_BORDER without it.
    if ((exStyle & WS_EX_DLGMODALFRAME) || (style & WS_DLGFRAME)) {
        DrawEdge(dc, &r, EDGE_RAISED, BF_RECT | BF_ADJUST);
        // The raised edge has used two pixels and BF_ADJUST has moved r inside it. The loop fills
        // the rest of the border with one-pixel rings: a metric of 3 leaves one ring, and 2 or
        // less leaves none.
        const int rest = systemMetric(7) - 2;
        for (int i = 0; i < rest; ++i) {
            HBRUSH face = GetSysColorBrush(COLOR_BTNFACE);
            FrameRect(dc, &r, face);
            InflateRect(&r, -1, -1);
        }
    } else if (style & WS_BORDER) {
        FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
        InflateRect(&r, -1, -1);
    }
    if ((style & WS_CAPTION) == WS_CAPTION) {
        RECT bar {r.left, r.top, r.right, r.top + systemMetric(4)};
        FillRect(dc, &bar, GetSysColorBrush(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(COLOR_CAPTIONTEXT));
        bar.left += 4;
        DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &bar,
                  DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_END_ELLIPSIS | DT_NOPREFIX);
        r.top = bar.bottom;
    }
    if (!IsRectEmpty(&menuBar))
        paintMenuBar(window, dc, menuBar);
    paintStandardBars(window, dc);
    // The sunken edge lies just outside the client area. Scroll bars sit between the client area
    // and that edge, so it is pushed outward to enclose them. BF_RECT without a fill flag draws
    // just the lines and leaves the bars intact.
    if (exStyle & WS_EX_CLIENTEDGE) {
        RECT edge {client.left - systemMetric(45), client.top - systemMetric(45), client.right + systemMetric(45),
                   client.bottom + systemMetric(45)};
        if (style & WS_VSCROLL)
            edge.right += systemMetric(2);
        if (style & WS_HSCROLL)
            edge.bottom += systemMetric(3);
        DrawEdge(dc, &edge, EDGE_SUNKEN, BF_RECT);
    }
    if (exStyle & WS_EX_STATICEDGE) {
        RECT edge {client.left - 1, client.top - 1, client.right + 1, client.bottom + 1};
        DrawEdge(dc, &edge, BDR_SUNKENOUTER, BF_RECT);
    }
    ReleaseDC(window, dc);
}

// Takes a point in screen coordinates and tries the areas from the most specific to the least, so
// the order matters: the caption test is just "above the client area" and would swallow the menu
// bar if it came earlier.
LRESULT hitTest(HWND window, LPARAM lParam)
{
    const POINT p {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    UiLock lock;
    Window* w = findWindow(window);
    if (!w)
        return HTNOWHERE;
    const RECT whole = screenRect(*w);
    if (!PtInRect(&whole, p))
        return HTNOWHERE;
    const RECT client = screenClientRect(*w);
    if (PtInRect(&client, p))
        return HTCLIENT;
    // The menu bar is stored relative to the window. For a window at 100,50 a bar starting at 3,23
    // is tested at 103,73. The scroll bar test goes the other way and moves the point into window
    // coordinates.
    RECT bar = w->menuBar;
    OffsetRect(&bar, whole.left, whole.top);
    if (PtInRect(&bar, p))
        return HTMENU;
    if (const LRESULT onBar = standardBarHitTest(*w, POINT {p.x - whole.left, p.y - whole.top}); onBar != HTNOWHERE)
        return onBar;
    if ((w->style & WS_CAPTION) == WS_CAPTION && p.y < client.top)
        return HTCAPTION;
    return HTBORDER;
}

}  // namespace

LRESULT CallWindowProcW(WNDPROC procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return procedure ? procedure(window, message, wParam, lParam) : 0;
}

// The answer for a message without a case here is 0.
LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_NCCREATE:
        // In the window API a FALSE answer here makes creation of the window fail.
        return TRUE;
    case WM_SETTEXT:
        return setText(window, reinterpret_cast<LPCWSTR>(lParam));
    case WM_GETTEXT:
        return getText(window, wParam, lParam);
    case WM_GETTEXTLENGTH: {
        UiLock lock;
        Window* w = findWindow(window);
        return w ? static_cast<LRESULT>(w->text.size()) : 0;
    }
    case WM_SETFONT: {
        {
            UiLock lock;
            if (Window* w = findWindow(window))
                w->font = reinterpret_cast<HFONT>(wParam);
        }
        if (LOWORD(lParam))
            InvalidateRect(window, nullptr, TRUE);
        return 0;
    }
    case WM_GETFONT: {
        UiLock lock;
        Window* w = findWindow(window);
        return w ? reinterpret_cast<LRESULT>(w->font) : 0;
    }
    case WM_SETICON: {
        UiLock lock;
        Window* w = findWindow(window);
        if (!w)
            return 0;
        // Slot 1 is used for any nonzero wParam. The previous icon is handed back and not
        // destroyed here.
        HICON& slot = w->icons[wParam ? 1 : 0];
        return reinterpret_cast<LRESULT>(std::exchange(slot, reinterpret_cast<HICON>(lParam)));
    }
    case WM_PAINT: {
        // Even with nothing to draw, the pair is needed: BeginPaint marks the update region as
        // painted, and without it WM_PAINT would keep coming back.
        PAINTSTRUCT ps;
        BeginPaint(window, &ps);
        EndPaint(window, &ps);
        return 0;
    }
    case WM_ERASEBKGND:
        return eraseBackground(window, reinterpret_cast<HDC>(wParam));
    case WM_NCPAINT:
        paintFrame(window);
        return 0;
    case WM_NCHITTEST:
        return hitTest(window, lParam);
    case WM_MOUSEACTIVATE:
        return MA_ACTIVATE;
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    case WM_SYSCOMMAND:
        // The low four bits of a system command are reserved, so 0xF063 still counts as SC_CLOSE,
        // 0xF060. Closing goes through WM_CLOSE so that the window's own procedure can decline
        // before the default destroys it.
        if ((wParam & 0xFFF0) == SC_CLOSE)
            SendMessageW(window, WM_CLOSE, 0, 0);
        else if ((wParam & 0xFFF0) == SC_KEYMENU)
            trackMenuBarKey(window, static_cast<char16_t>(lParam));
        return 0;
    case WM_SYSCHAR:
        // Alt and a key: the top-level window's menu bar looks for the key's mnemonic.
        if (HWND root = GetAncestor(window, GA_ROOT))
            SendMessageW(root, WM_SYSCOMMAND, SC_KEYMENU, static_cast<LPARAM>(wParam));
        return 0;
    // The hit-test code in wParam decides which tracking starts; the point is in screen
    // coordinates.
    case WM_NCLBUTTONDOWN:
        if (wParam == HTMENU)
            trackMenuBarAt(window, POINT {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        else if (wParam == static_cast<WPARAM>(HTVSCROLL) || wParam == static_cast<WPARAM>(HTHSCROLL))
            trackStandardBar(window, static_cast<LRESULT>(wParam), POINT {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return 0;
    // WM_MOVE and WM_SIZE are derived here, so a window procedure that keeps this message to
    // itself gets neither from it. A window at 10,20 whose client area starts at 3,22 reports a
    // move to 13,42. The client rectangle starts at 0,0, so its right and bottom are the width and
    // height.
    case WM_WINDOWPOSCHANGED: {
        const auto* pos = reinterpret_cast<const WINDOWPOS*>(lParam);
        if (!pos)
            return 0;
        RECT client {};
        GetClientRect(window, &client);
        POINT origin {0, 0};
        {
            UiLock lock;
            if (Window* w = findWindow(window))
                origin = POINT {w->rect.left + w->client.left, w->rect.top + w->client.top};
        }
        if (!(pos->flags & SWP_NOMOVE))
            SendMessageW(window, WM_MOVE, 0, MAKELPARAM(origin.x, origin.y));
        if (!(pos->flags & SWP_NOSIZE))
            SendMessageW(window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
        return 0;
    }
    case WM_ACTIVATE:
        if (LOWORD(wParam) != WA_INACTIVE)
            SetFocus(window);
        return 0;
    case WM_SETREDRAW: {
        UiLock lock;
        // Just the flag changes; turning redraw back on invalidates nothing here.
        if (Window* w = findWindow(window))
            w->redrawOff = wParam == 0;
        return 0;
    }
    case WM_CANCELMODE:
        // Capture held by another window is left alone.
        if (GetCapture() == window)
            ReleaseCapture();
        return 0;
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
    // The text background colour matches the returned brush, so a control's text does not stand
    // out in a box of another colour.
    case WM_CTLCOLORSCROLLBAR: {
        HDC dc = reinterpret_cast<HDC>(wParam);
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(dc, GetSysColor(COLOR_STATIC));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_STATIC));
    }
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX: {
        HDC dc = reinterpret_cast<HDC>(wParam);
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(dc, GetSysColor(COLOR_WINDOW));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
    }
    // A child hands the request to its parent, whose default does the same, so it climbs until a
    // procedure handles it or a window without WS_CHILD is reached.
    case WM_CONTEXTMENU: {
        HWND parent = nullptr;
        {
            UiLock lock;
            Window* w = findWindow(window);
            if (w && (w->style & WS_CHILD))
                parent = w->parent;
        }
        return parent ? SendMessageW(parent, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(window), lParam) : 0;
    }
    default:
        return 0;
    }
}
