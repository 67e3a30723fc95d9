/*
 * Paints into the surface behind a device context, by writing pixels directly where it can and
 * through Cairo where it must. The constructor holds the GDI mutex, resolves the DC to a surface
 * and works out the clip and offset; the destructor ends the Cairo context, syncs a DIB section
 * and reports screen damage. Callers pass logical coordinates to the drawing methods, while clip_,
 * clipRects_ and the pixel helpers use surface coordinates. The Cairo context is created on first
 * use, and from then on its own clip, not clipRects_, decides what direct writes may touch.
 */
#include "platform/ui/internal/Canvas.h"

#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "platform/ui/internal/ScreenSurface.h"

namespace platform::ui {

namespace {

// The limit is inclusive: a 16 x 16 fill (256 pixels) is written in place, a 257 x 1 fill goes to
// pixman.
constexpr int kSmallFill = 256;  // pixels

}  // namespace

Canvas::Canvas(HDC dc) : lock_(gdi().mutex), dc_(deviceContext(dc))
{
    if (!dc_)
        return;
    cairo_surface_t* surface = targetSurface(*dc_);
    if (!surface)
        return;
    // Only a DIB section stays in dib_, so the syncFromDib here is paired with the syncToDib in
    // the destructor. For other bitmaps dib_ is reset and neither sync runs.
    if (dc_->kind == DeviceContext::Kind::Memory) {
        dib_ = gdiObjectAs<BitmapObject>(dc_->bitmap, GdiObject::Kind::Bitmap);
        if (dib_ && dib_->dibSection)
            dib_->syncFromDib();
        else
            dib_.reset();
    }
    clip_ = dc_->visible;
    // The application's clip is relative to the DC's origin and ignores the viewport origin, so it
    // is shifted by origin alone. With origin (100, 50), a clip of 0,0,10,10 becomes 100,50,110,60
    // on the surface.
    if (dc_->state.hasClip) {
        Region app = dc_->state.clip;
        app.offset(dc_->origin.x, dc_->origin.y);
        clip_.intersect(app);
    }
    const RECT whole {0, 0, cairo_image_surface_get_width(surface), cairo_image_surface_get_height(surface)};
    const RECT bounds = clip_.bounds();
    // fillPixels has no bounds check of its own, so the clip must never reach outside the surface.
    // The intersection is skipped when the clip's bounds already fit.
    if (bounds.left < 0 || bounds.top < 0 || bounds.right > whole.right || bounds.bottom > whole.bottom)
        clip_.intersect(whole);
    clipRects_ = clip_.rects();
    // The whole clip is reported as damaged when the Canvas ends, however little was drawn. Memory
    // DCs leave screenArea_ as it was.
    if (dc_->kind != DeviceContext::Kind::Memory)
        screenArea_ = clip_.bounds();
    // Added to a logical point, this gives the surface point. With origin 100 and viewport origin
    // -10, logical x 5 lands on surface x 95.
    offset_ = POINT {dc_->origin.x + dc_->state.viewportOrg.x, dc_->origin.y + dc_->state.viewportOrg.y};
    surface_ = surface;
}

Canvas::~Canvas()
{
    if (cr_)
        cairo_destroy(cr_);
    // Runs after the Cairo context is gone, so drawing has ended before the pixels go back to the
    // DIB.
    if (dib_)
        dib_->syncToDib();
    damageScreen(screenArea_);
}

// Returns null without a surface. Creating the context has a cost beyond the call itself: fillRect
// and pixmanTarget must then ask Cairo for its clip instead of using clipRects_.
cairo_t* Canvas::cr() const
{
    if (cr_ || !surface_)
        return cr_;
    cr_ = cairo_create(surface_);
    cairo_set_antialias(cr_, CAIRO_ANTIALIAS_NONE);
    for (const RECT& r : clipRects_)
        cairo_rectangle(cr_, r.left, r.top, r.right - r.left, r.bottom - r.top);
    // This comes before the translation because clipRects_ holds surface coordinates. With no
    // rectangles the path is empty, and clipping to it shuts out all drawing.
    cairo_clip(cr_);
    cairo_translate(cr_, offset_.x, offset_.y);
    return cr_;
}

POINT Canvas::toSurface(int x, int y) const
{
    return POINT {x + offset_.x, y + offset_.y};
}

void Canvas::setColor(COLORREF color) const
{
    cairo_set_source_rgb(cr(), GetRValue(color) / 255.0, GetGValue(color) / 255.0, GetBValue(color) / 255.0);
}

// Call this after setColor: R2_NOT replaces the source with white, which turns a channel of 200
// into 255 - 200 = 55, while R2_XORPEN needs the colour already set. Modes other than these two
// overwrite the destination.
void Canvas::applyRop2() const
{
    cairo_t* cr = this->cr();
    if (dc_->state.rop2 == R2_NOT || dc_->state.rop2 == R2_XORPEN) {
        cairo_set_operator(cr, CAIRO_OPERATOR_DIFFERENCE);
        if (dc_->state.rop2 == R2_NOT)
            cairo_set_source_rgb(cr, 1, 1, 1);
    } else {
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    }
}

// Takes logical coordinates. Both clips have to shrink together: clip_ and clipRects_ serve direct
// writes and a context made later, while an existing context has already copied the old clip. That
// context is already translated, so it gets the rectangle unshifted, and it must have no path
// pending, since cairo_clip would include it.
void Canvas::narrowClip(const RECT& rect)
{
    clip_.intersect(offsetRect(rect, offset_.x, offset_.y));
    clipRects_ = clip_.rects();
    if (cr_) {
        cairo_rectangle(cr_, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
        cairo_clip(cr_);
    }
}

// Requires cr_ to exist. On true, clip holds Cairo's current clip in surface coordinates, possibly
// empty; on false it may hold part of the answer and must be ignored.
bool Canvas::cairoClip(Region& clip) const
{
    // A caller that drew through Cairo may have narrowed its clip or moved its origin; clips of
    // whole-pixel rectangles under the DC's own origin are honoured here.
    cairo_matrix_t m;
    cairo_get_matrix(cr_, &m);
    if (m.xx != 1 || m.yy != 1 || m.xy != 0 || m.yx != 0 || m.x0 != offset_.x || m.y0 != offset_.y)
        return false;
    cairo_rectangle_list_t* list = cairo_copy_clip_rectangle_list(cr_);
    // Cairo reports an error status when the clip can't be expressed as rectangles, which sends
    // the caller to its fallback.
    bool whole = list->status == CAIRO_STATUS_SUCCESS;
    for (int i = 0; whole && i < list->num_rectangles; ++i) {
        const cairo_rectangle_t& r = list->rectangles[i];
        const RECT pixels {static_cast<LONG>(std::lround(r.x)), static_cast<LONG>(std::lround(r.y)),
                           static_cast<LONG>(std::lround(r.x + r.width)),
                           static_cast<LONG>(std::lround(r.y + r.height))};
        // The comparison is exact: a left edge of 2.5 rounds to 3, differs, and ends the loop with
        // false.
        whole = pixels.left == r.x && pixels.top == r.y && pixels.right == r.x + r.width &&
                pixels.bottom == r.y + r.height;
        clip.unite(offsetRect(pixels, offset_.x, offset_.y));
    }
    cairo_rectangle_list_destroy(list);
    return whole;
}

// The image wraps the surface's own memory without copying, so it must not outlive the surface,
// and the caller has to unref it. Null means that direct access is impossible, for instance
// because the clip isn't made of whole pixels.
pixman_image_t* Canvas::pixmanTarget() const
{
    if (!surface_)
        return nullptr;
    const cairo_format_t format = cairo_image_surface_get_format(surface_);
    if (format != CAIRO_FORMAT_RGB24 && format != CAIRO_FORMAT_ARGB32)
        return nullptr;
    std::vector<RECT> clipped = clipRects_;
    if (cr_) {
        Region area;
        if (!cairoClip(area))
            return nullptr;
        clipped = area.rects();
    }
    // Cairo requires a flush before its pixels are accessed from outside, and a mark-dirty call
    // after they are changed.
    cairo_surface_flush(surface_);
    pixman_image_t* image = pixman_image_create_bits(
            format == CAIRO_FORMAT_RGB24 ? PIXMAN_x8r8g8b8 : PIXMAN_a8r8g8b8, cairo_image_surface_get_width(surface_),
            cairo_image_surface_get_height(surface_), reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(surface_)),
            cairo_image_surface_get_stride(surface_));
    if (!image)
        return nullptr;
    std::vector<pixman_box32_t> boxes;
    boxes.reserve(clipped.size());
    for (const RECT& r : clipped)
        boxes.push_back(pixman_box32_t {r.left, r.top, r.right, r.bottom});
    pixman_region32_t region;
    pixman_region32_init_rects(&region, boxes.data(), static_cast<int>(boxes.size()));
    // pixman keeps its own copy of the region, so the local one can be finished straight away.
    pixman_image_set_clip_region32(image, &region);
    pixman_region32_fini(&region);
    return image;
}

void Canvas::markDirty(const RECT& r) const
{
    if (!isEmptyRect(r))
        cairo_surface_mark_dirty_rectangle(surface_, r.left, r.top, r.right - r.left, r.bottom - r.top);
}

// Expects a rectangle in surface coordinates, already clipped, on a flushed surface with 32-bit
// pixels. It checks none of this except emptiness.
void Canvas::fillPixels(const RECT& r, uint32_t pixel) const
{
    if (isEmptyRect(r))
        return;
    const int width = r.right - r.left;
    const int height = r.bottom - r.top;
    if (width * height <= kSmallFill) {
        // Edges, frames and rows of shapes: a few pixels written in place cost less than pixman's
        // dispatch of a fill.
        auto* data = cairo_image_surface_get_data(surface_);
        const int stride = cairo_image_surface_get_stride(surface_);
        for (int y = r.top; y < r.bottom; ++y)
            std::fill_n(reinterpret_cast<uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride) + r.left, width, pixel);
        cairo_surface_mark_dirty_rectangle(surface_, r.left, r.top, width, height);
        return;
    }
    // pixman counts the stride in 32-bit words, Cairo in bytes: 400 bytes become 100.
    pixman_fill(reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(surface_)),
                cairo_image_surface_get_stride(surface_) / 4, 32, r.left, r.top, width, height, pixel);
    cairo_surface_mark_dirty_rectangle(surface_, r.left, r.top, width, height);
}

