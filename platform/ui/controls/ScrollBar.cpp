// The "ScrollBar" class: arrows at both ends, a trough and a thumb. The bar tells its parent
// what the user asks (WM_HSCROLL or WM_VSCROLL with the request and the bar's handle); the
// parent moves the position, as on the device.
#include <algorithm>

#include "platform/base/WinError.h"
#include "platform/ui/controls/ListBoxApi.h"
#include "platform/ui/controls/ProgressApi.h"
#include "platform/ui/gdi/GdiApi.h"
#include "platform/ui/internal/ControlProcs.h"
#include "platform/ui/internal/UiState.h"
#include "platform/ui/window/InputApi.h"
#include "platform/ui/window/MessageApi.h"
#include "platform/ui/window/PaintApi.h"
#include "platform/ui/window/WindowApi.h"

namespace platform::ui {

namespace {

struct ScrollBarState : WindowExtension {
    int low = 0;
    int high = 100;
    UINT page = 0;
    int position = 0;
    int trackPosition = 0;
    bool dragging = false;
    int grab = 0;  // where in the thumb the pointer took it
};

bool barVertical(HWND bar)
{
    return (GetWindowLongW(bar, GWL_STYLE) & SBS_VERT) != 0;
}

// Lengths along the bar: the arrow's size, the trough's start and length, the thumb's.
struct BarGeometry {
    int arrow = 0;
    int length = 0;
    int thumbStart = 0;
    int thumbLength = 0;
};

int barHighest(const ScrollBarState& s)
{
    return std::max(s.low, s.high - std::max(0, static_cast<int>(s.page) - 1));
}

BarGeometry geometryOf(HWND bar, const ScrollBarState& s, int position)
{
    RECT client {};
    GetClientRect(bar, &client);
    BarGeometry g;
    const int along = barVertical(bar) ? client.bottom : client.right;
    const int across = barVertical(bar) ? client.right : client.bottom;
    g.arrow = std::min(across, along / 2);
    g.length = std::max(0, along - 2 * g.arrow);
    const int span = std::max(1, s.high - s.low + 1);
    g.thumbLength =
            s.page ? std::max(std::min(8, g.length), static_cast<int>(g.length * static_cast<long long>(s.page) / span))
                   : std::min(across, g.length);
    const int travel = std::max(0, g.length - g.thumbLength);
    const int range = std::max(1, barHighest(s) - s.low);
    g.thumbStart = g.arrow + static_cast<int>(static_cast<long long>(travel) * (position - s.low) / range);
    return g;
}

// An arrow box: a raised face with a triangle pointing away from the bar's middle.
void drawArrow(HDC dc, RECT box, bool verticalBar, bool towardsStart)
{
    DrawFrameControl(dc, &box, DFC_BUTTON, DFCS_BUTTONPUSH);
    const int cx = (box.left + box.right) / 2;
    const int cy = (box.top + box.bottom) / 2;
    const int r = std::max(1, std::min(box.right - box.left, box.bottom - box.top) / 4);
    const int d = towardsStart ? -r : r;
    POINT points[3];
    if (verticalBar)
        points[0] = {cx, cy + d}, points[1] = {cx - r, cy - d}, points[2] = {cx + r, cy - d};
    else
        points[0] = {cx + d, cy}, points[1] = {cx - d, cy - r}, points[2] = {cx - d, cy + r};
    HGDIOBJ old = SelectObject(dc, GetSysColorBrush(COLOR_BTNTEXT));
    Polygon(dc, points, 3);
    SelectObject(dc, old);
}

void paintScrollBar(HWND bar, HDC dc)
{
    auto s = extensionOf<ScrollBarState>(bar);
    if (!s)
        return;
    RECT client {};
    GetClientRect(bar, &client);
    FillRect(dc, &client, controlColors(bar, dc, WM_CTLCOLORSCROLLBAR));
    const BarGeometry g = geometryOf(bar, *s, s->dragging ? s->trackPosition : s->position);
    const bool v = barVertical(bar);
    auto span = [&](int from, int length) {
        return v ? RECT {0, from, client.right, from + length} : RECT {from, 0, from + length, client.bottom};
    };
    RECT first = span(0, g.arrow);
    RECT last = span(g.arrow + g.length, g.arrow);
    RECT thumb = span(g.thumbStart, g.thumbLength);
    drawArrow(dc, first, v, true);
    drawArrow(dc, last, v, false);
    if (IsWindowEnabled(bar))
        DrawFrameControl(dc, &thumb, DFC_BUTTON, DFCS_BUTTONPUSH);
}

void tellParent(HWND bar, WORD request, int position)
{
    HWND parent = GetParent(bar);
    if (parent)
        SendMessageW(parent, barVertical(bar) ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(request, position),
                     reinterpret_cast<LPARAM>(bar));
}

int barAlong(HWND bar, LPARAM lParam)
{
    return barVertical(bar) ? GET_Y_LPARAM(lParam) : GET_X_LPARAM(lParam);
}

void barPress(HWND bar, ScrollBarState& s, LPARAM lParam)
{
    const int at = barAlong(bar, lParam);
    const BarGeometry g = geometryOf(bar, s, s.position);
    SetCapture(bar);
    if (at >= g.thumbStart && at < g.thumbStart + g.thumbLength) {
        s.dragging = true;
        s.grab = at - g.thumbStart;
        s.trackPosition = s.position;
        return;
    }
    WORD request = SB_PAGEDOWN;
    if (at < g.arrow)
        request = SB_LINEUP;
    else if (at >= g.arrow + g.length)
        request = SB_LINEDOWN;
    else if (at < g.thumbStart)
        request = SB_PAGEUP;
    tellParent(bar, request, 0);
}

void barDrag(HWND bar, ScrollBarState& s, LPARAM lParam)
{
    const BarGeometry g = geometryOf(bar, s, s.low);
    const int travel = std::max(1, g.length - g.thumbLength);
    const int offset = barAlong(bar, lParam) - s.grab - g.arrow;
    const int position = s.low + static_cast<int>(static_cast<long long>(std::clamp(offset, 0, travel)) *
                                                  (barHighest(s) - s.low) / travel);
    if (position != s.trackPosition) {
        s.trackPosition = position;
        InvalidateRect(bar, nullptr, FALSE);
        tellParent(bar, SB_THUMBTRACK, position);
    }
}

void barRelease(HWND bar, ScrollBarState& s)
{
    if (GetCapture() != bar)
        return;
    const bool dragged = s.dragging;
    ReleaseCapture();  // ends the drag through WM_CAPTURECHANGED
    if (dragged)
        tellParent(bar, SB_THUMBPOSITION, s.trackPosition);
    tellParent(bar, SB_ENDSCROLL, 0);
}

void barKeyDown(HWND bar, WPARAM key)
{
    switch (key) {
    case VK_UP:
    case VK_LEFT:
        tellParent(bar, SB_LINEUP, 0);
        break;
    case VK_DOWN:
    case VK_RIGHT:
        tellParent(bar, SB_LINEDOWN, 0);
        break;
    case VK_PRIOR:
        tellParent(bar, SB_PAGEUP, 0);
        break;
    case VK_NEXT:
        tellParent(bar, SB_PAGEDOWN, 0);
        break;
    case VK_HOME:
        tellParent(bar, SB_TOP, 0);
        break;
    case VK_END:
        tellParent(bar, SB_BOTTOM, 0);
        break;
    default:
        return;
    }
    tellParent(bar, SB_ENDSCROLL, 0);
}

LRESULT setBarInfo(HWND bar, ScrollBarState& s, const SCROLLINFO* info, bool redraw)
{
    if (!info)
        return s.position;
    if (info->fMask & SIF_RANGE) {
        s.low = info->nMin;
        s.high = std::max(info->nMin, info->nMax);
    }
    if (info->fMask & SIF_PAGE)
        s.page = std::min<UINT>(info->nPage, static_cast<UINT>(s.high - s.low + 1));
    if (info->fMask & SIF_POS)
        s.position = info->nPos;
    s.position = std::clamp(s.position, s.low, barHighest(s));
    if (redraw)
        InvalidateRect(bar, nullptr, FALSE);
    return s.position;
}

BOOL getBarInfo(const ScrollBarState& s, SCROLLINFO* info)
{
    if (!info)
        return FALSE;
    if (info->fMask & SIF_RANGE) {
        info->nMin = s.low;
        info->nMax = s.high;
    }
    if (info->fMask & SIF_PAGE)
        info->nPage = s.page;
    if (info->fMask & SIF_POS)
        info->nPos = s.position;
    if (info->fMask & SIF_TRACKPOS)
        info->nTrackPos = s.dragging ? s.trackPosition : s.position;
    return TRUE;
}

}  // namespace

LRESULT scrollBarProc(HWND bar, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto s = extensionOf<ScrollBarState>(bar);
    if (!s)
        return DefWindowProcW(bar, message, wParam, lParam);
    switch (message) {
    case WM_PAINT:
        paintControl(bar, paintScrollBar);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS;
    case WM_LBUTTONDOWN:
        barPress(bar, *s, lParam);
        return 0;
    case WM_MOUSEMOVE:
        if (s->dragging)
            barDrag(bar, *s, lParam);
        return 0;
    case WM_LBUTTONUP:
        barRelease(bar, *s);
        return 0;
    case WM_CAPTURECHANGED:
        s->dragging = false;
        return 0;
    case WM_KEYDOWN:
        barKeyDown(bar, wParam);
        return 0;
    case WM_ENABLE:
        InvalidateRect(bar, nullptr, FALSE);
        return 0;
    case SBM_SETPOS: {
        const int old = s->position;
        SCROLLINFO info {sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, static_cast<int>(wParam), 0};
        setBarInfo(bar, *s, &info, lParam != 0);
        return old;
    }
    case SBM_GETPOS:
        return s->position;
    case SBM_SETRANGE:
    case SBM_SETRANGEREDRAW: {
        const int old = s->position;
        SCROLLINFO info {sizeof(SCROLLINFO), SIF_RANGE, static_cast<int>(wParam), static_cast<int>(lParam), 0, 0, 0};
        setBarInfo(bar, *s, &info, message == SBM_SETRANGEREDRAW);
        return old;
    }
    case SBM_GETRANGE:
        if (wParam)
            *reinterpret_cast<LPINT>(wParam) = s->low;
        if (lParam)
            *reinterpret_cast<LPINT>(lParam) = s->high;
        return 0;
    case SBM_SETSCROLLINFO:
        return setBarInfo(bar, *s, reinterpret_cast<const SCROLLINFO*>(lParam), wParam != 0);
    case SBM_GETSCROLLINFO:
        return getBarInfo(*s, reinterpret_cast<SCROLLINFO*>(lParam));
    default:
        return DefWindowProcW(bar, message, wParam, lParam);
    }
}

}  // namespace platform::ui

