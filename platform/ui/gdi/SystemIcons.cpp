// The message box icons, drawn as shapes: a red disc with a white cross, a blue disc with a white
// question mark, a yellow triangle with a black exclamation mark, a blue disc with a white "i".
#include "platform/ui/internal/SystemIcons.h"

#include <cmath>
#include <map>
#include <mutex>
#include <utility>

#include "platform/ui/internal/GdiState.h"

namespace platform::ui {

namespace {

void setRgb(cairo_t* cr, int rgb)
{
    cairo_set_source_rgb(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
}

// A disc filling the unit square, with a darker rim.
void disc(cairo_t* cr, int face, int rim)
{
    cairo_arc(cr, 0.5, 0.5, 0.46, 0, 2 * M_PI);
    setRgb(cr, face);
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 0.05);
    setRgb(cr, rim);
    cairo_stroke(cr);
}

// White round-ended strokes of `width` for the marks on a disc.
void whitePen(cairo_t* cr, double width)
{
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_set_line_width(cr, width);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
}

void dot(cairo_t* cr, double x, double y, double radius)
{
    cairo_new_sub_path(cr);
    cairo_arc(cr, x, y, radius, 0, 2 * M_PI);
    cairo_fill(cr);
}

void drawError(cairo_t* cr)
{
    disc(cr, 0xD42A2A, 0x8E1414);
    whitePen(cr, 0.12);
    cairo_move_to(cr, 0.32, 0.32);
    cairo_line_to(cr, 0.68, 0.68);
    cairo_move_to(cr, 0.68, 0.32);
    cairo_line_to(cr, 0.32, 0.68);
    cairo_stroke(cr);
}

void drawQuestion(cairo_t* cr)
{
    disc(cr, 0x2A62C8, 0x163C80);
    whitePen(cr, 0.11);
    // The hook: most of a circle, then down to the stem.
    cairo_arc(cr, 0.5, 0.38, 0.14, M_PI, 2.3 * M_PI);
    cairo_curve_to(cr, 0.56, 0.5, 0.5, 0.52, 0.5, 0.6);
    cairo_stroke(cr);
    dot(cr, 0.5, 0.76, 0.07);
}

void drawWarning(cairo_t* cr)
{
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_move_to(cr, 0.5, 0.07);
    cairo_line_to(cr, 0.95, 0.9);
    cairo_line_to(cr, 0.05, 0.9);
    cairo_close_path(cr);
    setRgb(cr, 0xF5C518);
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 0.06);
    setRgb(cr, 0x7A5C00);
    cairo_stroke(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_set_line_width(cr, 0.11);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_move_to(cr, 0.5, 0.34);
    cairo_line_to(cr, 0.5, 0.6);
    cairo_stroke(cr);
    dot(cr, 0.5, 0.76, 0.065);
}

void drawInformation(cairo_t* cr)
{
    disc(cr, 0x2A62C8, 0x163C80);
    whitePen(cr, 0.12);
    dot(cr, 0.5, 0.28, 0.075);
    cairo_move_to(cr, 0.5, 0.45);
    cairo_line_to(cr, 0.5, 0.74);
    cairo_stroke(cr);
}

HICON makeIcon(SystemIcon kind, int size)
{
    auto icon = std::make_shared<BitmapObject>();
    icon->width = size;
    icon->height = size;
    icon->icon = true;
    icon->surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
    if (cairo_surface_status(icon->surface) != CAIRO_STATUS_SUCCESS) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    cairo_t* cr = cairo_create(icon->surface);
    cairo_scale(cr, size, size);
    switch (kind) {
    case SystemIcon::Error:
        drawError(cr);
        break;
    case SystemIcon::Question:
        drawQuestion(cr);
        break;
    case SystemIcon::Warning:
        drawWarning(cr);
        break;
    case SystemIcon::Information:
        drawInformation(cr);
        break;
    }
    cairo_destroy(cr);
    cairo_surface_flush(icon->surface);
    return reinterpret_cast<HICON>(addGdiObject(icon));
}

}  // namespace

HICON systemIcon(SystemIcon kind, int size)
{
    if (size <= 0 || size > 1024) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    static std::mutex mutex;
    static std::map<std::pair<SystemIcon, int>, HICON> made;
    std::lock_guard lock(mutex);
    const auto key = std::make_pair(kind, size);
    if (auto it = made.find(key); it != made.end())
        return it->second;
    HICON icon = makeIcon(kind, size);
    if (icon)
        made.emplace(key, icon);
    return icon;
}

}  // namespace platform::ui
