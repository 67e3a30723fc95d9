// Update regions and the paint cycle: invalidation, exposure, WM_PAINT, BeginPaint and EndPaint.
#include <algorithm>

#include "platform/ui/gdi/GdiApi.h"
#include "platform/ui/internal/GdiState.h"
#include "platform/ui/internal/ScreenState.h"
#include "platform/ui/internal/UiState.h"
#include "platform/ui/internal/WindowOps.h"
#include "platform/ui/window/PaintApi.h"

namespace platform::ui {

namespace {

// How far an invalidation goes down the tree. Default lets WS_CLIPCHILDREN decide at each level,
// All passes through such windows too, and None stops at the window itself.
enum class Children { Default, All, None };

// `area` is in client coordinates of `w` and is clipped to the client area before it joins the
// update region. For each visible child the overlap is split into a client part, moved into the
// child's own client coordinates, and a frame part that just sets a flag. With a child rect of
// (10,10,110,60) and a client of (2,20,98,48) inside it, the client lies at (12,30,108,58) in the
// parent. Invalidating (0,0,50,40) then gives the child (0,0,38,10) and marks its frame.
void invalidateTree(Window& w, const Region& area, bool erase, bool frame, Children children)
{
    const int cw = w.client.right - w.client.left;
    const int ch = w.client.bottom - w.client.top;
    Region inside = area;
    inside.intersect(RECT {0, 0, cw, ch});
    if (!inside.empty()) {
        w.update.unite(inside);
        if (erase)
            w.erase = true;
    }
    if (frame)
        w.frame = true;
    // The window may belong to another thread than the caller, so it is the window's thread that
    // is woken. A frame change alone is enough for that, even with no client area to repaint.
    if (!inside.empty() || frame)
        wakeThread(w.threadId);
    // An empty client part ends the walk even for All: a change of the frame alone does not reach
    // the children.
    const bool descend = children == Children::All || (children == Children::Default && !(w.style & WS_CLIPCHILDREN));
    if (!descend || inside.empty())
        return;
    for (HWND child : w.children) {
        Window* c = findWindow(child);
        // A hidden child is left out together with everything below it.
        if (!c || !(c->style & WS_VISIBLE))
            continue;
        Region part = inside;
        part.intersect(c->rect);
        if (part.empty())
            continue;
        Region clientPart = part;
        const RECT clientInParent = offsetRect(c->client, c->rect.left, c->rect.top);
        clientPart.intersect(clientInParent);
        Region framePart = part;
        framePart.subtract(clientInParent);
        clientPart.offset(-clientInParent.left, -clientInParent.top);
        // No region is kept for a frame. If any part of it was touched, the whole frame is
        // repainted.
        invalidateTree(*c, clientPart, erase, !framePart.empty(),
                       children == Children::All ? Children::All : Children::Default);
    }
}

// Takes `area`, in client coordinates of `w`, out of the update region. The erase flag falls once
// nothing is left, because a remaining part still needs its background. The frame flag is not
// touched here.
void validateTree(Window& w, const Region& area, bool allChildren)
{
    w.update.subtract(area);
    if (w.update.empty())
        w.erase = false;
    if (!allChildren)
        return;
    for (HWND child : w.children) {
        Window* c = findWindow(child);
        if (!c)
            continue;
        // The area is moved but not clipped to the child: subtracting what lies outside the
        // child's update region changes nothing. A child at left 10 with a client offset of 2 sees
        // the area moved by -12.
        Region part = area;
        part.offset(-(c->rect.left + c->client.left), -(c->rect.top + c->client.top));
        validateTree(*c, part, true);
    }
}

Region wholeClient(const Window& w)
{
    return Region(RECT {0, 0, w.client.right - w.client.left, w.client.bottom - w.client.top});
}

// Lists a window before its children, so parents paint first and children draw over them. A hidden
// window or one with redrawing off hides its whole subtree from the list. A window with just a
// frame to repaint counts too.
void collectNeedingPaint(HWND window, std::vector<HWND>& out)
{
    Window* w = findWindow(window);
    if (!w || !(w->style & WS_VISIBLE) || w->redrawOff)
        return;
    if (!w->update.empty() || w->frame)
        out.push_back(window);
    for (HWND child : w->children)
        collectNeedingPaint(child, out);
}

}  // namespace

void invalidateLocked(Window& w, const Region& clientArea, bool erase, bool frame, bool allChildren)
{
    invalidateTree(w, clientArea, erase, frame, allChildren ? Children::All : Children::Default);
}

void invalidateWholeLocked(Window& w)
{
    invalidateTree(w, wholeClient(w), true, true, Children::All);
}

// Takes no lock itself; RedrawWindow calls it with the UiLock held. Below a real parent the area
// is turned into that parent's client coordinates; for the desktop it is shared out among the
// visible top-level windows.
void exposeScreenLocked(const Region& screenArea, HWND parent)
{
    Window* p = findWindow(parent);
    if (p && parent != ui().desktop) {
        Region area = screenArea;
        const POINT origin = clientOrigin(*p);
        area.offset(-origin.x, -origin.y);
        invalidateTree(*p, area, true, false, Children::All);
        return;
    }
    // Shrinks by each visible top-level window that meets the area; what is left lies under none
    // of them and is painted as desktop.
    Region uncovered = screenArea;
    for (HWND top : desktopWindow().children) {
        Window* t = findWindow(top);
        if (!t || !(t->style & WS_VISIBLE))
            continue;
        const RECT r = screenRect(*t);
        // Starts from the full area and not from `uncovered`, so where two windows overlap both
        // are invalidated.
        Region part = screenArea;
        part.intersect(r);
        if (part.empty())
            continue;
        uncovered.subtract(r);
        Region clientPart = part;
        const RECT client = screenClientRect(*t);
        clientPart.intersect(client);
        Region framePart = part;
        framePart.subtract(client);
        clientPart.offset(-client.left, -client.top);
        invalidateTree(*t, clientPart, true, !framePart.empty(), Children::All);
    }
    paintDesktop(uncovered);
}

// Works in two steps: the windows are collected under the lock, and WM_PAINT is sent after it is
// released, so that no window procedure runs while this function holds it.
void updateNow(HWND window, bool children)
{
    std::vector<HWND> pending;
    {
        UiLock lock;
        Window* w = findWindow(window);
        if (!w)
            return;
        if (children) {
            collectNeedingPaint(window, pending);
        } else if ((w->style & WS_VISIBLE) && !w->redrawOff && (!w->update.empty() || w->frame)) {
            pending.push_back(window);
        }
    }
    for (HWND target : pending) {
        bool still = false;
        {
            UiLock lock;
            Window* w = findWindow(target);
            // Painting an earlier window may have destroyed or validated this one, so its state is
            // looked up afresh before sending.
            still = w && (!w->update.empty() || w->frame);
        }
        if (still)
            sendToWindow(target, WM_PAINT, 0, 0);
    }
}

}  // namespace platform::ui

