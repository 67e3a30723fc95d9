// Placement of windows: position, size, z-order, visibility, enabling, and the conversions
// between client, window and screen coordinates.
#include <algorithm>

#include "platform/ui/internal/ScreenState.h"
#include "platform/ui/internal/UiState.h"
#include "platform/ui/internal/WindowOps.h"
#include "platform/ui/window/InputApi.h"

namespace platform::ui {

// Keeps the windows' rectangles, z-order, visible and disabled state, and converts points between
// them. SetWindowPos is the centre: MoveWindow, BringWindowToTop and ShowWindow choose flags and
// leave the change to it, and it calls recomputeClient when size or frame changes. The state lives
// in Window records reached through findWindow under UiLock. Messages are sent with the lock
// released, because a handler may call back in or destroy the window, so records are looked up
// again afterwards. A parent's children list runs from front to back, an order that reorder
// maintains and hit testing relies on.
void recomputeClient(Window& w)
{
    const int width = windowWidth(w);
    const int height = windowHeight(w);
    // Works relative to the window's own top-left corner, so moving a window leaves its client
    // rectangle valid.
    RECT c {0, 0, width, height};
    int frame = 0;
    // The frames do not add up: the dialog frame wins over the thin border.
    if ((w.exStyle & WS_EX_DLGMODALFRAME) || (w.style & WS_DLGFRAME))
        frame = systemMetric(SM_CXDLGFRAME);
    else if (w.style & WS_BORDER)
        frame = systemMetric(SM_CXBORDER);
    c.left += frame;
    c.top += frame;
    c.right -= frame;
    c.bottom -= frame;
    // WS_CAPTION is made of two bits, WS_BORDER and WS_DLGFRAME. A plain nonzero test would give a
    // caption to a window that has just a border.
    if ((w.style & WS_CAPTION) == WS_CAPTION)
        c.top += systemMetric(SM_CYCAPTION);
    // The menu bar lies under the caption, outside the client edge.
    w.menuBar = RECT {};
    if (w.menu && !(w.style & WS_CHILD)) {
        // The bar stops at the bottom of the remaining area. With top 20, bottom 30 and a menu
        // height of 20 it ends at 30, which leaves no client height.
        w.menuBar = RECT {c.left, c.top, c.right, std::min<LONG>(c.bottom, c.top + systemMetric(SM_CYMENU))};
        c.top = w.menuBar.bottom;
    }
    // Unlike the frames, these two edges add up when both styles are set.
    int edge = 0;
    if (w.exStyle & WS_EX_CLIENTEDGE)
        edge += systemMetric(SM_CXEDGE);
    if (w.exStyle & WS_EX_STATICEDGE)
        edge += systemMetric(SM_CXBORDER);
    c.left += edge;
    c.top += edge;
    c.right -= edge;
    c.bottom -= edge;
    if (w.style & WS_VSCROLL)
        c.right -= systemMetric(2);  // SM_CXVSCROLL
    if (w.style & WS_HSCROLL)
        c.bottom -= systemMetric(3);  // SM_CYHSCROLL
    // In a tiny window the deductions can exceed its size. Left 5 and right -5 become 5 and 5, an
    // empty client area rather than an inverted one.
    c.right = std::max(c.left, c.right);
    c.bottom = std::max(c.top, c.bottom);
    w.client = c;
}

}  // namespace platform::ui

namespace {

using namespace platform::ui;

// Goes by the parent link, not by WS_CHILD or the owner.
bool isTopLevel(const Window& w)
{
    return w.parent == ui().desktop;
}

// Moves the window in its parent's z-order; true when the order changed.
bool reorder(Window& w, HWND insertAfter)
{
    Window* parent = findWindow(w.parent);
    if (!parent)
        return false;
    auto& list = parent->children;
    const std::vector<HWND> before = list;
    // The window is taken out before the new place is searched, so positions refer to the other
    // windows. Moving C behind A in [A, B, C] goes through [A, B] to [A, C, B].
    list.erase(std::remove(list.begin(), list.end(), w.handle), list.end());
    // The style changes before the place is chosen, because the search below reads it.
    if (insertAfter == HWND_TOPMOST)
        w.exStyle |= WS_EX_TOPMOST;
    else if (insertAfter == HWND_NOTOPMOST)
        w.exStyle &= ~WS_EX_TOPMOST;
    auto at = list.end();
    if (insertAfter == HWND_BOTTOM) {
        at = list.end();
    } else if (insertAfter == HWND_TOP || insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST) {
        at = list.begin();
        // An ordinary top-level window goes behind the topmost ones: in [T1, T2, A] with T1 and T2
        // topmost, it lands at index 2.
        if (isTopLevel(w) && !(w.exStyle & WS_EX_TOPMOST)) {
            while (at != list.end() && findWindow(*at) && (findWindow(*at)->exStyle & WS_EX_TOPMOST))
                ++at;
        }
    } else {
        at = std::find(list.begin(), list.end(), insertAfter);
        // insert puts the window before the iterator, so one step further places it just behind
        // insertAfter. An insertAfter that is not a sibling sends it to the front.
        at = at == list.end() ? list.begin() : at + 1;
    }
    list.insert(at, w.handle);
    return list != before;
}

// The FALSE result also serves as the 0 that functions returning a number give on failure.
BOOL invalidHandle()
{
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
}

// Moves a point by the window's client origin on the screen, forwards (1) or back (-1).
BOOL shiftByClientOrigin(HWND window, LPPOINT point, int direction)
{
    UiLock lock;
    Window* w = findWindow(window);
    if (!w || !point)
        return invalidHandle();
    const POINT origin = clientOrigin(*w);
    // With the client origin at (100, 50), the point (5, 5) becomes (105, 55) forwards, and going
    // back restores (5, 5).
    point->x += direction * origin.x;
    point->y += direction * origin.y;
    return TRUE;
}

}  // namespace

