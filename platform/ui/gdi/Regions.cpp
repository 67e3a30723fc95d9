// Regions, clipping of device contexts, and the rectangle helpers.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/ui/internal/GdiState.h"

namespace {

using namespace platform::ui;

std::shared_ptr<RegionObject> regionOf(HRGN handle)
{
    return gdiObjectAs<RegionObject>(handle, GdiObject::Kind::Rgn);
}

// An empty region, a single rectangle and several rectangles give the three result codes that the
// region and clip functions return.
int kindOf(const Region& r)
{
    if (r.empty())
        return NULLREGION;
    return r.rects().size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// Accepts corners in either order: (10, 20, 0, 5) becomes (0, 5, 10, 20).
RECT normalized(int left, int top, int right, int bottom)
{
    return RECT {std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
}

// The DC's clip in its device coordinates: the app's clip, or everything it may draw on.
Region currentClip(const DeviceContext& dc)
{
    if (dc.state.hasClip)
        return dc.state.clip;
    // The visible region is kept relative to the surface, so the DC's origin is taken off. With an
    // origin of (100, 50), a visible corner at (100, 50) becomes (0, 0).
    Region r = dc.visible;
    r.offset(-dc.origin.x, -dc.origin.y);
    return r;
}

// The clip narrowed to a logical rectangle (`keep`) or with it taken out.
int changeClip(HDC dc, RECT logical, bool keep)
{
    std::lock_guard lock(gdi().mutex);
    auto context = deviceContext(dc);
    if (!context)
        return RGN_ERROR;
    // Clips are stored in device coordinates, so the viewport origin is added first: with an
    // origin of 10, a logical left of 5 becomes 15.
    const POINT o = context->state.viewportOrg;
    const RECT device = offsetRect(logical, o.x, o.y);
    Region clip = currentClip(*context);
    if (keep)
        clip.intersect(device);
    else
        clip.subtract(device);
    // From the first call on, the DC has a clip of its own, begun from what was visible at that
    // moment. GetClipBox still intersects it with the current visible region.
    context->state.clip = clip;
    context->state.hasClip = true;
    return kindOf(clip);
}

}  // namespace

HRGN CreateRectRgn(int left, int top, int right, int bottom)
{
    auto region = std::make_shared<RegionObject>();
    region->region = Region(normalized(left, top, right, bottom));
    return reinterpret_cast<HRGN>(addGdiObject(region));
}

HRGN CreateRectRgnIndirect(LPCRECT rect)
{
    return rect ? CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom) : nullptr;
}

// The destination must be an existing region, since its contents are replaced and no handle is
// made. The second source is not needed for RGN_COPY.
int CombineRgn(HRGN dest, HRGN a, HRGN b, int mode)
{
    std::lock_guard lock(gdi().mutex);
    auto d = regionOf(dest);
    auto ra = regionOf(a);
    auto rb = regionOf(b);
    if (!d || !ra || (mode != RGN_COPY && !rb))
        return RGN_ERROR;
    // The work is done on a separate result, so the destination may also be one of the sources,
    // and an unknown mode leaves it unchanged.
    Region result = ra->region;
    switch (mode) {
    case RGN_AND:
        result.intersect(rb->region);
        break;
    case RGN_OR:
        result.unite(rb->region);
        break;
    case RGN_DIFF:
        result.subtract(rb->region);
        break;
    // The union minus the overlap: spans 0 to 10 and 5 to 15 leave 0 to 5 and 10 to 15. The
    // overlap is computed first, from the untouched source.
    case RGN_XOR: {
        Region both = ra->region;
        both.intersect(rb->region);
        result.unite(rb->region);
        result.subtract(both);
        break;
    }
    case RGN_COPY:
        break;
    default:
        return RGN_ERROR;
    }
    d->region = result;
    return kindOf(d->region);
}

BOOL SetRectRgn(HRGN region, int left, int top, int right, int bottom)
{
    std::lock_guard lock(gdi().mutex);
    auto r = regionOf(region);
    if (!r)
        return FALSE;
    r->region = Region(normalized(left, top, right, bottom));
    return TRUE;
}

BOOL PtInRegion(HRGN region, int x, int y)
{
    std::lock_guard lock(gdi().mutex);
    auto r = regionOf(region);
    return r && r->region.contains(x, y);
}

int GetRgnBox(HRGN region, LPRECT rect)
{
    std::lock_guard lock(gdi().mutex);
    auto r = regionOf(region);
    if (!r || !rect)
        return RGN_ERROR;
    *rect = r->region.bounds();
    return kindOf(r->region);
}

BOOL OffsetRgn(HRGN region, int dx, int dy)
{
    std::lock_guard lock(gdi().mutex);
    auto r = regionOf(region);
    if (!r)
        return FALSE;
    r->region.offset(dx, dy);
    return TRUE;
}

int SelectClipRgn(HDC dc, HRGN region)
{
    std::lock_guard lock(gdi().mutex);
    auto context = deviceContext(dc);
    if (!context)
        return RGN_ERROR;
    // No region means no clip of the DC's own; drawing is again limited by the visible region
    // alone.
    if (!region) {
        context->state.hasClip = false;
        context->state.clip.clear();
        return SIMPLEREGION;
    }
    auto r = regionOf(region);
    if (!r)
        return RGN_ERROR;
    // The region is taken as device coordinates, with no viewport shift, unlike the rectangles
    // given to changeClip. A bad handle has already returned, leaving the old clip in place.
    context->state.hasClip = true;
    context->state.clip = r->region;
    return kindOf(r->region);
}

int IntersectClipRect(HDC dc, int left, int top, int right, int bottom)
{
    return changeClip(dc, normalized(left, top, right, bottom), true);
}

int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom)
{
    return changeClip(dc, normalized(left, top, right, bottom), false);
}

