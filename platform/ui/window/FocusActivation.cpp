// Activation of top-level windows, the keyboard focus, mouse capture and the key state.
#include <atomic>

#include "platform/ui/internal/UiState.h"
#include "platform/ui/internal/WindowOps.h"
#include "platform/ui/window/InputApi.h"

namespace platform::ui {

// Moves activation, focus and capture between windows and tells the windows concerned. Active,
// focus and capture windows and the key state belong to a thread's queue, while the foreground
// window is shared by all threads. A change is stored under the UI lock first and the messages are
// sent after it is released, so handlers already see the new state and may change it again; the
// code therefore checks afresh after sending. Activation and focus call each other: focusing
// activates the top-level window, and activating supplies a focus when the window has none inside
// it.
HWND nextActivationCandidateLocked(const Window& leaving)
{
    auto usable = [&](const Window* w) {
        return w && w->handle != leaving.handle && w->threadId == leaving.threadId && (w->style & WS_VISIBLE) &&
               !(w->style & WS_DISABLED) && !(w->exStyle & WS_EX_NOACTIVATE) && !w->destroying;
    };
    if (Window* owner = findWindow(leaving.owner); usable(owner))
        return owner->handle;
    for (HWND top : desktopWindow().children) {
        if (Window* w = findWindow(top); usable(w))
            return top;
    }
    return nullptr;
}

// Returns the window that was active before on the thread that owns the new one. Null deactivates
// the calling thread's active window.
HWND activateWindow(HWND window, WORD how)
{
    if (window) {
        UiLock lock;
        Window* w = findWindow(window);
        if (!w)
            return nullptr;
        if (w->threadId != currentThreadId()) {
            // The active window is kept in the owner's queue, so the work is handed to that
            // thread. The lock must go first, because the same function takes it over there while
            // this thread waits for the result.
            lock.unlock();
            return reinterpret_cast<HWND>(
                    runOnWindowThread(window, [=] { return reinterpret_cast<LRESULT>(activateWindow(window, how)); }));
        }
    }
    HWND previous = nullptr;
    {
        UiLock lock;
        auto queue = currentQueue();
        previous = queue->active;
        // Done before the early return, because a window can be active in its own thread while
        // another thread's window is in the foreground. With null, the foreground is cleared only
        // if it was this thread's active window.
        if (window)
            ui().foreground = window;
        else if (ui().foreground == previous)
            ui().foreground = nullptr;
        if (previous == window)
            return previous;
        queue->active = window;
    }
    if (previous && IsWindow(previous)) {
        sendToWindow(previous, WM_NCACTIVATE, FALSE, 0);
        sendToWindow(previous, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), reinterpret_cast<LPARAM>(window));
    }
    // The handlers of the outgoing window may have destroyed the new one or activated a third;
    // then it must not be told that it is active.
    if (!window || !IsWindow(window) || GetActiveWindow() != window)
        return previous;
    sendToWindow(window, WM_NCACTIVATE, TRUE, 0);
    sendToWindow(window, WM_ACTIVATE, MAKEWPARAM(how, 0), reinterpret_cast<LPARAM>(previous));
    HWND focus = nullptr;
    {
        UiLock lock;
        auto queue = currentQueue();
        if (queue->active != window)
            return previous;
        // A WM_ACTIVATE handler often sets the focus itself, to a control for example. Focus
        // already inside the window is kept.
        focus = queue->focus;
        if (focus && rootOf(focus) == window)
            return previous;
    }
    focusWindow(window);
    return previous;
}

