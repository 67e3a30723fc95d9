#include "platform/ui/internal/Canvas.h"

#include <cstdlib>

namespace platform::ui {

Canvas::Canvas(HDC dc) : lock_(gdi().mutex), dc_(deviceContext(dc))
{
    if (!dc_)
        return;
    cairo_surface_t* surface = targetSurface(*dc_);
    if (!surface)
        return;
    if (dc_->kind == DeviceContext::Kind::Memory) {
        dib_ = gdiObjectAs<BitmapObject>(dc_->bitmap, GdiObject::Kind::Bitmap);
        if (dib_ && dib_->dibSection)
            dib_->syncFromDib();
        else
            dib_.reset();
    }
    clip_ = dc_->visible;
    if (dc_->state.hasClip) {
        Region app = dc_->state.clip;
        app.offset(dc_->origin.x, dc_->origin.y);
        clip_.intersect(app);
    }
    cr_ = cairo_create(surface);
    cairo_set_antialias(cr_, CAIRO_ANTIALIAS_NONE);
    for (const RECT& r : clip_.rects())
        cairo_rectangle(cr_, r.left, r.top, r.right - r.left, r.bottom - r.top);
    cairo_clip(cr_);
    offset_ = POINT {dc_->origin.x + dc_->state.viewportOrg.x, dc_->origin.y + dc_->state.viewportOrg.y};
    cairo_translate(cr_, offset_.x, offset_.y);
}

Canvas::~Canvas()
{
    if (cr_) {
        cairo_destroy(cr_);
        if (dib_)
            dib_->syncToDib();
    }
}

POINT Canvas::toSurface(int x, int y) const
{
    return POINT {x + offset_.x, y + offset_.y};
}

void Canvas::setColor(COLORREF color) const
{
    cairo_set_source_rgb(cr_, GetRValue(color) / 255.0, GetGValue(color) / 255.0, GetBValue(color) / 255.0);
}

void Canvas::applyRop2() const
{
    if (dc_->state.rop2 == R2_NOT || dc_->state.rop2 == R2_XORPEN) {
        cairo_set_operator(cr_, CAIRO_OPERATOR_DIFFERENCE);
        if (dc_->state.rop2 == R2_NOT)
            cairo_set_source_rgb(cr_, 1, 1, 1);
    } else {
        cairo_set_operator(cr_, CAIRO_OPERATOR_SOURCE);
    }
}

void Canvas::fillRect(const RECT& rect, COLORREF color) const
{
    if (isEmptyRect(rect))
        return;
    cairo_save(cr_);
    cairo_set_operator(cr_, CAIRO_OPERATOR_SOURCE);
    setColor(color);
    cairo_rectangle(cr_, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    cairo_fill(cr_);
    cairo_restore(cr_);
}

void Canvas::fillRect(const RECT& rect, HGDIOBJ brushHandle) const
{
    auto brush = gdiObjectAs<BrushObject>(brushHandle, GdiObject::Kind::Brush);
    if (!brush || brush->style == BS_NULL || isEmptyRect(rect))
        return;
    if (brush->style != BS_PATTERN || !brush->pattern) {
        fillRect(rect, brush->color);
        return;
    }
    cairo_save(cr_);
    cairo_set_operator(cr_, CAIRO_OPERATOR_SOURCE);
    // Pattern brushes are aligned with the DC's device origin.
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(brush->pattern->surface);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
    cairo_matrix_t m;
    cairo_matrix_init_translate(&m, dc_->state.viewportOrg.x, dc_->state.viewportOrg.y);
    cairo_pattern_set_matrix(pattern, &m);
    cairo_set_source(cr_, pattern);
    cairo_rectangle(cr_, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    cairo_fill(cr_);
    cairo_pattern_destroy(pattern);
    cairo_restore(cr_);
}

void Canvas::line(int x0, int y0, int x1, int y1, COLORREF color, int width) const
{
    cairo_save(cr_);
    setColor(color);
    applyRop2();
    const int half = (width - 1) / 2;
    int dx = std::abs(x1 - x0);
    int dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1;
    const int sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    int x = x0;
    int y = y0;
    while (x != x1 || y != y1) {
        cairo_rectangle(cr_, x - half, y - half, width, width);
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
    cairo_fill(cr_);
    cairo_restore(cr_);
}

}  // namespace platform::ui
