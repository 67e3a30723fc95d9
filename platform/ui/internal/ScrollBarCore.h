// What the "ScrollBar" control and a window's own scroll bars (WS_HSCROLL, WS_VSCROLL) share:
// their values, their geometry along a rectangle, their drawing and what a press asks for.
#pragma once

#include "platform/ui/controls/ProgressApi.h"
#include "platform/ui/gdi/GdiApi.h"
#include "platform/ui/internal/UiState.h"

namespace platform::ui {

struct BarValues {
    int low = 0;
    int high = 100;
    UINT page = 0;
    int position = 0;
    int trackPosition = 0;
    bool dragging = false;
    int grab = 0;  // where in the thumb the pointer took it
};

// Lengths along the bar: the arrow's size, the trough's start and length, the thumb's.
struct BarGeometry {
    int arrow = 0;
    int length = 0;
    int thumbStart = 0;
    int thumbLength = 0;
};

// The highest position the values allow (the range less the page).
int barHighest(const BarValues& v);
BarGeometry barGeometry(RECT area, bool vertical, const BarValues& v, int position);
// Arrows at both ends and the thumb (when enabled) over what `dc` already shows of the area.
void paintBar(HDC dc, RECT area, bool vertical, const BarValues& v, bool enabled);
// The request of a press `at` pixels from the area's start: SB_LINEUP, SB_PAGEUP, SB_PAGEDOWN,
// SB_LINEDOWN, or SB_THUMBTRACK for a press on the thumb.
WORD barPressRequest(const BarGeometry& g, int at);
// The position a dragged thumb stands for when the pointer is `at` pixels from the area's start.
int barDragPosition(RECT area, bool vertical, const BarValues& v, int at);
// SCROLLINFO in and out; setting answers the new position, kept within the range.
int setBarValues(BarValues& v, const SCROLLINFO* info);
BOOL getBarValues(const BarValues& v, SCROLLINFO* info);

// A window's own bars, SB_HORZ or SB_VERT: their values and drawing, the hit test of their strips
// and the tracking of a press on them (the window hears WM_HSCROLL or WM_VSCROLL with lParam 0).
int setStandardBar(HWND window, int bar, const SCROLLINFO* info, BOOL redraw);
BOOL getStandardBar(HWND window, int bar, SCROLLINFO* info);
// Paints the bars that the window's style shows into its window DC.
void paintStandardBars(HWND window, HDC windowDc);
// HTVSCROLL or HTHSCROLL for a point (window coordinates) on a bar's strip, else HTNOWHERE.
LRESULT standardBarHitTest(const Window& w, POINT windowPoint);
// A press on a bar at the screen point: arrows and trough ask once; the thumb follows the pointer
// until it comes up.
void trackStandardBar(HWND window, LRESULT hit, POINT screen);

}  // namespace platform::ui
