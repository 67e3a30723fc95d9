// Creation and destruction of windows.
#include <algorithm>
#include <utility>

#include "platform/ui/internal/ScreenState.h"
#include "platform/ui/internal/UiState.h"
#include "platform/ui/internal/WindowOps.h"
#include "platform/ui/menu/MenuApi.h"
#include "platform/ui/window/InputApi.h"

namespace {

using namespace platform::ui;

// Each thread has its own hook, so reading and setting it needs no lock.
thread_local WindowCreationHook creationHook = nullptr;

// Finds a class by name or by the atom RegisterClassW answered. It walks shared state without
// locking, so the caller must hold the UiLock, as makeWindow does.
std::shared_ptr<WindowClass> classFor(LPCWSTR className)
{
    if (!className)
        return nullptr;
    if (IS_INTRESOURCE(className)) {
        const auto atom = static_cast<ATOM>(reinterpret_cast<UINT_PTR>(className));
        for (const auto& cls : ui().classes) {
            if (cls->atom == atom)
                return cls;
        }
        return nullptr;
    }
    return findClass(className);
}

// Puts the new window into the parent's list. Among top-level windows the front of the list is the
// top, and topmost windows form a run at its start. With T1, T2, A in the list, an ordinary window
// N gives T1, T2, N, A, while a topmost one goes before T1.
void linkIntoParent(Window& parent, Window& w)
{
    auto& list = parent.children;
    if (parent.handle != ui().desktop) {
        list.push_back(w.handle);  // children go below their elder siblings: tab order is creation order
        return;
    }
    auto it = list.begin();
    if (!(w.exStyle & WS_EX_TOPMOST)) {
        while (it != list.end() && findWindow(*it) && (findWindow(*it)->exStyle & WS_EX_TOPMOST))
            ++it;
    }
    list.insert(it, w.handle);
}

// Builds and registers the window under one lock and sends no message. Every failure returns
// before anything is registered, so there is nothing to undo.
HWND makeWindow(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, RECT rect, HWND parent,
                HMENU menuOrId, HINSTANCE instance)
{
    UiLock lock;
    auto cls = classFor(className);
    if (!cls) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    HWND owner = nullptr;
    Window* parentWindow = nullptr;
    if (style & WS_CHILD) {
        if (!parent) {
            SetLastError(ERROR_TLW_WITH_WSCHILD);
            return nullptr;
        }
        parentWindow = findWindow(parent);
    } else {
        if (parent && !findWindow(parent)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        // An owner is a top-level window: if a child is given, the window at the root of its tree
        // becomes the owner. The desktop is the parent of every window without WS_CHILD.
        owner = parent ? rootOf(parent) : nullptr;
        parentWindow = &desktopWindow();
    }
    if (!parentWindow) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    auto w = std::make_shared<Window>();
    w->handle = reinterpret_cast<HWND>(ui().nextHandle);
    ui().nextHandle += 4;
    w->cls = cls;
    // The window starts hidden even when WS_VISIBLE was asked for, so it is not painted half made.
    // CreateWindowExW shows it at the end.
    w->style = style & ~WS_VISIBLE;
    w->exStyle = exStyle;
    w->proc = cls->proc;
    w->extra.assign(static_cast<size_t>(cls->windowExtra), 0);
    w->parent = parentWindow->handle;
    w->owner = owner;
    // One argument serves two purposes: a child takes it as its id, any other window as its menu.
    w->id = (style & WS_CHILD) ? reinterpret_cast<UINT_PTR>(menuOrId) : 0;
    w->menu = (style & WS_CHILD) ? nullptr : menuOrId;
    w->instance = instance;
    w->text = windowName && !IS_INTRESOURCE(windowName) ? std::u16string(windowName) : std::u16string();
    w->threadId = currentThreadId();
    w->rect = rect;
    recomputeClient(*w);
    ++cls->windows;
    ui().windows.emplace(w->handle, w);
    linkIntoParent(*parentWindow, *w);
    currentQueue();
    return w->handle;
}

// Needs the UiLock held by the caller. A handle already removed is ignored, so a second call does
// no harm.
void removeWindowLocked(HWND handle)
{
    Window* w = findWindow(handle);
    if (!w)
        return;
    if (Window* parent = findWindow(w->parent)) {
        auto& list = parent->children;
        list.erase(std::remove(list.begin(), list.end(), handle), list.end());
    }
    // All queues are swept, not just that of the window's thread, so that no focus, capture or
    // waiting message still names a handle that is gone.
    for (const auto& [id, queue] : ui().queues) {
        if (queue->active == handle)
            queue->active = nullptr;
        if (queue->focus == handle)
            queue->focus = nullptr;
        if (queue->capture == handle)
            queue->capture = nullptr;
        auto& posted = queue->posted;
        posted.erase(std::remove_if(posted.begin(), posted.end(), [handle](const MSG& m) { return m.hwnd == handle; }),
                     posted.end());
        auto& input = queue->input;
        input.erase(std::remove_if(input.begin(), input.end(), [handle](const MSG& m) { return m.hwnd == handle; }),
                    input.end());
    }
    if (ui().foreground == handle)
        ui().foreground = nullptr;
    // Must come before the erase below, which may free the window that `w` points to.
    --w->cls->windows;
    ui().windows.erase(handle);
}

// First pass of the destruction: every window in the tree hears WM_DESTROY while its record still
// exists. Nothing is removed here; sendNcDestroy does that.
void sendDestroy(HWND handle)
{
    sendToWindow(handle, WM_DESTROY, 0, 0);
    std::vector<HWND> children;
    {
        UiLock lock;
        // Copied after WM_DESTROY, whose handler may have destroyed some children itself, and used
        // without the lock.
        if (Window* w = findWindow(handle))
            children = w->children;
    }
    for (HWND child : children) {
        bool sameThread = false;
        {
            UiLock lock;
            Window* c = findWindow(child);
            sameThread = c && c->threadId == currentThreadId();
            // Makes a DestroyWindow call for this child, perhaps from a handler, return at once
            // and not start a second destruction.
            if (c)
                c->destroying = true;
        }
        // A child made by another thread is handled there, so its part of the tree is walked on
        // its own thread.
        if (sameThread)
            sendDestroy(child);
        else
            runOnWindowThread(child, [child] {
                sendDestroy(child);
                return 0;
            });
    }
}

// Second pass, from the leaves up: a window is removed after its children are gone. It walks a
// copy of the list because removeWindowLocked takes each child out of the parent's own list.
void sendNcDestroy(HWND handle)
{
    std::vector<HWND> children;
    {
        UiLock lock;
        if (Window* w = findWindow(handle))
            children = w->children;
    }
    for (HWND child : children) {
        runOnWindowThread(child, [child] {
            sendNcDestroy(child);
            return 0;
        });
    }
    sendToWindow(handle, WM_NCDESTROY, 0, 0);
    HMENU menu = nullptr;
    {
        UiLock lock;
        // The menu handle must be read before the record is removed. A child has none, since its
        // argument was an id.
        if (Window* w = findWindow(handle))
            menu = w->menu;
        removeWindowLocked(handle);
    }
    if (menu)
        DestroyMenu(menu);
}

// The data is read under the lock and sent after its release. The event goes into the low word and
// the id into the high one: WM_CREATE (1) from a child with id 5 gives 0x00050001. Just 16 bits of
// the id fit.
void notifyParent(HWND window, WORD event)
{
    HWND parent = nullptr;
    UINT_PTR id = 0;
    {
        UiLock lock;
        Window* w = findWindow(window);
        if (!w || !(w->style & WS_CHILD) || (w->exStyle & WS_EX_NOPARENTNOTIFY))
            return;
        parent = w->parent;
        id = w->id;
    }
    sendToWindow(parent, WM_PARENTNOTIFY, MAKEWPARAM(event, static_cast<int>(id)), reinterpret_cast<LPARAM>(window));
}

}  // namespace

HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menuOrId, HINSTANCE instance, LPVOID param)
{
    const SIZE screen = platform::ui::screenSize();
    // A default x also replaces y, whatever y was; a default width likewise replaces the height.
    if (x == CW_USEDEFAULT)
        x = y = 0;
    if (width == CW_USEDEFAULT) {
        width = screen.cx;
        height = screen.cy;
    }
    // A negative size becomes zero: x 10 with width -5 gives left and right both 10. The
    // CREATESTRUCTW below still carries -5.
    const RECT rect {x, y, x + std::max(0, width), y + std::max(0, height)};
    HWND hwnd = makeWindow(exStyle, className, windowName, style, rect, parent, menuOrId, instance);
    if (!hwnd)
        return nullptr;

    // Runs before the first message, so an object attached by the hook already receives
    // WM_NCCREATE.
    if (creationHook)
        creationHook(hwnd);
    CREATESTRUCTW cs {param,      instance,  menuOrId, parent, height, width, y, x, static_cast<LONG>(style),
                      windowName, className, exStyle};
    // WM_CREATE has not been sent yet, so the window is taken down without WM_DESTROY and removed
    // directly.
    if (!sendToWindow(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
        sendToWindow(hwnd, WM_NCDESTROY, 0, 0);
        UiLock lock;
        removeWindowLocked(hwnd);
        return nullptr;
    }
    RECT ncRect = rect;
    sendToWindow(hwnd, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&ncRect));
    // By now the window procedure may have made children, so the full DestroyWindow path is needed
    // to take them down as well.
    if (sendToWindow(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    RECT client {};
    GetClientRect(hwnd, &client);
    sendToWindow(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
    POINT origin {0, 0};
    {
        UiLock lock;
        // WM_MOVE reports the corner of the client area in the parent's coordinates: a window at
        // left 10 with a client offset of 2 reports 12.
        if (Window* w = findWindow(hwnd))
            origin = POINT {w->rect.left + w->client.left, w->rect.top + w->client.top};
    }
    sendToWindow(hwnd, WM_MOVE, 0, MAKELPARAM(origin.x, origin.y));
    notifyParent(hwnd, WM_CREATE);
    // Any handler called so far may have destroyed the window. The same check follows ShowWindow,
    // so the caller does not get a dead handle.
    if (!IsWindow(hwnd))
        return nullptr;
    if (style & WS_VISIBLE)
        ShowWindow(hwnd, (style & WS_CHILD) ? SW_SHOWNA : SW_SHOW);
    return IsWindow(hwnd) ? hwnd : nullptr;
}

BOOL DestroyWindow(HWND window)
{
    using namespace platform::ui;
    std::vector<HWND> owned;
    {
        UiLock lock;
        Window* w = findWindow(window);
        if (!w || window == ui().desktop) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        // The lock must be released before waiting: the window's thread takes it in its own
        // DestroyWindow call, and both threads would otherwise block.
        if (w->threadId != currentThreadId()) {
            lock.unlock();
            return static_cast<BOOL>(runOnWindowThread(
                    window, [window] { return DestroyWindow(window); }, FALSE));
        }
        // A nested call, for example from a WM_DESTROY handler, counts as success and leaves the
        // work to the outer one.
        if (w->destroying)
            return TRUE;
        w->destroying = true;
        // Collected first and destroyed later, because each destruction changes the desktop's
        // list. Windows owned by an owned window go in the nested calls.
        for (HWND top : desktopWindow().children) {
            Window* t = findWindow(top);
            if (t && t->owner == window)
                owned.push_back(top);
        }
    }
    for (HWND o : owned)
        DestroyWindow(o);
    notifyParent(window, WM_DESTROY);
    if (IsWindowVisible(window))
        SetWindowPos(window, nullptr, 0, 0, 0, 0,
                     SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    else
        leaveFocusAndActivation(window);
    // Capture is given up while the window and its children still exist, before WM_DESTROY is
    // sent.
    if (GetCapture() && IsChild(window, GetCapture()))
        ReleaseCapture();
    if (GetCapture() == window)
        ReleaseCapture();
    sendDestroy(window);
    sendNcDestroy(window);
    return TRUE;
}

platform::ui::WindowCreationHook platform::ui::setWindowCreationHook(WindowCreationHook hook)
{
    // Handing back the old hook lets a caller set its own for one creation and then restore the
    // previous one.
    return std::exchange(creationHook, hook);
}