// Works in two locked phases with WM_WINDOWPOSCHANGING between them: the first gathers the current
// values, the second applies the result. Fails for an unknown window and for the desktop.
BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags)
{
    WINDOWPOS pos {window, insertAfter, x, y, width, height, flags};
    {
        UiLock lock;
        Window* w = findWindow(window);
        if (!w || window == ui().desktop)
            return invalidHandle();
        if (w->threadId != currentThreadId()) {
            // The window's thread takes the same lock when it runs this call, so waiting for its
            // result with the lock held would block both.
            lock.unlock();
            return static_cast<BOOL>(runOnWindowThread(
                    window, [=] { return SetWindowPos(window, insertAfter, x, y, width, height, flags); }));
        }
        // Real values replace the ignored arguments, so the handler sees the true position and the
        // second phase can apply pos without testing this flag again.
        if (flags & SWP_NOMOVE) {
            pos.x = w->rect.left;
            pos.y = w->rect.top;
        }
        if (flags & SWP_NOSIZE) {
            pos.cx = windowWidth(*w);
            pos.cy = windowHeight(*w);
        }
    }
    // The handler gets the address of pos, and what it writes to x, y, cx and cy is what the
    // second phase applies.
    if (!(flags & SWP_NOSENDCHANGING))
        sendToWindow(window, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
    bool activate = false;
    {
        UiLock lock;
        // The handler may have destroyed the window, so the earlier pointer must not be reused.
        Window* w = findWindow(window);
        if (!w)
            return invalidHandle();
        const bool wasVisible = isVisible(*w);
        // Taken before the rectangle and style change; afterwards the area the window used to
        // cover could no longer be found.
        const RECT oldScreen = wasVisible ? screenRect(*w) : RECT {};
        // A negative size counts as zero: x 10 with cx -5 gives right 10.
        const RECT newRect {pos.x, pos.y, pos.x + std::max(0, pos.cx), pos.y + std::max(0, pos.cy)};
        const bool moved = newRect.left != w->rect.left || newRect.top != w->rect.top;
        const bool sized =
                windowWidth(*w) != newRect.right - newRect.left || windowHeight(*w) != newRect.bottom - newRect.top;
        w->rect = newRect;
        if (sized || (flags & SWP_FRAMECHANGED))
            recomputeClient(*w);
        if (flags & SWP_SHOWWINDOW)
            w->style |= WS_VISIBLE;
        if (flags & SWP_HIDEWINDOW)
            w->style &= ~WS_VISIBLE;
        const bool restacked = !(flags & SWP_NOZORDER) && reorder(*w, insertAfter);
        const bool nowVisible = isVisible(*w);
        if (nowVisible && !(flags & SWP_NOREDRAW) &&
            (moved || sized || !wasVisible || restacked || (flags & SWP_FRAMECHANGED)))
            invalidateWholeLocked(*w);
        if (wasVisible && !(flags & SWP_NOREDRAW)) {
            // What the window covered before and no longer covers must be repainted by whatever
            // lies beneath. Moving a 100 wide window 30 to the right exposes a 30 wide strip on
            // its left; hiding it exposes the whole old rectangle.
            Region exposed(oldScreen);
            if (nowVisible)
                exposed.subtract(screenRect(*w));
            if (!exposed.empty())
                exposeScreenLocked(exposed, w->parent);
        }
        // Decided here while the record is at hand, but carried out after the lock is released and
        // WM_WINDOWPOSCHANGED has been sent.
        activate = (flags & SWP_SHOWWINDOW) && !(flags & SWP_NOACTIVATE) && isTopLevel(*w) &&
                   !(w->exStyle & WS_EX_NOACTIVATE);
    }
    if (flags & SWP_HIDEWINDOW)
        leaveFocusAndActivation(window);
    sendToWindow(window, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
    if (activate)
        activateWindow(window, WA_ACTIVE);
    return TRUE;
}

// Lets recomputeClient lay out a throwaway 1000 by 1000 window and grows rect by the margins it
// finds. If the probe's client is {3, 23, 997, 997}, then {0, 0, 200, 100} becomes {-3, -23, 203,
// 103}.
BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL, DWORD exStyle)
{
    if (!rect) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Window probe;
    probe.style = style;
    probe.exStyle = exStyle;
    probe.rect = RECT {0, 0, 1000, 1000};
    recomputeClient(probe);
    rect->left -= probe.client.left;
    rect->top -= probe.client.top;
    rect->right += 1000 - probe.client.right;
    rect->bottom += 1000 - probe.client.bottom;
    return TRUE;
}

// SWP_NOZORDER is what makes the null insertAfter harmless; position and size change, stacking and
// activation stay.
BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint)
{
    return SetWindowPos(window, nullptr, x, y, width, height,
                        SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

// Without SWP_SHOWWINDOW this neither shows a hidden window nor activates it.
BOOL BringWindowToTop(HWND window)
{
    return SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

// The result tells whether the window was visible before, not whether the call succeeded.
BOOL ShowWindow(HWND window, int command)
{
    bool wasVisible = false;
    bool topLevel = false;
    bool noActivate = false;
    {
        UiLock lock;
        Window* w = findWindow(window);
        if (!w || window == ui().desktop)
            return invalidHandle();
        if (w->threadId != currentThreadId()) {
            lock.unlock();
            return static_cast<BOOL>(runOnWindowThread(window, [=] { return ShowWindow(window, command); }));
        }
        // Looks at the window's own style bit, so a window marked visible counts as shown whatever
        // its parents' state.
        wasVisible = (w->style & WS_VISIBLE) != 0;
        topLevel = isTopLevel(*w);
        noActivate = (w->exStyle & WS_EX_NOACTIVATE) != 0;
    }
    // Minimizing is carried out as hiding.
    const bool hide = command == SW_HIDE || command == SW_MINIMIZE || command == SW_SHOWMINIMIZED ||
                      command == SW_SHOWMINNOACTIVE;
    if (hide) {
        if (!wasVisible)
            return FALSE;
        sendToWindow(window, WM_SHOWWINDOW, FALSE, 0);
        SetWindowPos(window, nullptr, 0, 0, 0, 0,
                     SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        return TRUE;
    }
    const bool activate = topLevel && !noActivate && command != SW_SHOWNA && command != SW_SHOWNOACTIVATE;
    // A visible window that may be activated goes on, so showing it again raises and activates it.
    if (wasVisible && !activate)
        return TRUE;
    if (!wasVisible)
        sendToWindow(window, WM_SHOWWINDOW, TRUE, 0);
    UINT flags = SWP_SHOWWINDOW | SWP_NOSIZE | SWP_NOMOVE;
    // A window shown without activation also keeps its place in the z-order.
    if (!activate)
        flags |= SWP_NOACTIVATE | SWP_NOZORDER;
    SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, flags);
    return wasVisible ? TRUE : FALSE;
}

// Returns whether the window was disabled before the call. Enabling takes effect at once;
// disabling first lets the window end what it is doing.
BOOL EnableWindow(HWND window, BOOL enable)
{
    bool wasDisabled = false;
    {
        UiLock lock;
        Window* w = findWindow(window);
        if (!w)
            return invalidHandle();
        if (w->threadId != currentThreadId()) {
            lock.unlock();
            return static_cast<BOOL>(runOnWindowThread(window, [=] { return EnableWindow(window, enable); }));
        }
        wasDisabled = (w->style & WS_DISABLED) != 0;
        if (enable)
            w->style &= ~WS_DISABLED;
    }
    // Nothing changes when the old state equals the wanted one: already disabled (true) and enable
    // 0 (!enable is true) returns at once, without messages.
    if (wasDisabled == !enable)
        return wasDisabled;
    if (!enable) {
        // Sent while the window is still enabled, so that it can end a drag or other mode before
        // WS_DISABLED is set.
        sendToWindow(window, WM_CANCELMODE, 0, 0);
        {
            UiLock lock;
            if (Window* w = findWindow(window))
                w->style |= WS_DISABLED;
        }
        // A focused descendant loses the focus too. IsChild is false for the window itself, hence
        // the separate test below.
        HWND focus = GetFocus();
        if (focus && IsChild(window, focus))
            SetFocus(nullptr);
        if (focus == window)
            SetFocus(nullptr);
        if (GetCapture() == window)
            ReleaseCapture();
    }
    sendToWindow(window, WM_ENABLE, enable ? TRUE : FALSE, 0);
    return wasDisabled;
}

BOOL IsWindowVisible(HWND window)
{
    UiLock lock;
    Window* w = findWindow(window);
    return w && isVisible(*w);
}

// Reads the window's own style alone: a child of a disabled parent still reports enabled.
BOOL IsWindowEnabled(HWND window)
{
    UiLock lock;
    Window* w = findWindow(window);
    return w && !(w->style & WS_DISABLED);
}

BOOL GetWindowRect(HWND window, LPRECT rect)
{
    UiLock lock;
    Window* w = findWindow(window);
    if (!w || !rect)
        return invalidHandle();
    *rect = screenRect(*w);
    return TRUE;
}

// The result starts at (0, 0): a stored client of {3, 23, 203, 123} is returned as {0, 0, 200,
// 100}.
BOOL GetClientRect(HWND window, LPRECT rect)
{
    UiLock lock;
    Window* w = findWindow(window);
    if (!w || !rect)
        return invalidHandle();
    *rect = RECT {0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
    return TRUE;
}

BOOL ClientToScreen(HWND window, LPPOINT point)
{
    return shiftByClientOrigin(window, point, 1);
}

BOOL ScreenToClient(HWND window, LPPOINT point)
{
    return shiftByClientOrigin(window, point, -1);
}

// A null window stands for the screen, whose origin is (0, 0).
int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count)
{
    UiLock lock;
    POINT a {0, 0};
    POINT b {0, 0};
    if (from) {
        Window* w = findWindow(from);
        if (!w)
            return invalidHandle();
        a = clientOrigin(*w);
    }
    if (to) {
        Window* w = findWindow(to);
        if (!w)
            return invalidHandle();
        b = clientOrigin(*w);
    }
    // From an origin of (100, 50) to one of (30, 20) the shift is (70, 30), so the point (5, 5)
    // becomes (75, 35).
    const int dx = a.x - b.x;
    const int dy = a.y - b.y;
    for (UINT i = 0; points && i < count; ++i) {
        points[i].x += dx;
        points[i].y += dy;
    }
    // A shift of zero returns 0 just as a failure does; the cleared error lets callers tell them
    // apart.
    SetLastError(ERROR_SUCCESS);
    // Each half keeps 16 bits, so a shift of -10 is stored as 0xFFF6 and has to be read back as
    // signed.
    return MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy));
}

namespace {

// Takes the frontmost child that holds the point and descends into it, so the answer is the
// deepest window there. Siblings behind that child are not tried.
HWND childAt(const Window& parent, POINT screenPoint, bool skipDisabled)
{
    for (HWND child : parent.children) {
        Window* c = findWindow(child);
        if (!c || !(c->style & WS_VISIBLE))
            continue;
        const RECT r = screenRect(*c);
        // Right and bottom are exclusive, so a point on a shared edge belongs to one of two
        // adjacent windows.
        if (screenPoint.x < r.left || screenPoint.x >= r.right || screenPoint.y < r.top || screenPoint.y >= r.bottom)
            continue;
        // A disabled child is passed over and the point falls to what lies behind it or to the
        // parent. A disabled top-level window still counts, so it keeps the windows behind it from
        // being hit.
        if (skipDisabled && (c->style & WS_DISABLED) && !isTopLevel(*c))
            continue;
        if (c->exStyle & WS_EX_TRANSPARENT)
            continue;
        HWND deeper = childAt(*c, screenPoint, skipDisabled);
        return deeper ? deeper : child;
    }
    return nullptr;
}

}  // namespace

// Gives null, not the desktop, where no window is found.
HWND WindowFromPoint(POINT screenPoint)
{
    UiLock lock;
    return childAt(desktopWindow(), screenPoint, true);
}

// Looks at direct children alone and, unlike WindowFromPoint, also finds hidden, disabled and
// transparent ones. A point over no child gives the parent if it lies in the client area, else
// null.
HWND ChildWindowFromPoint(HWND parent, POINT clientPoint)
{
    UiLock lock;
    Window* p = findWindow(parent);
    if (!p)
        return nullptr;
    const POINT origin = clientOrigin(*p);
    const POINT screenPoint {clientPoint.x + origin.x, clientPoint.y + origin.y};
    for (HWND child : p->children) {
        Window* c = findWindow(child);
        if (!c)
            continue;
        const RECT r = screenRect(*c);
        if (screenPoint.x >= r.left && screenPoint.x < r.right && screenPoint.y >= r.top && screenPoint.y < r.bottom)
            return child;
    }
    const RECT client = screenClientRect(*p);
    if (screenPoint.x >= client.left && screenPoint.x < client.right && screenPoint.y >= client.top &&
        screenPoint.y < client.bottom)
        return parent;
    return nullptr;
}