using namespace platform::ui;

BOOL RedrawWindow(HWND window, LPCRECT rect, HRGN region, UINT flags)
{
    {
        UiLock lock;
        Window* w = window ? findWindow(window) : &desktopWindow();
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        // The null window stands for the whole screen and takes part through RDW_INVALIDATE alone.
        // Exposure always erases, whether or not RDW_ERASE is given.
        if (!window) {
            Region screen(screenRect(*w));
            if (flags & RDW_INVALIDATE)
                exposeScreenLocked(screen, ui().desktop);
        } else {
            Region area = wholeClient(*w);
            // A region wins over a rect. A handle that is not a region gives an empty area, not
            // the whole client area.
            if (region) {
                auto r = gdiObjectAs<RegionObject>(region, GdiObject::Kind::Rgn);
                area = r ? r->region : Region();
            } else if (rect) {
                area = Region(*rect);
            }
            const Children children = (flags & RDW_ALLCHILDREN)  ? Children::All
                                      : (flags & RDW_NOCHILDREN) ? Children::None
                                                                 : Children::Default;
            // Invalidation runs before validation, so with both flags the same area ends up
            // validated.
            if (flags & RDW_INVALIDATE)
                invalidateTree(*w, area, (flags & RDW_ERASE) != 0, (flags & RDW_FRAME) != 0, children);
            if (flags & RDW_VALIDATE) {
                validateTree(*w, area, children == Children::All);
                if (flags & RDW_NOFRAME)
                    w->frame = false;
            }
            if (flags & RDW_NOERASE)
                w->erase = false;
        }
    }
    // Stands outside the lock's scope because updateNow sends messages.
    if (flags & (RDW_UPDATENOW | RDW_ERASENOW)) {
        if (window)
            updateNow(window, !(flags & RDW_NOCHILDREN));
    }
    return TRUE;
}

