// The one surface that every window draws on: 32-bit pixels of the screen's size. Its size
// follows the screen; a change of size starts it over filled with the desktop colour.
// Callers hold the GDI lock (gdi().mutex) while they touch it.
#pragma once

#include <cairo.h>

#include "platform/ui/UiTypes.h"
#include "platform/ui/internal/Region.h"

namespace platform::ui {

cairo_surface_t* screenSurface();
void fillScreen(const Region& area, COLORREF color);
COLORREF desktopColor();

}  // namespace platform::ui