// Returns the previous focus window; null takes the focus away without giving it to another
// window.
HWND focusWindow(HWND window)
{
    if (window) {
        UiLock lock;
        Window* w = findWindow(window);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        if (w->threadId != currentThreadId()) {
            lock.unlock();
            return reinterpret_cast<HWND>(
                    runOnWindowThread(window, [=] { return reinterpret_cast<LRESULT>(focusWindow(window)); }));
        }
        const HWND root = rootOf(window);
        const bool activeElsewhere = currentQueue()->active != root;
        lock.unlock();
        // Activation can itself focus the top-level window. Focusing edit box E in inactive dialog
        // D may thus first focus D, and then D gets WM_KILLFOCUS, E gets WM_SETFOCUS and D is
        // returned.
        if (activeElsewhere)
            activateWindow(root, WA_ACTIVE);
    }
    HWND previous = nullptr;
    {
        UiLock lock;
        auto queue = currentQueue();
        previous = queue->focus;
        // Setting the same focus again sends no messages. The second lookup is needed because
        // activation handlers may have destroyed the window.
        if (previous == window || (window && !findWindow(window)))
            return previous;
        queue->focus = window;
    }
    if (previous && IsWindow(previous))
        sendToWindow(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(window), 0);
    // Skipped when the WM_KILLFOCUS handler has already moved the focus elsewhere.
    if (window && GetFocus() == window)
        sendToWindow(window, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
    return previous;
}

// Moves focus and activation off a window, judged by the queue of its own thread, not the
// caller's.
void leaveFocusAndActivation(HWND window)
{
    HWND focusTarget = nullptr;
    bool moveFocus = false;
    bool wasActive = false;
    HWND candidate = nullptr;
    {
        UiLock lock;
        Window* w = findWindow(window);
        if (!w)
            return;
        auto queue = queueOf(w->threadId);
        if (!queue)
            return;
        if (queue->focus && isDescendant(window, queue->focus)) {
            moveFocus = true;
            // A child passes the focus to its parent; for a top-level window the target stays null
            // and the focus is cleared.
            if ((w->style & WS_CHILD) && w->parent != ui().desktop)
                focusTarget = w->parent;
        }
        wasActive = queue->active == window;
        if (wasActive)
            candidate = nextActivationCandidateLocked(*w);
    }
    if (wasActive) {
        // Activating a candidate also settles the focus. Activating null returns before it reaches
        // the focus, so that is cleared separately.
        activateWindow(candidate, WA_ACTIVE);
        if (!candidate)
            focusWindow(nullptr);
        return;
    }
    if (moveFocus)
        focusWindow(focusTarget);
}

}  // namespace platform::ui

using namespace platform::ui;

HWND SetFocus(HWND window)
{
    return focusWindow(window);
}

HWND GetFocus()
{
    UiLock lock;
    return currentQueue()->focus;
}

HWND SetActiveWindow(HWND window)
{
    if (window) {
        UiLock lock;
        Window* w = findWindow(window);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        // A child cannot be active itself; its top-level window is activated instead.
        window = rootOf(window);
    }
    return activateWindow(window, WA_ACTIVE);
}

HWND GetActiveWindow()
{
    UiLock lock;
    return currentQueue()->active;
}

BOOL SetForegroundWindow(HWND window)
{
    {
        UiLock lock;
        if (!findWindow(window)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        window = rootOf(window);
    }
    activateWindow(window, WA_ACTIVE);
    return TRUE;
}

HWND GetForegroundWindow()
{
    UiLock lock;
    return ui().foreground;
}

// An unknown handle ends the current capture. The previous holder is told after the change, unless
// it captures again.
HWND SetCapture(HWND window)
{
    HWND previous = nullptr;
    {
        UiLock lock;
        auto queue = currentQueue();
        previous = queue->capture;
        queue->capture = findWindow(window) ? window : nullptr;
    }
    if (previous && previous != window && IsWindow(previous))
        sendToWindow(previous, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(window));
    return previous;
}

BOOL ReleaseCapture()
{
    HWND previous = nullptr;
    {
        UiLock lock;
        auto queue = currentQueue();
        previous = queue->capture;
        queue->capture = nullptr;
    }
    if (previous && IsWindow(previous))
        sendToWindow(previous, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

HWND GetCapture()
{
    UiLock lock;
    return currentQueue()->capture;
}

SHORT GetKeyState(int virtualKey)
{
    UiLock lock;
    const BYTE state = currentQueue()->keys[virtualKey & 0xFF];
    // Bit 0x80 means down and 0x01 toggled: a stored 0x81 becomes 0x8001, which is negative as a
    // SHORT, so callers can test for less than zero.
    return static_cast<SHORT>(((state & 0x80) ? 0x8000 : 0) | (state & 0x01));
}

SHORT GetAsyncKeyState(int virtualKey)
{
    // The left button is read from the pen itself; other keys come from the calling thread's
    // queue, as in GetKeyState.
    if (virtualKey == VK_LBUTTON)
        return platform::ui::isPenDown() ? static_cast<SHORT>(0x8000) : 0;
    return GetKeyState(virtualKey);
}

HCURSOR SetCursor(HCURSOR cursor)
{
    // One cursor for the whole process; the atomic exchange swaps it and returns the old one
    // without the UI lock.
    static std::atomic<HCURSOR> currentCursor {nullptr};
    return currentCursor.exchange(cursor);
}