BOOL InvalidateRect(HWND window, LPCRECT rect, BOOL erase)
{
    return RedrawWindow(window, rect, nullptr, RDW_INVALIDATE | (erase ? RDW_ERASE : 0));
}

BOOL InvalidateRgn(HWND window, HRGN region, BOOL erase)
{
    if (!region)
        return InvalidateRect(window, nullptr, erase);
    return RedrawWindow(window, nullptr, region, RDW_INVALIDATE | (erase ? RDW_ERASE : 0));
}

BOOL ValidateRect(HWND window, LPCRECT rect)
{
    // A null rect also drops a pending frame repaint, so nothing of the window itself is left to
    // paint. Its children keep their update regions.
    return RedrawWindow(window, rect, nullptr, RDW_VALIDATE | RDW_NOCHILDREN | (rect ? 0 : RDW_NOFRAME));
}

BOOL UpdateWindow(HWND window)
{
    if (!IsWindow(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    updateNow(window, true);
    return TRUE;
}

BOOL GetUpdateRect(HWND window, LPRECT rect, BOOL)
{
    UiLock lock;
    Window* w = findWindow(window);
    if (!w)
        return FALSE;
    if (rect)
        *rect = w->update.bounds();
    return !w->update.empty();
}

// The update state is copied and cleared in one locked step before any message goes out. Whatever
// the WM_NCPAINT or WM_ERASEBKGND handlers invalidate thus starts a new update region and is not
// lost.
HDC BeginPaint(HWND window, LPPAINTSTRUCT paint)
{
    if (!paint)
        return nullptr;
    Region area;
    bool erase = false;
    bool frame = false;
    bool nonClient = false;
    {
        UiLock lock;
        Window* w = findWindow(window);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        area = w->update;
        erase = w->erase;
        frame = w->frame;
        // True when the client area leaves some of the window uncovered. A window whose client
        // fills it has no frame to draw and gets no WM_NCPAINT.
        nonClient = w->client.left > 0 || w->client.top > 0 || w->client.right < windowWidth(*w) ||
                    w->client.bottom < windowHeight(*w);
        w->update.clear();
        w->erase = false;
        w->frame = false;
    }
    if (frame && nonClient)
        sendToWindow(window, WM_NCPAINT, 1, 0);
    // The copied region is passed in because the window's own one is already empty.
    HDC dc = makeWindowDC(window, DeviceContext::Kind::Paint, &area);
    *paint = PAINTSTRUCT {};
    paint->hdc = dc;
    paint->rcPaint = area.bounds();
    paint->fErase = FALSE;
    // The background is erased through the same device context, hence clipped to the same area,
    // and before the caller draws.
    if (erase)
        paint->fErase = sendToWindow(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) ? FALSE : TRUE;
    return dc;
}

// Gives back the device context and nothing more, since BeginPaint already emptied the update
// region. A WM_PAINT handler that calls neither BeginPaint nor ValidateRect leaves its window
// still in need of painting.
BOOL EndPaint(HWND, const PAINTSTRUCT* paint)
{
    if (!paint)
        return FALSE;
    releaseDeviceContext(paint->hdc);
    return TRUE;
}