namespace {

bool controlBar(int bar)
{
    if (bar == SB_CTL)
        return true;
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
}

}  // namespace

int SetScrollInfo(HWND window, int bar, LPCSCROLLINFO info, BOOL redraw)
{
    return controlBar(bar)
                   ? static_cast<int>(SendMessageW(window, SBM_SETSCROLLINFO, redraw, reinterpret_cast<LPARAM>(info)))
                   : 0;
}

BOOL GetScrollInfo(HWND window, int bar, LPSCROLLINFO info)
{
    return controlBar(bar) && SendMessageW(window, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(info));
}

int SetScrollPos(HWND window, int bar, int position, BOOL redraw)
{
    return controlBar(bar) ? static_cast<int>(SendMessageW(window, SBM_SETPOS, static_cast<WPARAM>(position), redraw))
                           : 0;
}

int GetScrollPos(HWND window, int bar)
{
    return controlBar(bar) ? static_cast<int>(SendMessageW(window, SBM_GETPOS, 0, 0)) : 0;
}

BOOL SetScrollRange(HWND window, int bar, int minimum, int maximum, BOOL redraw)
{
    if (!controlBar(bar))
        return FALSE;
    SendMessageW(window, redraw ? SBM_SETRANGEREDRAW : SBM_SETRANGE, static_cast<WPARAM>(minimum), maximum);
    return TRUE;
}

BOOL GetScrollRange(HWND window, int bar, LPINT minimum, LPINT maximum)
{
    if (!controlBar(bar))
        return FALSE;
    SendMessageW(window, SBM_GETRANGE, reinterpret_cast<WPARAM>(minimum), reinterpret_cast<LPARAM>(maximum));
    return TRUE;
}
