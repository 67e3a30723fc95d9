/*
 * Gives Cairo's integer regions value semantics: each Region owns one cairo_region_t, which copies
 * duplicate, moves hand over and the destructor frees. Rectangles come in and go out with
 * exclusive right and bottom edges and are turned into Cairo's position and size at the boundary.
 * An operation that Cairo reports as failed throws std::bad_alloc. A region that was
 * move-constructed from holds null and may then only be assigned to or destroyed.
 */
#include "platform/ui/internal/Region.h"

#include <algorithm>
#include <new>

namespace platform::ui {

namespace {

// Inverted sides are clamped to zero size: {10, 5, 4, 20} becomes x 10, y 5, width 0, height 15.
cairo_rectangle_int_t toCairo(const RECT& r)
{
    return {r.left, r.top, std::max(0, r.right - r.left), std::max(0, r.bottom - r.top)};
}

// Cairo reports a failed creation through the returned region's status, not with null, so the
// status is what has to be tested.
cairo_region_t* checked(cairo_region_t* region)
{
    if (cairo_region_status(region) != CAIRO_STATUS_SUCCESS)
        throw std::bad_alloc();
    return region;
}

}  // namespace

Region::Region() : region_(checked(cairo_region_create())) { }

Region::Region(const RECT& rect)
{
    const cairo_rectangle_int_t r = toCairo(rect);
    region_ = checked(isEmptyRect(rect) ? cairo_region_create() : cairo_region_create_rectangle(&r));
}

Region::Region(const Region& other) : region_(checked(cairo_region_copy(other.region_))) { }

Region::Region(Region&& other) noexcept : region_(other.region_)
{
    other.region_ = nullptr;
}

Region& Region::operator=(const Region& other)
{
    if (this != &other) {
        // The copy is made before the old region is freed, so a throw leaves this object as it
        // was.
        cairo_region_t* copy = checked(cairo_region_copy(other.region_));
        cairo_region_destroy(region_);
        region_ = copy;
    }
    return *this;
}

Region& Region::operator=(Region&& other) noexcept
{
    // The swap allocates nothing and leaves the old region to `other`, whose destructor frees it.
    std::swap(region_, other.region_);
    return *this;
}

Region::~Region()
{
    if (region_)
        cairo_region_destroy(region_);
}

bool Region::empty() const
{
    return cairo_region_is_empty(region_);
}

RECT Region::bounds() const
{
    if (empty())
        return RECT {0, 0, 0, 0};
    cairo_rectangle_int_t r;
    cairo_region_get_extents(region_, &r);
    // Position plus size gives the exclusive edge: x 2 with width 3 ends at right 5.
    return RECT {r.x, r.y, r.x + r.width, r.y + r.height};
}

bool Region::contains(int x, int y) const
{
    return cairo_region_contains_point(region_, x, y);
}

bool Region::intersects(const RECT& rect) const
{
    if (isEmptyRect(rect))
        return false;
    const cairo_rectangle_int_t r = toCairo(rect);
    // Partial and full overlap both count as intersecting.
    return cairo_region_contains_rectangle(region_, &r) != CAIRO_REGION_OVERLAP_OUT;
}

// The rectangles don't overlap, so a caller that walks them, as meanColor does, meets each pixel
// once.
std::vector<RECT> Region::rects() const
{
    std::vector<RECT> out;
    const int n = cairo_region_num_rectangles(region_);
    out.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        cairo_rectangle_int_t r;
        cairo_region_get_rectangle(region_, i, &r);
        out.push_back(RECT {r.x, r.y, r.x + r.width, r.y + r.height});
    }
    return out;
}

void Region::clear()
{
    *this = Region();
}

void Region::unite(const Region& other)
{
    if (cairo_region_union(region_, other.region_) != CAIRO_STATUS_SUCCESS)
        throw std::bad_alloc();
}

void Region::unite(const RECT& rect)
{
    if (isEmptyRect(rect))
        return;
    const cairo_rectangle_int_t r = toCairo(rect);
    if (cairo_region_union_rectangle(region_, &r) != CAIRO_STATUS_SUCCESS)
        throw std::bad_alloc();
}

void Region::intersect(const Region& other)
{
    if (cairo_region_intersect(region_, other.region_) != CAIRO_STATUS_SUCCESS)
        throw std::bad_alloc();
}

void Region::intersect(const RECT& rect)
{
    // An empty rectangle becomes an empty region here and so empties the set, whereas unite and
    // subtract ignore one.
    intersect(Region(rect));
}

void Region::subtract(const Region& other)
{
    if (cairo_region_subtract(region_, other.region_) != CAIRO_STATUS_SUCCESS)
        throw std::bad_alloc();
}

void Region::subtract(const RECT& rect)
{
    if (isEmptyRect(rect))
        return;
    const cairo_rectangle_int_t r = toCairo(rect);
    if (cairo_region_subtract_rectangle(region_, &r) != CAIRO_STATUS_SUCCESS)
        throw std::bad_alloc();
}

void Region::offset(int dx, int dy)
{
    cairo_region_translate(region_, dx, dy);
}

bool Region::operator==(const Region& other) const
{
    // Compares the pixels covered, not the calls that built them up.
    return cairo_region_equal(region_, other.region_);
}

}  // namespace platform::ui
