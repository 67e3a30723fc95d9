/*
 * Mirrors the emulated screen in an X11 window and turns that window's mouse and keyboard events
 * into injected input. startLiveView opens the display, builds a View around it and starts a
 * thread in View::run, which does the event handling, copying and drawing. Screen damage and stop
 * requests reach that thread through an event descriptor, so it can sleep in poll on that and the
 * X connection together. The view keeps its own copy of the screen: refresh compares the screen
 * with it, and put sends from it. stopLiveView joins the thread before the View, and with it the
 * connection, is destroyed.
 */
#include "platform/ui/screen/LiveView.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/os/internal/UniqueFd.h"
#include "platform/ui/dialog/DialogApi.h"
#include "platform/ui/gdi/GdiApi.h"
#include "platform/ui/internal/GdiState.h"
#include "platform/ui/internal/ScreenState.h"
#include "platform/ui/internal/ScreenSurface.h"
#include "platform/ui/window/InputApi.h"

namespace platform::ui {

namespace {

constexpr std::chrono::milliseconds kFrame {30};  // the least time between two pictures

// The device's virtual key of an X key symbol, 0 for none. Printable keys are named by their
// unshifted symbol; the character then comes from the key and Shift, as on the device.
int virtualKeyOf(KeySym sym)
{
    // Virtual keys of letters and digits equal their ASCII capitals and digits, so each run maps
    // by offset: XK_c is 2 past XK_a and gives 'C'.
    if (sym >= XK_a && sym <= XK_z)
        return static_cast<int>('A' + (sym - XK_a));
    if (sym >= XK_A && sym <= XK_Z)
        return static_cast<int>('A' + (sym - XK_A));
    if (sym >= XK_0 && sym <= XK_9)
        return static_cast<int>('0' + (sym - XK_0));
    if (sym >= XK_F1 && sym <= XK_F24)
        return static_cast<int>(VK_F1 + (sym - XK_F1));
    // These are the keypad's symbols with Num Lock on; with it off the keypad sends symbols such
    // as XK_KP_Home, which the table below holds.
    if (sym >= XK_KP_0 && sym <= XK_KP_9)
        return static_cast<int>(VK_NUMPAD0 + (sym - XK_KP_0));
    struct Key {
        KeySym sym;
        int vk;
    };
    // Symbols that form no run. Left and right modifiers share one virtual key, so a single held
    // state in down_ stands for both.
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

// The view's window follows the screen's damage: a picture goes to X only where pixels changed,
// at most one a frame while the screen keeps changing, and none while it stands still. The
// screen's damage listener and stop() wake the thread through an event descriptor.
class View {
public:
    // Takes over the connection, the window and the descriptor. wake_ is set before the listener
    // is installed, since the listener writes to it.
    View(Display* display, ::Window window, UniqueFd wakeFd)
        : display_(display), window_(window), wake_(std::move(wakeFd))
    {
        setScreenDamageListener([this] { wake(); });
    }
    // The listener goes first because it holds `this` and writes to wake_, which closes after this
    // body. The thread must already be joined, as it uses the same connection.
    ~View()
    {
        setScreenDamageListener(nullptr);
        XDestroyWindow(display_, window_);
        XCloseDisplay(display_);
    }
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    // One turn handles the waiting X events, sends a picture if one is due, repaints exposed areas
    // and sleeps. Only the view's thread gets here, so the copy, its size, exposed_ and down_ need
    // no lock.
    void run()
    {
        using Clock = std::chrono::steady_clock;
        bool damaged = true;  // the first picture shows the whole screen
        Clock::time_point nextFrame = Clock::now();
        while (!stop_.load()) {
            while (XPending(display_)) {
                XEvent event;
                XNextEvent(display_, &event);
                handle(event);
            }
            // Damage that comes early stays noted. After a picture at 100 ms the next is due at
            // 130 ms; damage seen at 112 ms gives a timeout of 18 ms.
            const Clock::time_point now = Clock::now();
            if (damaged && now >= nextFrame) {
                damaged = false;
                nextFrame = now + kFrame;
                refresh();
            }
            if (!isEmptyRect(exposed_))
                put(std::exchange(exposed_, RECT {}));
            // -1 sleeps until a descriptor is ready. The remaining time is rounded up, since
            // rounding 0.4 ms down to 0 would make the loop spin until the frame is due.
            int timeout = -1;
            if (damaged)
                timeout = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(nextFrame - now).count());
            pollfd waits[] {{ConnectionNumber(display_), POLLIN, 0}, {wake_.get(), POLLIN, 0}};
            // Xlib may already have read events into its own queue, where poll cannot see them, so
            // sleeping now could leave them unhandled. When poll is skipped, revents keeps its
            // initial 0 and the loop starts over.
            if (XEventsQueued(display_, QueuedAlready) == 0)
                poll(waits, 2, timeout);
            if (waits[1].revents & POLLIN) {
                // The read returns the sum of the wakes and resets the counter, so many damage
                // reports become one picture. A report that comes during refresh makes the
                // descriptor readable again.
                uint64_t count = 0;
                if (read(wake_.get(), &count, sizeof(count)) == sizeof(count))
                    damaged = true;
            }
        }
    }
    // Meant for another thread. The flag is set before the wake; in the other order the loop could
    // wake, find it unset and go back to sleep.
    void stop()
    {
        stop_.store(true);
        wake();
    }
    unsigned long frames() const { return frames_.load(); }

private:
    void wake() const
    {
        const uint64_t one = 1;
        // EAGAIN means the counter is full and so already readable: the thread wakes without this
        // write.
        if (write(wake_.get(), &one, sizeof(one)) < 0 && errno != EAGAIN)
            std::fprintf(stderr, "window layer: the live view cannot be woken: %s\n", std::strerror(errno));
    }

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
            // The window also gets moves with no button down; these are dropped, so the device
            // sees moves only while Button1 is held.
            if (event.xmotion.state & Button1Mask)
                pointerMove(POINT {event.xmotion.x, event.xmotion.y});
            break;
        case KeyPress:
        case KeyRelease:
            key(event.xkey);
            break;
        case Expose: {
            const RECT area {event.xexpose.x, event.xexpose.y, event.xexpose.x + event.xexpose.width,
                             event.xexpose.y + event.xexpose.height};
            UnionRect(&exposed_, &exposed_, &area);
            break;
        }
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
        // Only differences are injected: the first key with Shift in its state sends one keyDown
        // for Shift, and the next such key sends none.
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
        // Index 0 is the unshifted symbol: on a US keyboard Shift+1 gives XK_1 here and not
        // XK_exclam, which has no virtual key above.
        const int vk = virtualKeyOf(keypad ? sym : XLookupKeysym(&event, 0));
        // A modifier's own event carries the state from before it, so the event's type decides
        // here and followModifiers is not used. A press of a key already held is dropped.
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

    // Brings the copy of the screen up to date where the screen was damaged and sends X what
    // changed; all of it when the screen's size changed.
    void refresh()
    {
        RECT changed {};
        bool resized = false;
        {
            // The lock spans taking the damage and copying the pixels, so both describe the same
            // state of the screen. The X calls come after it, so drawing does not wait for the X
            // server.
            std::lock_guard lock(gdi().mutex);
            cairo_surface_t* screen = screenSurface();
            cairo_surface_flush(screen);
            const int width = cairo_image_surface_get_width(screen);
            const int height = cairo_image_surface_get_height(screen);
            RECT damage = takeScreenDamage();
            if (width != width_ || height != height_) {
                width_ = width;
                height_ = height;
                // The old copy has other dimensions and cannot be compared, so it starts again at
                // zero with the whole screen as damage.
                pixels_.assign(static_cast<size_t>(width) * height, 0);
                damage = RECT {0, 0, width, height};
                resized = true;
            }
            changed = copyChanged(cairo_image_surface_get_data(screen), cairo_image_surface_get_stride(screen),
                                  intersectRects(damage, RECT {0, 0, width, height}));
        }
        if (resized) {
            XResizeWindow(display_, window_, static_cast<unsigned>(width_), static_cast<unsigned>(height_));
            // Black pixels equal the zeroed copy and would be missing from `changed`, so the whole
            // picture is sent after a resize.
            changed = RECT {0, 0, width_, height_};
        }
        put(changed);
    }

    // Copies the screen's rows under `area` into the copy, and returns the bounds of the pixels
    // that differ (the unused top byte of a pixel left out).
    RECT copyChanged(const BYTE* data, int stride, const RECT& area)
    {
        RECT changed {};
        for (int y = area.top; y < area.bottom; ++y) {
            const auto* from = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
            uint32_t* to = &pixels_[static_cast<size_t>(y) * width_];
            // The bounds start crossed, so a row without differences keeps first > last. For an
            // area from 10 to 20 with differences at 12 and 15, the row becomes 12 to 16, the
            // right edge excluded.
            int first = area.right;
            int last = area.left;
            for (int x = area.left; x < area.right; ++x) {
                if (((from[x] ^ to[x]) & 0x00FFFFFFu) == 0)
                    continue;
                first = std::min(first, x);
                last = x;
                to[x] = from[x];
            }
            if (first <= last) {
                const RECT row {first, y, last + 1, y + 1};
                UnionRect(&changed, &changed, &row);
            }
        }
        return changed;
    }

    // Sends X the copy's pixels under `area`.
    void put(const RECT& area)
    {
        const RECT r = intersectRects(area, RECT {0, 0, width_, height_});
        if (isEmptyRect(r))
            return;
        // The image wraps pixels_ without copying it, so the vector must keep its memory until the
        // image is gone.
        XImage* image = XCreateImage(display_, DefaultVisual(display_, DefaultScreen(display_)),
                                     static_cast<unsigned>(DefaultDepth(display_, DefaultScreen(display_))), ZPixmap, 0,
                                     reinterpret_cast<char*>(pixels_.data()), static_cast<unsigned>(width_),
                                     static_cast<unsigned>(height_), 32, width_ * 4);
        if (!image)
            return;
        XPutImage(display_, window_, DefaultGC(display_, DefaultScreen(display_)), image, r.left, r.top, r.left, r.top,
                  static_cast<unsigned>(r.right - r.left), static_cast<unsigned>(r.bottom - r.top));
        // XDestroyImage would otherwise free the vector's memory.
        image->data = nullptr;  // the pixels are ours
        XDestroyImage(image);
        // poll does not send Xlib's buffered requests, so without the flush the picture could wait
        // while the thread sleeps.
        XFlush(display_);
        frames_.fetch_add(1);
    }

    Display* display_;
    ::Window window_;
    UniqueFd wake_;
    std::atomic<bool> stop_ {false};
    std::atomic<unsigned long> frames_ {0};
    std::vector<uint32_t> pixels_;  // the screen as the window shows it
    int width_ = 0;
    int height_ = 0;
    RECT exposed_ {};    // the window's area that X asks to be drawn again
    bool down_[256] {};  // the modifiers injected as held
};

// The thread uses the view through a plain pointer, so it must be joined before a Running is
// destroyed; a std::thread still joinable at that point ends the program.
struct Running {
    std::unique_ptr<View> view;
    std::thread thread;
    bool boxesWereShown = false;
};

std::mutex runningMutex;
std::unique_ptr<Running> running;

}  // namespace

// `running` is set only after the steps that can be refused, so a false return leaves it as it
// was. Until the View exists, each early return after the opening has to close the display itself.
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
    // Pixels go to X as they are, 8 bits a colour, with no conversion for a shallower display.
    if (DefaultDepth(d, screen) < 24) {
        std::fprintf(stderr, "window layer: no live view: the display has %d bits per pixel\n",
                     DefaultDepth(d, screen));
        XCloseDisplay(d);
        return false;
    }
    UniqueFd wake(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!wake.valid()) {
        std::fprintf(stderr, "window layer: no live view: no event descriptor: %s\n", std::strerror(errno));
        XCloseDisplay(d);
        return false;
    }
    const SIZE size = screenSize();
    ::Window window = XCreateSimpleWindow(d, RootWindow(d, screen), 0, 0, static_cast<unsigned>(size.cx),
                                          static_cast<unsigned>(size.cy), 0, 0, BlackPixel(d, screen));
    XStoreName(d, window, kLiveViewTitle);
    // Events are selected before the window is mapped, so that its first Expose is not missed.
    XSelectInput(d, window,
                 ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask |
                         KeyReleaseMask);
    XMapWindow(d, window);
    XFlush(d);
    running = std::make_unique<Running>();
    running->view = std::make_unique<View>(d, window, std::move(wake));
    running->boxesWereShown = messageBoxesShown();
    setMessageBoxesShown(true);
    // From here until the join only the view's thread uses the X connection.
    running->thread = std::thread([view = running->view.get()] { view->run(); });
    return true;
}

void stopLiveView()
{
    std::unique_ptr<Running> stopping;
    {
        std::lock_guard lock(runningMutex);
        // Taking the pointer out under the lock makes a second call find null and return. The join
        // happens outside the lock, so liveViewRunning and liveViewFrames need not wait for it.
        // The View is destroyed when `stopping` goes out of scope.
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

unsigned long liveViewFrames()
{
    std::lock_guard lock(runningMutex);
    return running ? running->view->frames() : 0;
}

}  // namespace platform::ui
