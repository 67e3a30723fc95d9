// A top-level X11 window as another client of its X server sees it: its size and pixels as the
// server holds them, and a clear that makes the server ask the window's owner to draw it again.
// X's own header stays in the source: its names (Window, None, Bool) must reach no test.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/UiTypes.h"

class XWindowProbe {
public:
    // Finds the window titled `title` on `display`, waiting up to five seconds for it.
    XWindowProbe(const std::string& display, const std::string& title);
    ~XWindowProbe();
    XWindowProbe(const XWindowProbe&) = delete;
    XWindowProbe& operator=(const XWindowProbe&) = delete;

    bool found() const;
    // The window's size now; 0 x 0 when it was not found.
    SIZE size() const;
    // A pixel of the window as the server holds it; CLR_INVALID when it cannot be read (outside
    // the window).
    COLORREF pixel(int x, int y) const;
    // Clears the whole window to its background; the server then sends the owner an Expose event.
    void clear() const;

private:
    struct Connection;
    std::unique_ptr<Connection> connection_;
};
