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

// The device's virtual key of an X key symbol, 0 for none. Printable keys are named by their
// unshifted symbol; the character then comes from the key and Shift, as on the device.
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
    if (sym >= XK_KP_0 && sym <= XK_KP_9)
        return static_cast<int>(VK_NUMPAD0 + (sym - XK_KP_0));
    struct Key {
        KeySym sym;
        int vk;
    };
    static constexpr Key keys[] = {
            {XK_Return, VK_RETURN},
            {XK_KP_Enter, VK_RETURN},
            {XK_Escape, VK_ESCAPE},
            {XK_Tab, VK_TAB},
            {XK_ISO_Left_Tab, VK_TAB},
            {XK_BackSpace, VK_BACK},
            {XK_Delete, VK_DELETE},
            {XK_KP_Delete, VK_DELETE},
            {XK_Insert, VK_INSERT},
            {XK_space, VK_SPACE},
            {XK_Left, VK_LEFT},
            {XK_KP_Left, VK_LEFT},
            {XK_Right, VK_RIGHT},
            {XK_KP_Right, VK_RIGHT},
            {XK_Up, VK_UP},
            {XK_KP_Up, VK_UP},
            {XK_Down, VK_DOWN},
            {XK_KP_Down, VK_DOWN},
            {XK_Home, VK_HOME},
            {XK_KP_Home, VK_HOME},
            {XK_End, VK_END},
            {XK_KP_End, VK_END},
            {XK_Prior, VK_PRIOR},
            {XK_Next, VK_NEXT},
            {XK_Shift_L, VK_SHIFT},
            {XK_Shift_R, VK_SHIFT},
            {XK_Control_L, VK_CONTROL},
            {XK_Control_R, VK_CONTROL},
            {XK_Alt_L, VK_MENU},
            {XK_Alt_R, VK_MENU},
            {XK_semicolon, VK_OEM_1},
            {XK_equal, VK_OEM_PLUS},
            {XK_comma, VK_OEM_COMMA},
            {XK_minus, VK_OEM_MINUS},
            {XK_period, VK_OEM_PERIOD},
            {XK_slash, VK_OEM_2},
            {XK_grave, VK_OEM_3},
            {XK_bracketleft, VK_OEM_4},
            {XK_backslash, VK_OEM_5},
            {XK_bracketright, VK_OEM_6},
            {XK_apostrophe, VK_OEM_7},
            {XK_KP_Multiply, VK_MULTIPLY},
            {XK_KP_Add, VK_ADD},
            {XK_KP_Subtract, VK_SUBTRACT},
            {XK_KP_Decimal, VK_DECIMAL},
            {XK_KP_Divide, VK_DIVIDE},
    };
    for (const Key& k : keys) {
        if (k.sym == sym)
            return k.vk;
    }
    return 0;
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

    // Shift, Control and Alt as the event's state has them: a key sent straight to the window
    // comes without the presses of its modifiers.
    void followModifiers(unsigned state)
    {
        const struct {
            unsigned mask;
            int vk;
        } modifiers[] = {{ShiftMask, VK_SHIFT}, {ControlMask, VK_CONTROL}, {Mod1Mask, VK_MENU}};
        for (const auto& m : modifiers) {
            const bool wanted = (state & m.mask) != 0;
            if (wanted == down_[m.vk])
                continue;
            down_[m.vk] = wanted;
            if (wanted)
                keyDown(m.vk);
            else
                keyUp(m.vk);
        }
    }

    void key(XKeyEvent& event)
    {
        char text[8] {};
        KeySym sym = 0;
        const int length = XLookupString(&event, text, sizeof(text) - 1, &sym, nullptr);
        // The keypad's keys go by what Num Lock makes of them, the others by their plain symbol.
        const bool keypad = sym >= XK_KP_Space && sym <= XK_KP_9;
        const int vk = virtualKeyOf(keypad ? sym : XLookupKeysym(&event, 0));
        if (vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU) {
            const bool press = event.type == KeyPress;
            if (down_[vk] == press)
                return;
            down_[vk] = press;
            if (press)
                keyDown(vk);
            else
                keyUp(vk);
            return;
        }
        followModifiers(event.state);
        if (vk) {
            if (event.type == KeyPress)
                keyDown(vk);
            else
                keyUp(vk);
            return;
        }
        // Characters the device's keyboard has no key for come as text.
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
    bool down_[256] {};  // the modifiers injected as held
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
        // The display tried: the one given, else the one DISPLAY names.
        std::fprintf(stderr, "window layer: no live view: the display \"%s\" cannot be reached\n",
                     XDisplayName(display.empty() ? nullptr : display.c_str()));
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
