// A Cairo context over a device context's surface for one drawing call: clipped to where the DC
// may draw, its origin at the DC's logical (0, 0), shapes without antialiasing. Holds the GDI
// lock while it lives; a DIB section selected into the DC is brought in and written back. The
// Cairo context is made when a call first needs it: solid fills write their pixels directly.
#pragma once

#include <cairo.h>
#include <pixman.h>

#include <cstdint>

#include <memory>
#include <mutex>
#include <vector>

#include "platform/ui/internal/GdiState.h"

namespace platform::ui {

class Canvas {
public:
    explicit Canvas(HDC dc);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    bool ok() const { return surface_ != nullptr; }
    cairo_t* cr() const;
    // The surface drawn on, for calls that write pixels themselves (then marked dirty by them).
    cairo_surface_t* surface() const { return surface_; }
    DeviceContext& dc() const { return *dc_; }
    // Surface position of a logical point.
    POINT toSurface(int x, int y) const;
    // Where drawing may land, in surface coordinates.
    const Region& clip() const { return clip_; }
    // Keeps the rest of the canvas's drawing inside the logical rectangle.
    void narrowClip(const RECT& rect);
    // The surface as a pixman image clipped to where drawing may land, for calls that composite
    // pixels themselves (and mark what they change with markDirty); null when the surface's format
    // or a clip only Cairo can apply stands in the way. The caller unreferences it.
    pixman_image_t* pixmanTarget() const;
    void markDirty(const RECT& surfaceRect) const;

    void setColor(COLORREF color) const;
    // Fills the logical rectangle [left, right) x [top, bottom) with a brush (null brush: nothing).
    void fillRect(const RECT& rect, HGDIOBJ brush) const;
    void fillRect(const RECT& rect, COLORREF color) const;
    // One pixel wide line of pixels from (x0, y0) to (x1, y1), the last one left out.
    void line(int x0, int y0, int x1, int y1, COLORREF color, int width) const;
    // Pen mode: R2_NOT inverts, others copy the colour.
    void applyRop2() const;

private:
    // The Cairo context's clip in surface pixels; false when a caller gave the context a
    // transformation or clip that only Cairo can apply.
    bool cairoClip(Region& clip) const;
    void fillPixels(const RECT& surfaceRect, uint32_t pixel) const;

    std::unique_lock<std::recursive_mutex> lock_;
    std::shared_ptr<DeviceContext> dc_;
    std::shared_ptr<BitmapObject> dib_;
    cairo_surface_t* surface_ = nullptr;
    mutable cairo_t* cr_ = nullptr;
    Region clip_;
    std::vector<RECT> clipRects_;
    POINT offset_ {0, 0};
    RECT screenArea_ {};  // where a canvas over the screen may draw: the screen's damage when it ends
};

}  // namespace platform::ui