void Canvas::fillRect(const RECT& rect, COLORREF color) const
{
    if (isEmptyRect(rect) || !surface_)
        return;
    // An opaque colour copied onto whole pixels: the same pixels Cairo's fill would write, without
    // building a path and compositing it.
    const cairo_format_t format = cairo_image_surface_get_format(surface_);
    if (format == CAIRO_FORMAT_RGB24 || format == CAIRO_FORMAT_ARGB32) {
        // COLORREF keeps red in its lowest byte, the surface in bits 16 to 23, so the channels are
        // reordered: RGB(0x12, 0x34, 0x56) becomes 0xFF123456.
        const uint32_t pixel = 0xFF000000u | (static_cast<uint32_t>(GetRValue(color)) << 16) |
                               (static_cast<uint32_t>(GetGValue(color)) << 8) | GetBValue(color);
        const RECT target = offsetRect(rect, offset_.x, offset_.y);
        if (!cr_) {
            cairo_surface_flush(surface_);
            for (const RECT& c : clipRects_)
                fillPixels(intersectRects(target, c), pixel);
            return;
        }
        // Once a context exists its clip may be narrower than clipRects_. If that clip isn't whole
        // pixels under the DC's origin, control falls through to Cairo's own fill below.
        Region area;
        if (cairoClip(area)) {
            area.intersect(target);
            cairo_surface_flush(surface_);
            for (const RECT& r : area.rects())
                fillPixels(r, pixel);
            return;
        }
    }
    cairo_t* cr = this->cr();
    // Save and restore protect the caller's source and operator, but not the path: one left
    // pending would be filled and cleared here too.
    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    setColor(color);
    cairo_rectangle(cr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    cairo_fill(cr);
    cairo_restore(cr);
}

// A handle that yields no brush and a BS_NULL brush both draw nothing. Brushes without a pattern
// bitmap go to the colour overload and its direct writes.
void Canvas::fillRect(const RECT& rect, HGDIOBJ brushHandle) const
{
    auto brush = gdiObjectAs<BrushObject>(brushHandle, GdiObject::Kind::Brush);
    if (!brush || brush->style == BS_NULL || isEmptyRect(rect))
        return;
    if (brush->style != BS_PATTERN || !brush->pattern) {
        fillRect(rect, brush->color);
        return;
    }
    cairo_t* cr = this->cr();
    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    // Pattern brushes are aligned with the DC's device origin.
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(brush->pattern->surface);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
    cairo_matrix_t m;
    // The matrix maps logical coordinates to tile coordinates, so adding the viewport origin
    // cancels its shift. With a viewport origin of 3 and a tile 8 wide, logical x 5 reads column
    // 8, which repeats as column 0.
    cairo_matrix_init_translate(&m, dc_->state.viewportOrg.x, dc_->state.viewportOrg.y);
    cairo_pattern_set_matrix(pattern, &m);
    cairo_set_source(cr, pattern);
    cairo_rectangle(cr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    cairo_fill(cr);
    // The context took its own reference in cairo_set_source, so only the local one is dropped.
    cairo_pattern_destroy(pattern);
    cairo_restore(cr);
}

// Steps from pixel to pixel with Bresenham's integer error term and stamps a square of the pen's
// width at each. The end point is left out, so a line of zero length draws nothing. From (0,0) to
// (3,1) it stamps (0,0), (1,0) and (2,1).
void Canvas::line(int x0, int y0, int x1, int y1, COLORREF color, int width) const
{
    cairo_t* cr = this->cr();
    cairo_save(cr);
    setColor(color);
    applyRop2();
    // An even width can't be centred, so the extra pixel goes right and down: width 3 starts one
    // pixel before the point, width 2 starts on it.
    const int half = (width - 1) / 2;
    int dx = std::abs(x1 - x0);
    int dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1;
    const int sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    int x = x0;
    int y = y0;
    while (x != x1 || y != y1) {
        cairo_rectangle(cr, x - half, y - half, width, width);
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
    // The squares are filled as one path. Filled singly, their overlaps would be inverted more
    // than once under the DIFFERENCE operator.
    cairo_fill(cr);
    cairo_restore(cr);
}

}  // namespace platform::ui
