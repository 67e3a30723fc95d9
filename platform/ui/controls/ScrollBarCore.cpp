// The scroll bar's arithmetic and drawing, shared by the "ScrollBar" control and a window's own bars.
#include <algorithm>

#include "platform/ui/controls/ListBoxApi.h"
#include "platform/ui/internal/ScrollBarCore.h"
#include "platform/ui/window/WindowMessages.h"

namespace platform::ui {

namespace {

// Lays a bar out along its length and converts between positions and pixels in both directions.
// barGeometry is the common base: painting and dragging call it, and a press is judged by its
// result, with offsets counted from the start of the bar. setBarValues keeps the position between
// the lowest and barHighest, which is what holds the thumb inside the trough.
int alongOf(RECT area, bool vertical)
{
    return vertical ? area.bottom - area.top : area.right - area.left;
}

int acrossOf(RECT area, bool vertical)
{
    return vertical ? area.right - area.left : area.bottom - area.top;
}

// An arrow box: a raised face with a triangle pointing away from the bar's middle.
void drawArrow(HDC dc, RECT box, bool verticalBar, bool towardsStart)
{
    DrawFrameControl(dc, &box, DFC_BUTTON, DFCS_BUTTONPUSH);
    const int cx = (box.left + box.right) / 2;
    const int cy = (box.top + box.bottom) / 2;
    const int r = std::max(1, std::min(box.right - box.left, box.bottom - box.top) / 4);
    // The tip lies at the centre plus `d` and the base at the centre minus `d`, so the sign alone
    // turns the arrow round.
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

}  // namespace

int barHighest(const BarValues& v)
{
    // The last position is the one whose page ends at the maximum: 0 to 99 with a page of 10 stops
    // at 90. A page of 0 or 1 allows the full 99.
    return std::max(v.low, v.high - std::max(0, static_cast<int>(v.page) - 1));
}

BarGeometry barGeometry(RECT area, bool vertical, const BarValues& v, int position)
{
    BarGeometry g;
    const int along = alongOf(area, vertical);
    const int across = acrossOf(area, vertical);
    // On a short bar the arrows share the length: 20 long and 16 across gives two of 10 and no
    // trough.
    g.arrow = std::min(across, along / 2);
    g.length = std::max(0, along - 2 * g.arrow);
    const int span = std::max(1, v.high - v.low + 1);
    // The thumb takes the page's share of the inclusive range: a trough of 100 with a page of 10
    // in 0 to 99 gives 10. It is at least 8 where the trough has room, and square when no page is
    // set.
    g.thumbLength =
            v.page ? std::max(std::min(8, g.length), static_cast<int>(g.length * static_cast<long long>(v.page) / span))
                   : std::min(across, g.length);
    const int travel = std::max(0, g.length - g.thumbLength);
    const int range = std::max(1, barHighest(v) - v.low);
    // Spreads the positions over the free travel: an arrow of 16, a travel of 90 and position 45
    // of 0 to 90 start the thumb at 61.
    g.thumbStart = g.arrow + static_cast<int>(static_cast<long long>(travel) * (position - v.low) / range);
    return g;
}

void paintBar(HDC dc, RECT area, bool vertical, const BarValues& v, bool enabled)
{
    const BarGeometry g = barGeometry(area, vertical, v, v.dragging ? v.trackPosition : v.position);
    auto span = [&](int from, int length) {
        return vertical ? RECT {area.left, area.top + from, area.right, area.top + from + length}
                        : RECT {area.left + from, area.top, area.left + from + length, area.bottom};
    };
    drawArrow(dc, span(0, g.arrow), vertical, true);
    drawArrow(dc, span(g.arrow + g.length, g.arrow), vertical, false);
    RECT thumb = span(g.thumbStart, g.thumbLength);
    if (enabled)
        DrawFrameControl(dc, &thumb, DFC_BUTTON, DFCS_BUTTONPUSH);
}

WORD barPressRequest(const BarGeometry& g, int at)
{
    if (at >= g.thumbStart && at < g.thumbStart + g.thumbLength)
        return SB_THUMBTRACK;
    if (at < g.arrow)
        return SB_LINEUP;
    if (at >= g.arrow + g.length)
        return SB_LINEDOWN;
    return at < g.thumbStart ? SB_PAGEUP : SB_PAGEDOWN;
}

int barDragPosition(RECT area, bool vertical, const BarValues& v, int at)
{
    // Only the lengths are used here, so any position would do for the layout.
    const BarGeometry g = barGeometry(area, vertical, v, v.low);
    const int travel = std::max(1, g.length - g.thumbLength);
    // Taking off the grab gives the thumb's own start: a pointer at 66, a grab of 5 and an arrow
    // of 16 leave 45, which is position 45 when travel and range are both 90.
    const int offset = at - v.grab - g.arrow;
    return v.low +
           static_cast<int>(static_cast<long long>(std::clamp(offset, 0, travel)) * (barHighest(v) - v.low) / travel);
}

int setBarValues(BarValues& v, const SCROLLINFO* info)
{
    if (!info)
        return v.position;
    // The order matters: the page is limited by the new range, and the position by both.
    if (info->fMask & SIF_RANGE) {
        v.low = info->nMin;
        v.high = std::max(info->nMin, info->nMax);
    }
    if (info->fMask & SIF_PAGE)
        v.page = std::min<UINT>(info->nPage, static_cast<UINT>(v.high - v.low + 1));
    if (info->fMask & SIF_POS)
        v.position = info->nPos;
    // Done even when no position was given, since a new range or page can push the old one out: 95
    // in 0 to 99 becomes 90 once the page is 10.
    v.position = std::clamp(v.position, v.low, barHighest(v));
    return v.position;
}

BOOL getBarValues(const BarValues& v, SCROLLINFO* info)
{
    if (!info)
        return FALSE;
    if (info->fMask & SIF_RANGE) {
        info->nMin = v.low;
        info->nMax = v.high;
    }
    if (info->fMask & SIF_PAGE)
        info->nPage = v.page;
    if (info->fMask & SIF_POS)
        info->nPos = v.position;
    // Outside a drag the tracked position is stale, so the real one is answered.
    if (info->fMask & SIF_TRACKPOS)
        info->nTrackPos = v.dragging ? v.trackPosition : v.position;
    return TRUE;
}

}  // namespace platform::ui
