// The "ScrollBar" class: arrows at both ends, a trough and a thumb. The bar tells its parent
// what the user asks (WM_HSCROLL or WM_VSCROLL with the request and the bar's handle); the
// parent moves the position, as on the device.
#include <algorithm>

#include "platform/base/WinError.h"
#include "platform/ui/controls/ListBoxApi.h"
#include "platform/ui/controls/ProgressApi.h"
#include "platform/ui/gdi/GdiApi.h"
#include "platform/ui/internal/ControlProcs.h"
#include "platform/ui/internal/ScrollBarCore.h"
#include "platform/ui/internal/UiState.h"
#include "platform/ui/window/InputApi.h"
#include "platform/ui/window/MessageApi.h"
#include "platform/ui/window/PaintApi.h"
#include "platform/ui/window/WindowApi.h"

namespace platform::ui {

namespace {

// Turns presses, drags and keys on the bar into requests to its parent. The position changes only
// through the SBM_ messages, so while the thumb is dragged the bar shows `trackPosition` instead.
// A press takes the capture, moves update the tracked position, and the release reports it. The
// global calls at the end send the same messages for SB_CTL and go to the window's own bars for
// the other kinds.
struct ScrollBarState : WindowExtension, BarValues { };

bool barVertical(HWND bar)
{
    // SBS_HORZ is 0 and cannot be tested for; a bar without SBS_VERT is horizontal.
    return (GetWindowLongW(bar, GWL_STYLE) & SBS_VERT) != 0;
}

RECT barArea(HWND bar)
{
    RECT client {};
    GetClientRect(bar, &client);
    return client;
}

void paintScrollBar(HWND bar, HDC dc)
{
    auto s = extensionOf<ScrollBarState>(bar);
    if (!s)
        return;
    const RECT client = barArea(bar);
    // Fills everything first, because paintBar draws just the arrows and the thumb; what stays
    // visible of this fill is the trough.
    FillRect(dc, &client, controlColors(bar, dc, WM_CTLCOLORSCROLLBAR));
    paintBar(dc, client, barVertical(bar), *s, IsWindowEnabled(bar));
}

// The position is cut to 16 bits in the message, so 70000 arrives as 4464. During a drag, a parent
// with a longer range can read the full value through SIF_TRACKPOS.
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
    const BarGeometry g = barGeometry(barArea(bar), barVertical(bar), s, s.position);
    // With the capture, moves and the release reach the bar even when the pointer has left it.
    SetCapture(bar);
    const WORD request = barPressRequest(g, at);
    if (request == SB_THUMBTRACK) {
        s.dragging = true;
        // Remembers where on the thumb the pointer took hold, so the thumb does not jump to it: a
        // press at 30 on a thumb that starts at 25 keeps 5.
        s.grab = at - g.thumbStart;
        // Without any move, the release then reports the present position.
        s.trackPosition = s.position;
        return;
    }
    tellParent(bar, request, 0);
}

void barDrag(HWND bar, ScrollBarState& s, LPARAM lParam)
{
    const int position = barDragPosition(barArea(bar), barVertical(bar), s, barAlong(bar, lParam));
    // Several pixels can stand for one position, so the parent hears only of real changes. The
    // value is stored before the parent is told, so that a query from its handler already finds
    // it.
    if (position != s.trackPosition) {
        s.trackPosition = position;
        InvalidateRect(bar, nullptr, FALSE);
        tellParent(bar, SB_THUMBTRACK, position);
    }
}

void barRelease(HWND bar, ScrollBarState& s)
{
    // A release counts only while the bar holds the capture; one whose press began elsewhere, or
    // whose capture was taken away, sends nothing.
    if (GetCapture() != bar)
        return;
    // Copied first, because releasing the capture clears the flag before the test below.
    const bool dragged = s.dragging;
    ReleaseCapture();  // ends the drag through WM_CAPTURECHANGED
    if (dragged)
        tellParent(bar, SB_THUMBPOSITION, s.trackPosition);
    tellParent(bar, SB_ENDSCROLL, 0);
}

// Both arrow pairs work whatever the bar's direction. An unknown key returns early, so
// SB_ENDSCROLL follows only a request that was really sent.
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

// Answers the position after clamping, which may differ from the one asked for. A null `info`
// changes nothing and just reads the position.
LRESULT setBarInfo(HWND bar, ScrollBarState& s, const SCROLLINFO* info, bool redraw)
{
    const int position = setBarValues(s, info);
    if (info && redraw)
        InvalidateRect(bar, nullptr, FALSE);
    return position;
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
        // Asks a dialog to leave the arrow keys to the bar; otherwise they would move the focus
        // between controls.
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
        // Losing the capture for whatever reason ends the drag, and the bar goes back to showing
        // its real position at the next paint.
        s->dragging = false;
        return 0;
    case WM_KEYDOWN:
        barKeyDown(bar, wParam);
        return 0;
    case WM_ENABLE:
        // A disabled bar is drawn without its thumb, so the change has to be painted.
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
    // The two messages differ only in the repaint. Both answer the old position, saved first
    // because a narrower range may clamp it; the page size is kept.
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
        return getBarValues(*s, reinterpret_cast<SCROLLINFO*>(lParam));
    default:
        return DefWindowProcW(bar, message, wParam, lParam);
    }
}

}  // namespace platform::ui

