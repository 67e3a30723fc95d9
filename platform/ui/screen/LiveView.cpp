#include "platform/ui/screen/LiveView.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <poll.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/ui/dialog/DialogApi.h"
#include "platform/ui/internal/GdiState.h"
#include "platform/ui/internal/ScreenState.h"
#include "platform/ui/internal/ScreenSurface.h"
#include "platform/ui/window/InputApi.h"

namespace platform::ui {

namespace {

constexpr int kRefreshMs = 30;

int virtualKeyOf(KeySym sym)
{
    if (sym >= XK_a && sym <= XK_z)
        return static_cast<int>('A' + (sym - XK_a));
    if (sym >= XK_A && sym <= XK_Z)
        return static_cast<int>('A' + (sym - XK_A));
    if (sym >= XK_0 && sym <= XK_9)
        return static_cast<int>('0' + (sym - XK_0));
    if (sym >= XK_F1 && sym <= XK_F24)
        return static_cast<int>(VK_F1 + (sym - XK_F1));
    switch (sym) {
    case XK_Return:
    case XK_KP_Enter:
        return VK_RETURN;
    case XK_Escape:
        return VK_ESCAPE;
    case XK_Tab:
    case XK_ISO_Left_Tab:
        return VK_TAB;
    case XK_BackSpace:
        return VK_BACK;
    case XK_Delete:
        return VK_DELETE;
    case XK_space:
        return VK_SPACE;
    case XK_Left:
        return VK_LEFT;
    case XK_Right:
        return VK_RIGHT;
    case XK_Up:
        return VK_UP;
    case XK_Down:
        return VK_DOWN;
    case XK_Home:
        return VK_HOME;
    case XK_End:
        return VK_END;
    case XK_Shift_L:
    case XK_Shift_R:
        return VK_SHIFT;
    case XK_Control_L:
    case XK_Control_R:
        return VK_CONTROL;
    default:
        return 0;
    }
}

class View {
public:
    View(Display* display, ::Window window) : display_(display), window_(window) { }
    ~View()
    {
        XDestroyWindow(display_, window_);
        XCloseDisplay(display_);
    }
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    void run()
    {
        const int fd = ConnectionNumber(display_);
        while (!stop_.load()) {
            while (XPending(display_)) {
                XEvent event;
                XNextEvent(display_, &event);
                handle(event);
            }
            refresh();
            pollfd wait {fd, POLLIN, 0};
            poll(&wait, 1, kRefreshMs);
        }
    }
    void stop() { stop_.store(true); }

private:
    void handle(XEvent& event)
    {
        switch (event.type) {
        case ButtonPress:
            if (event.xbutton.button == Button1)
                pointerDown(POINT {event.xbutton.x, event.xbutton.y});
            break;
        case ButtonRelease:
            if (event.xbutton.button == Button1)
                pointerUp(POINT {event.xbutton.x, event.xbutton.y});
            break;
        case MotionNotify:
            if (event.xmotion.state & Button1Mask)
                pointerMove(POINT {event.xmotion.x, event.xmotion.y});
            break;
        case KeyPress:
        case KeyRelease:
            key(event.xkey);
            break;
        case Expose:
            shownWidth_ = 0;  // draw everything again
            break;
        default:
            break;
        }
    }

    void key(XKeyEvent& event)
    {
        char text[8] {};
        KeySym sym = 0;
        const int length = XLookupString(&event, text, sizeof(text) - 1, &sym, nullptr);
        const int vk = virtualKeyOf(sym);
        if (vk) {
            if (event.type == KeyPress)
                keyDown(vk);
            else
                keyUp(vk);
            return;
        }
        // Other printable characters come as text.
        if (event.type == KeyPress && length == 1 && static_cast<unsigned char>(text[0]) >= 0x20)
            typeText(std::u16string(1, static_cast<char16_t>(static_cast<unsigned char>(text[0]))));
    }

