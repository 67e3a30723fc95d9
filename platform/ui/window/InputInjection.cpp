// Injected input: pointer and keys routed as the device routes the user's input.
#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "platform/os/system/DeviceInfoApi.h"
#include "platform/os/system/SystemApi.h"
#include "platform/ui/internal/UiState.h"
#include "platform/ui/window/InputApi.h"
#include "platform/ui/window/MessageApi.h"
#include "platform/ui/window/WindowApi.h"

namespace {

using namespace platform::ui;

std::atomic<bool> altDown {false};  // between keyDown(VK_MENU) and keyUp(VK_MENU)
std::atomic<bool> penDown {false};  // between pointerDown and pointerUp, wherever they went

constexpr UINT kDoubleClickTime = 500;

// The last pen-down that may begin a double-click; a double-click ends it, so a third press is
// a plain one again.
struct LastPress {
    HWND window = nullptr;
    DWORD time = 0;
    POINT screen {};
};
LastPress lastPress;  // under the UI lock

// A pen-down on a window whose class asks for double-clicks becomes WM_LBUTTONDBLCLK when it
// follows the last press on that window within the double-click time and rectangle.
UINT pressMessage(HWND target, POINT screen, DWORD time)
{
    UiLock lock;
    Window* window = findWindow(target);
    if (!window || !window->cls || !(window->cls->style & CS_DBLCLKS)) {
        lastPress = LastPress {};
        return WM_LBUTTONDOWN;
    }
    const int halfWidth = GetSystemMetrics(SM_CXDOUBLECLK) / 2, halfHeight = GetSystemMetrics(SM_CYDOUBLECLK) / 2;
    const bool second = lastPress.window == target && time - lastPress.time <= kDoubleClickTime &&
                        std::abs(screen.x - lastPress.screen.x) <= halfWidth &&
                        std::abs(screen.y - lastPress.screen.y) <= halfHeight;
    lastPress = second ? LastPress {} : LastPress {target, time, screen};
    return second ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN;
}

// The window that takes pointer input at the point, or null when it goes nowhere.
HWND pointerTarget(POINT screen)
{
    {
        UiLock lock;
        if (Window* foreground = findWindow(ui().foreground)) {
            if (auto queue = queueOf(foreground->threadId); queue && queue->capture)
                return queue->capture;
        }
    }
    HWND target = WindowFromPoint(screen);
    while (target && SendMessageW(target, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y)) == HTTRANSPARENT) {
        HWND parent = (GetWindowLongW(target, GWL_STYLE) & WS_CHILD) ? GetParent(target) : nullptr;
        target = parent;
    }
    if (!target)
        return nullptr;
    HWND root = GetAncestor(target, GA_ROOT);
    if (!IsWindowEnabled(target) || (root && !IsWindowEnabled(root))) {
        std::fprintf(stderr, "window layer: input for a disabled window dropped\n");
        return nullptr;
    }
    return target;
}

// Pointer messages over a menu bar or a window's own scroll bar are non-client messages, with the
// point on the screen.
UINT nonClientMessage(UINT message)
{
    return message == WM_LBUTTONDOWN ? WM_NCLBUTTONDOWN : message == WM_LBUTTONUP ? WM_NCLBUTTONUP : WM_NCMOUSEMOVE;
}

void postPointer(UINT message, POINT screen, WPARAM buttons)
{
    HWND target = pointerTarget(screen);
    if (!target)
        return;
    const LRESULT hit = SendMessageW(target, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y));
    if (hit == HTMENU || hit == HTVSCROLL || hit == HTHSCROLL) {
        postInput(MSG {target, nonClientMessage(message), static_cast<WPARAM>(hit), MAKELPARAM(screen.x, screen.y),
                       GetTickCount(), screen});
        return;
    }
    const DWORD time = GetTickCount();
    if (message == WM_LBUTTONDOWN)
        message = pressMessage(target, screen, time);
    POINT client = screen;
    ScreenToClient(target, &client);
    postInput(MSG {target, message, buttons, MAKELPARAM(client.x, client.y), time, screen});
}

HWND keyTarget()
{
    UiLock lock;
    Window* foreground = findWindow(ui().foreground);
    if (!foreground)
        return nullptr;
    auto queue = queueOf(foreground->threadId);
    return queue && queue->focus ? queue->focus : foreground->handle;
}

void postKey(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (HWND target = keyTarget())
        postInput(MSG {target, message, wParam, lParam, GetTickCount(), {}});
}

}  // namespace

namespace platform::ui {

void pointerDown(POINT screen)
{
    postPointer(WM_LBUTTONDOWN, screen, MK_LBUTTON);
    penDown.store(true);
}

void pointerMove(POINT screen)
{
    postPointer(WM_MOUSEMOVE, screen, 0);
}

void pointerUp(POINT screen)
{
    postPointer(WM_LBUTTONUP, screen, 0);
    penDown.store(false);
}

bool isPenDown()
{
    return penDown.load();
}

void tap(POINT screen)
{
    pointerDown(screen);
    pointerUp(screen);
}

void pressAndHold(POINT screen, DWORD milliseconds)
{
    pointerDown(screen);
    Sleep(milliseconds);
    pointerUp(screen);
}

void drag(POINT from, POINT to, int steps)
{
    pointerDown(from);
    for (int i = 1; i <= steps; ++i)
        pointerMove(POINT {from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps});
    pointerUp(to);
}

// Keys while Alt is held (and Alt itself) are system keys, with the context bit set.
void keyDown(int virtualKey)
{
    if (virtualKey == VK_MENU)
        altDown.store(true);
    if (altDown.load())
        postKey(WM_SYSKEYDOWN, static_cast<WPARAM>(virtualKey), static_cast<LPARAM>(0x20000001u));
    else
        postKey(WM_KEYDOWN, static_cast<WPARAM>(virtualKey), 1);
}

void keyUp(int virtualKey)
{
    const bool alt = altDown.load();
    if (virtualKey == VK_MENU)
        altDown.store(false);
    if (alt)
        postKey(WM_SYSKEYUP, static_cast<WPARAM>(virtualKey), static_cast<LPARAM>(0xE0000001u));
    else
        postKey(WM_KEYUP, static_cast<WPARAM>(virtualKey), static_cast<LPARAM>(0xC0000001u));
}

void pressKey(int virtualKey)
{
    keyDown(virtualKey);
    keyUp(virtualKey);
}

void typeText(std::u16string_view text)
{
    for (char16_t unit : text)
        postKey(WM_CHAR, unit, 1);
}

}  // namespace platform::ui
