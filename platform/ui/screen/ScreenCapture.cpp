/*
 * Saves parts of the emulated screen as PNG files and reads single pixels of it. The two save
 * functions only choose a rectangle; writeArea cuts it to the screen, copies it to a picture of
 * its own and writes the file. The GDI lock is held wherever the screen surface is used, during a
 * save until the file is written.
 */
#include "platform/ui/screen/ScreenCapture.h"

#include <cairo.h>

#include <cstdio>
#include <cstring>

#include "platform/ui/gdi/GdiApi.h"
#include "platform/ui/internal/GdiState.h"
#include "platform/ui/internal/ScreenSurface.h"
#include "platform/ui/internal/UiState.h"
#include "platform/ui/window/WindowApi.h"

namespace platform::ui {

namespace {

bool writeArea(const RECT& area, const std::string& hostPath)
{
    std::lock_guard lock(gdi().mutex);
    cairo_surface_t* screen = screenSurface();
    const RECT bounds {0, 0, cairo_image_surface_get_width(screen), cairo_image_surface_get_height(screen)};
    const RECT r = intersectRects(area, bounds);
    if (isEmptyRect(r)) {
        std::fprintf(stderr, "window layer: nothing of the screen to save in %s\n", hostPath.c_str());
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    cairo_surface_flush(screen);
    cairo_surface_t* picture = cairo_image_surface_create(CAIRO_FORMAT_RGB24, r.right - r.left, r.bottom - r.top);
    cairo_t* cr = cairo_create(picture);
    // The shift puts the screen's pixel (r.left, r.top) at (0, 0) of the picture.
    cairo_set_source_surface(cr, screen, -r.left, -r.top);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    const cairo_status_t status = cairo_surface_write_to_png(picture, hostPath.c_str());
    cairo_surface_destroy(picture);
    if (status != CAIRO_STATUS_SUCCESS) {
        std::fprintf(stderr, "window layer: cannot write %s: %s\n", hostPath.c_str(), cairo_status_to_string(status));
        SetLastError(ERROR_WRITE_FAULT);
        return false;
    }
    return true;
}

}  // namespace

bool saveScreenPng(const std::string& hostPath)
{
    // 65536 on each side is more than a cairo image surface can have, so the cut in writeArea
    // leaves exactly the whole screen.
    return writeArea(RECT {0, 0, 1 << 16, 1 << 16}, hostPath);
}

bool saveWindowPng(HWND window, const std::string& hostPath)
{
    RECT r {};
    if (!GetWindowRect(window, &r)) {
        std::fprintf(stderr, "window layer: no window to save in %s\n", hostPath.c_str());
        return false;
    }
    // A window from -20 to 100 across gives a picture 100 pixels wide, as the part off the screen
    // is cut away.
    return writeArea(r, hostPath);
}

COLORREF screenPixel(int x, int y)
{
    std::lock_guard lock(gdi().mutex);
    cairo_surface_t* screen = screenSurface();
    if (x < 0 || y < 0 || x >= cairo_image_surface_get_width(screen) || y >= cairo_image_surface_get_height(screen))
        return CLR_INVALID;
    cairo_surface_flush(screen);
    const BYTE* px = cairo_image_surface_get_data(screen) +
                     static_cast<size_t>(y) * cairo_image_surface_get_stride(screen) + static_cast<size_t>(x) * 4;
    // A pixel is a 32-bit word with blue lowest, so on a little-endian machine its bytes lie blue,
    // green, red.
    return RGB(px[2], px[1], px[0]);
}

}  // namespace platform::ui