    void refresh()
    {
        int width = 0;
        int height = 0;
        {
            std::lock_guard lock(gdi().mutex);
            cairo_surface_t* screen = screenSurface();
            cairo_surface_flush(screen);
            width = cairo_image_surface_get_width(screen);
            height = cairo_image_surface_get_height(screen);
            const int stride = cairo_image_surface_get_stride(screen);
            pixels_.resize(static_cast<size_t>(width) * height);
            const BYTE* data = cairo_image_surface_get_data(screen);
            for (int y = 0; y < height; ++y)
                std::memcpy(&pixels_[static_cast<size_t>(y) * width], data + static_cast<size_t>(y) * stride,
                            static_cast<size_t>(width) * 4);
        }
        if (width != shownWidth_ || height != shownHeight_) {
            XResizeWindow(display_, window_, static_cast<unsigned>(width), static_cast<unsigned>(height));
            shownWidth_ = width;
            shownHeight_ = height;
        }
        XImage* image = XCreateImage(display_, DefaultVisual(display_, DefaultScreen(display_)),
                                     static_cast<unsigned>(DefaultDepth(display_, DefaultScreen(display_))), ZPixmap, 0,
                                     reinterpret_cast<char*>(pixels_.data()), static_cast<unsigned>(width),
                                     static_cast<unsigned>(height), 32, width * 4);
        if (!image)
            return;
        XPutImage(display_, window_, DefaultGC(display_, DefaultScreen(display_)), image, 0, 0, 0, 0,
                  static_cast<unsigned>(width), static_cast<unsigned>(height));
        image->data = nullptr;  // the pixels are ours
        XDestroyImage(image);
        XFlush(display_);
    }

    Display* display_;
    ::Window window_;
    std::atomic<bool> stop_ {false};
    std::vector<uint32_t> pixels_;
    int shownWidth_ = 0;
    int shownHeight_ = 0;
};

struct Running {
    std::unique_ptr<View> view;
    std::thread thread;
    bool boxesWereShown = false;
};

std::mutex runningMutex;
std::unique_ptr<Running> running;

}  // namespace

bool startLiveView(const std::string& display)
{
    std::lock_guard lock(runningMutex);
    if (running) {
        std::fprintf(stderr, "window layer: the live view already runs\n");
        return false;
    }
    Display* d = XOpenDisplay(display.empty() ? nullptr : display.c_str());
    if (!d) {
        std::fprintf(stderr, "window layer: no live view: display \"%s\" cannot be opened\n", display.c_str());
        return false;
    }
    const int screen = DefaultScreen(d);
    if (DefaultDepth(d, screen) < 24) {
        std::fprintf(stderr, "window layer: no live view: the display has %d bits per pixel\n",
                     DefaultDepth(d, screen));
        XCloseDisplay(d);
        return false;
    }
    const SIZE size = screenSize();
    ::Window window = XCreateSimpleWindow(d, RootWindow(d, screen), 0, 0, static_cast<unsigned>(size.cx),
                                          static_cast<unsigned>(size.cy), 0, 0, BlackPixel(d, screen));
    XStoreName(d, window, kLiveViewTitle);
    XSelectInput(d, window,
                 ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask |
                         KeyReleaseMask);
    XMapWindow(d, window);
    XFlush(d);
    running = std::make_unique<Running>();
    running->view = std::make_unique<View>(d, window);
    running->boxesWereShown = messageBoxesShown();
    setMessageBoxesShown(true);
    running->thread = std::thread([view = running->view.get()] { view->run(); });
    return true;
}

void stopLiveView()
{
    std::unique_ptr<Running> stopping;
    {
        std::lock_guard lock(runningMutex);
        stopping = std::move(running);
    }
    if (!stopping)
        return;
    stopping->view->stop();
    stopping->thread.join();
    setMessageBoxesShown(stopping->boxesWereShown);
}

bool liveViewRunning()
{
    std::lock_guard lock(runningMutex);
    return running != nullptr;
}

}  // namespace platform::ui
