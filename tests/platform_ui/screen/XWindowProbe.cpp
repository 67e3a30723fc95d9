/*
 * Opens its own connection to an X server, looks for a title among the root window's children and
 * reads size and pixels from the match. The constructor does the search once; the queries then
 * work on the window it kept and give an empty answer when there is none. X errors are swallowed
 * from a successful connect until the destructor has closed the display.
 */
#include "platform_ui/screen/XWindowProbe.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <thread>

struct XWindowProbe::Connection {
    Display* display = nullptr;
    ::Window window = 0;
    XErrorHandler previousHandler = nullptr;
};

namespace {

// A read of a window that shrank meanwhile answers an error that Xlib's own handler ends the
// process for; here the read just finds no image.
int ignoreError(Display*, XErrorEvent*)
{
    return 0;
}

::Window findTopLevel(Display* display, const std::string& title)
{
    ::Window root = 0;
    ::Window parent = 0;
    ::Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return 0;
    ::Window match = 0;
    for (unsigned i = 0; i < count && !match; ++i) {
        char* name = nullptr;
        if (XFetchName(display, children[i], &name) && name) {
            if (title == name)
                match = children[i];
            XFree(name);
        }
    }
    if (children)
        XFree(children);
    return match;
}

}  // namespace

XWindowProbe::XWindowProbe(const std::string& display, const std::string& title) : connection_(new Connection)
{
    connection_->display = XOpenDisplay(display.c_str());
    if (!connection_->display)
        return;
    // Xlib has one error handler for the whole process, so the old one is kept for the destructor
    // to put back.
    connection_->previousHandler = XSetErrorHandler(ignoreError);
    for (int tries = 0; tries < 500 && !connection_->window; ++tries) {
        connection_->window = findTopLevel(connection_->display, title);
        if (!connection_->window)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

XWindowProbe::~XWindowProbe()
{
    if (!connection_->display)
        return;
    XCloseDisplay(connection_->display);
    XSetErrorHandler(connection_->previousHandler);
}

bool XWindowProbe::found() const
{
    return connection_->window != 0;
}

SIZE XWindowProbe::size() const
{
    XWindowAttributes attributes {};
    if (!found() || !XGetWindowAttributes(connection_->display, connection_->window, &attributes))
        return SIZE {0, 0};
    return SIZE {attributes.width, attributes.height};
}

COLORREF XWindowProbe::pixel(int x, int y) const
{
    if (!found())
        return CLR_INVALID;
    XImage* image = XGetImage(connection_->display, connection_->window, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image)
        return CLR_INVALID;
    const unsigned long value = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    // Takes the value as 0xRRGGBB: 0x102030 becomes RGB(0x10, 0x20, 0x30), which a COLORREF holds
    // as 0x302010.
    return RGB((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
}

void XWindowProbe::clear() const
{
    if (!found())
        return;
    // A width and height of 0 reach to the window's far edges.
    XClearArea(connection_->display, connection_->window, 0, 0, 0, 0, True);
    // Waits until the server has handled the clear, which could otherwise stay in Xlib's output
    // buffer.
    XSync(connection_->display, False);
}