int GetClipBox(HDC dc, LPRECT rect)
{
    std::lock_guard lock(gdi().mutex);
    auto context = deviceContext(dc);
    if (!context || !rect)
        return RGN_ERROR;
    // Three steps: the visible region is moved to device coordinates, cut by the clip, which is
    // already in them, and its bounds are then shifted back to logical ones.
    Region visible = context->visible;
    visible.offset(-context->origin.x, -context->origin.y);
    if (context->state.hasClip)
        visible.intersect(context->state.clip);
    *rect = offsetRect(visible.bounds(), -context->state.viewportOrg.x, -context->state.viewportOrg.y);
    // The viewport shift could leave nonzero corners on an empty box, so they are reset.
    if (visible.empty())
        *rect = RECT {0, 0, 0, 0};
    return kindOf(visible);
}

BOOL SetRect(LPRECT rect, int left, int top, int right, int bottom)
{
    if (!rect)
        return FALSE;
    *rect = RECT {left, top, right, bottom};
    return TRUE;
}

BOOL SetRectEmpty(LPRECT rect)
{
    return SetRect(rect, 0, 0, 0, 0);
}

BOOL CopyRect(LPRECT dest, LPCRECT source)
{
    if (!dest || !source)
        return FALSE;
    *dest = *source;
    return TRUE;
}

// Negative amounts shrink, with no stop at zero: a span of 0 to 4 with dx = -3 becomes 3 to 1.
BOOL InflateRect(LPRECT rect, int dx, int dy)
{
    if (!rect)
        return FALSE;
    *rect = RECT {rect->left - dx, rect->top - dy, rect->right + dx, rect->bottom + dy};
    return TRUE;
}

BOOL OffsetRect(LPRECT rect, int dx, int dy)
{
    if (!rect)
        return FALSE;
    *rect = offsetRect(*rect, dx, dy);
    return TRUE;
}

// The destination is written even when the rectangles don't meet; the return value tells the two
// cases apart.
BOOL IntersectRect(LPRECT dest, LPCRECT a, LPCRECT b)
{
    if (!dest || !a || !b)
        return FALSE;
    *dest = intersectRects(*a, *b);
    return !isEmptyRect(*dest);
}

BOOL UnionRect(LPRECT dest, LPCRECT a, LPCRECT b)
{
    if (!dest || !a || !b)
        return FALSE;
    // An empty rectangle adds nothing, so its position cannot stretch the union: (0, 0, 0, 0) with
    // (10, 10, 20, 20) gives the latter.
    if (isEmptyRect(*a))
        *dest = isEmptyRect(*b) ? RECT {0, 0, 0, 0} : *b;
    else if (isEmptyRect(*b))
        *dest = *a;
    else
        *dest = RECT {std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                      std::max(a->bottom, b->bottom)};
    return !isEmptyRect(*dest);
}

// The right and bottom edges are outside, so rectangles that share an edge never both contain a
// point.
BOOL PtInRect(LPCRECT rect, POINT p)
{
    return rect && p.x >= rect->left && p.x < rect->right && p.y >= rect->top && p.y < rect->bottom;
}

BOOL IsRectEmpty(LPCRECT rect)
{
    return !rect || isEmptyRect(*rect);
}

// Compares coordinates only: two empty rectangles at different places differ, and a null pointer
// equals nothing, not even another null.
BOOL EqualRect(LPCRECT a, LPCRECT b)
{
    return a && b && a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}

int MulDiv(int a, int b, int c)
{
    if (c == 0)
        return -1;
    // The product is formed in 64 bits, where two 32-bit factors cannot overflow.
    const long long product = static_cast<long long>(a) * b;
    long long result = product / c;
    const long long remainder = product % c;
    // Rounds to nearest, halves away from zero: 5 * 1 / 2 goes from 2 to 3, and -5 * 1 / 2 from -2
    // to -3. The direction comes from the operands' signs, because a quotient truncated to 0 has
    // lost its own, as in -1 * 1 / 2.
    if (std::llabs(remainder) * 2 >= std::llabs(static_cast<long long>(c)))
        result += ((product < 0) != (c < 0)) ? -1 : 1;
    // The result -1 marks overflow and division by zero alike, and can also be a true quotient.
    if (result > INT32_MAX || result < INT32_MIN)
        return -1;
    return static_cast<int>(result);
}
