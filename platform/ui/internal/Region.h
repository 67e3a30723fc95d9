// A set of pixels made of rectangles (update regions, visible regions, clip regions), over
// Cairo's integer region.
#pragma once

#include <cairo.h>

#include <algorithm>
#include <vector>

#include "platform/base/WinTypes.h"

namespace platform::ui {

class Region {
public:
    Region();
    explicit Region(const RECT& rect);
    Region(const Region& other);
    Region(Region&& other) noexcept;
    Region& operator=(const Region& other);
    Region& operator=(Region&& other) noexcept;
    ~Region();

    bool empty() const;
    RECT bounds() const;  // (0,0,0,0) when empty
    bool contains(int x, int y) const;
    bool intersects(const RECT& rect) const;
    std::vector<RECT> rects() const;

    void clear();
    void unite(const Region& other);
    void unite(const RECT& rect);
    void intersect(const Region& other);
    void intersect(const RECT& rect);
    void subtract(const Region& other);
    void subtract(const RECT& rect);
    void offset(int dx, int dy);
    bool operator==(const Region& other) const;

    const cairo_region_t* raw() const { return region_; }

private:
    cairo_region_t* region_;
};

// Small rectangle helpers, inline: drawing calls them for every span it fills.
inline bool isEmptyRect(const RECT& r)
{
    return r.right <= r.left || r.bottom <= r.top;
}

inline RECT intersectRects(const RECT& a, const RECT& b)
{
    RECT r {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    if (isEmptyRect(r))
        r = RECT {0, 0, 0, 0};
    return r;
}

inline RECT offsetRect(const RECT& r, int dx, int dy)
{
    return RECT {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

}  // namespace platform::ui
