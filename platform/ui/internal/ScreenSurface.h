// The one surface that every window draws on: 32-bit pixels of the screen's size. Its size
// follows the screen; a change of size starts it over filled with the desktop colour.
// Callers hold the GDI lock (gdi().mutex) while they touch it.
#pragma once

#include <cairo.h>

#include <functional>

#include "platform/ui/UiTypes.h"
#include "platform/ui/internal/Region.h"

namespace platform::ui {

cairo_surface_t* screenSurface();
void fillScreen(const Region& area, COLORREF color);
COLORREF desktopColor();

// The screen's damage: the bounds of what was drawn on it since the damage was last taken.
// Drawing on the screen adds to it (under the GDI lock); a change of the screen's size damages it
// whole. The listener, when one is set, hears each first damage after a take: it is called under
// the GDI lock and only wakes whoever takes the damage.
void damageScreen(const RECT& area);
RECT takeScreenDamage();  // empty when nothing was drawn
void setScreenDamageListener(std::function<void()> listener);

}  // namespace platform::ui
