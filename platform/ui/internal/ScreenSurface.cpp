/*
 * Keeps one cairo image of the screen and a record of which part of it has changed. Drawing code
 * fetches the image under the GDI lock, draws, and adds the touched rectangle to the damage;
 * whoever shows the screen takes that rectangle, which empties it again. The functions here lock
 * gdi().mutex and call each other while holding it, so it has to be a mutex that the same thread
 * can lock again.
 */
#include "platform/ui/internal/ScreenSurface.h"

#include <algorithm>
#include <new>
#include <utility>

#include "platform/ui/gdi/GdiApi.h"
#include "platform/ui/internal/GdiState.h"
#include "platform/ui/internal/ScreenState.h"

namespace platform::ui {

namespace {

cairo_surface_t* surface = nullptr;
RECT damage {};
std::function<void()> damageListener;

}  // namespace

COLORREF desktopColor()
{
    return GetSysColor(COLOR_BACKGROUND);
}

cairo_surface_t* screenSurface()
{
    std::lock_guard lock(gdi().mutex);
    const SIZE size = screenSize();
    // A change of size destroys the old surface below, so a pointer from an earlier call must not
    // be kept once the lock is released.
    if (surface && cairo_image_surface_get_width(surface) == size.cx &&
        cairo_image_surface_get_height(surface) == size.cy)
        return surface;
    if (surface)
        cairo_surface_destroy(surface);
    surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, std::max<LONG>(1, size.cx), std::max<LONG>(1, size.cy));
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS)
        throw std::bad_alloc();
    const COLORREF c = desktopColor();
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0);
    cairo_paint(cr);
    cairo_destroy(cr);
    damageScreen(RECT {0, 0, size.cx, size.cy});
    return surface;
}

void damageScreen(const RECT& area)
{
    if (isEmptyRect(area))
        return;
    std::lock_guard lock(gdi().mutex);
    // Read before the union, which makes the damage non-empty. Damage (0,0)-(10,10) and then
    // (20,20)-(30,30) gives (0,0)-(30,30) and one call of the listener.
    const bool first = isEmptyRect(damage);
    UnionRect(&damage, &damage, &area);
    if (first && damageListener)
        damageListener();
}

RECT takeScreenDamage()
{
    std::lock_guard lock(gdi().mutex);
    return std::exchange(damage, RECT {});
}

// Damage that is already pending when a listener is set is not announced to it; the next call
// comes after a take has emptied the damage.
void setScreenDamageListener(std::function<void()> listener)
{
    std::lock_guard lock(gdi().mutex);
    damageListener = std::move(listener);
}

void fillScreen(const Region& area, COLORREF color)
{
    if (area.empty())
        return;
    std::lock_guard lock(gdi().mutex);
    cairo_t* cr = cairo_create(screenSurface());
    // Without antialiasing each pixel gets the full colour or none, with no blended edges.
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    for (const RECT& r : area.rects())
        cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
    cairo_set_source_rgb(cr, GetRValue(color) / 255.0, GetGValue(color) / 255.0, GetBValue(color) / 255.0);
    cairo_fill(cr);
    cairo_destroy(cr);
    damageScreen(area.bounds());
}

}  // namespace platform::ui