namespace {

// Rejects an unknown kind of bar with ERROR_INVALID_PARAMETER, before a window is asked.
bool knownBar(int bar)
{
    if (bar == SB_CTL || bar == SB_HORZ || bar == SB_VERT)
        return true;
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
}

}  // namespace

int SetScrollInfo(HWND window, int bar, LPCSCROLLINFO info, BOOL redraw)
{
    if (!knownBar(bar))
        return 0;
    if (bar != SB_CTL)
        return platform::ui::setStandardBar(window, bar, info, redraw);
    return static_cast<int>(SendMessageW(window, SBM_SETSCROLLINFO, redraw, reinterpret_cast<LPARAM>(info)));
}

BOOL GetScrollInfo(HWND window, int bar, LPSCROLLINFO info)
{
    if (!knownBar(bar))
        return FALSE;
    if (bar != SB_CTL)
        return platform::ui::getStandardBar(window, bar, info);
    return SendMessageW(window, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(info)) != 0;
}

// The old position is read first, as SetScrollInfo answers the new one. A result of 0 can
// therefore mean a failed read as well as an old position of 0.
int SetScrollPos(HWND window, int bar, int position, BOOL redraw)
{
    SCROLLINFO old {sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, 0, 0};
    if (!GetScrollInfo(window, bar, &old))
        return 0;
    SCROLLINFO info {sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, position, 0};
    SetScrollInfo(window, bar, &info, redraw);
    return old.nPos;
}

int GetScrollPos(HWND window, int bar)
{
    SCROLLINFO info {sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, 0, 0};
    return GetScrollInfo(window, bar, &info) ? info.nPos : 0;
}

BOOL SetScrollRange(HWND window, int bar, int minimum, int maximum, BOOL redraw)
{
    if (!knownBar(bar))
        return FALSE;
    SCROLLINFO info {sizeof(SCROLLINFO), SIF_RANGE, minimum, maximum, 0, 0, 0};
    SetScrollInfo(window, bar, &info, redraw);
    return TRUE;
}

BOOL GetScrollRange(HWND window, int bar, LPINT minimum, LPINT maximum)
{
    // Reads into a local record, so either pointer may be null and neither target is touched when
    // the read fails.
    SCROLLINFO info {sizeof(SCROLLINFO), SIF_RANGE, 0, 0, 0, 0, 0};
    if (!GetScrollInfo(window, bar, &info))
        return FALSE;
    if (minimum)
        *minimum = info.nMin;
    if (maximum)
        *maximum = info.nMax;
    return TRUE;
}
