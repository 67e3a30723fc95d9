// Device contexts: their making and release, visible regions, saved states and attributes.
#include <algorithm>
#include <utility>

#include "platform/ui/internal/GdiState.h"
#include "platform/ui/internal/ScreenState.h"
#include "platform/ui/internal/ScreenSurface.h"
#include "platform/ui/internal/UiState.h"

namespace platform::ui {

namespace {

// Where a window may draw on the screen: its area, inside its ancestors' client areas, less the
// siblings above it (always for top-level windows) and, when it clips them, its children.
Region visibleRegion(const Window& w, bool clientOnly)
{
    if (!isVisible(w))
        return Region();
    Region r(clientOnly ? screenClientRect(w) : screenRect(w));
    const SIZE screen = screenSize();
    r.intersect(RECT {0, 0, screen.cx, screen.cy});
    const Window* cur = &w;
    // Climbs from the window to the desktop, because whatever covers or bounds an ancestor also
    // limits this window. An ancestor that can't be found ends the climb with the region gathered
    // so far.
    while (cur && cur->handle != ui().desktop) {
        Window* parent = findWindow(cur->parent);
        if (!parent)
            break;
        if (parent->handle != ui().desktop)
            r.intersect(screenClientRect(*parent));
        // The style tested is that of the window at the current level, so an ancestor with
        // WS_CLIPSIBLINGS loses the area of its own siblings too.
        const bool clipSiblings = parent->handle == ui().desktop || (cur->style & WS_CLIPSIBLINGS);
        if (clipSiblings) {
            for (HWND sibling : parent->children) {
                // Children are listed from the top of the stacking order down, so the ones after
                // the current window lie below it and take nothing away.
                if (sibling == cur->handle)
                    break;
                Window* s = findWindow(sibling);
                if (s && (s->style & WS_VISIBLE))
                    r.subtract(screenRect(*s));
            }
        }
        cur = parent;
    }
    // Only the window's own children count here, and only its own style decides.
    if (w.style & WS_CLIPCHILDREN) {
        for (HWND child : w.children) {
            Window* c = findWindow(child);
            if (c && (c->style & WS_VISIBLE))
                r.subtract(screenRect(*c));
        }
    }
    return r;
}

// Registers the context and returns its handle. Handles for contexts and objects come from the
// same counter, so a value never names one of each. The default pen, brush and font are set here,
// replacing anything the caller put in those fields.
HDC addContext(std::shared_ptr<DeviceContext> dc)
{
    std::lock_guard lock(gdi().mutex);
    HDC handle = reinterpret_cast<HDC>(gdi().nextHandle);
    gdi().nextHandle += 4;
    dc->state.pen = GetStockObject(BLACK_PEN);
    dc->state.brush = GetStockObject(WHITE_BRUSH);
    dc->state.font = GetStockObject(SYSTEM_FONT);
    gdi().contexts.emplace(handle, std::move(dc));
    return handle;
}

}  // namespace

// The tables are never destroyed, so code that runs in static destructors can still lock the mutex
// and look up handles.
GdiTables& gdi()
{
    static GdiTables* tables = new GdiTables;  // lives until the process ends
    return *tables;
}

// Returns null for an unknown handle. The shared pointer keeps the object alive after the lock is
// dropped, even if its handle is removed from the table meanwhile.
std::shared_ptr<GdiObject> gdiObject(HGDIOBJ handle)
{
    std::lock_guard lock(gdi().mutex);
    auto it = gdi().objects.find(handle);
    return it == gdi().objects.end() ? nullptr : it->second;
}

HGDIOBJ addGdiObject(std::shared_ptr<GdiObject> object)
{
    std::lock_guard lock(gdi().mutex);
    HGDIOBJ handle = reinterpret_cast<HGDIOBJ>(gdi().nextHandle);
    gdi().nextHandle += 4;
    gdi().objects.emplace(handle, std::move(object));
    return handle;
}

// Callers such as SaveDC and DeleteDC already hold this mutex when they get here, so it has to be
// a recursive one.
std::shared_ptr<DeviceContext> deviceContext(HDC dc)
{
    std::lock_guard lock(gdi().mutex);
    auto it = gdi().contexts.find(dc);
    return it == gdi().contexts.end() ? nullptr : it->second;
}

// A null window means the desktop. The visible region and origin are computed once, here, in
// screen coordinates; moving or covering the window later doesn't change this DC's copy.
HDC makeWindowDC(HWND window, DeviceContext::Kind kind, const Region* paintArea)
{
    auto dc = std::make_shared<DeviceContext>();
    dc->kind = kind;
    dc->window = window;
    {
        // The UI lock covers only this block, so it is released before addContext takes the GDI
        // mutex.
        UiLock lock;
        Window* w = window ? findWindow(window) : &desktopWindow();
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        // Every kind except Window starts at the client area's corner; a Window DC starts at the
        // corner of the whole window.
        const bool client = kind != DeviceContext::Kind::Window;
        if (w->handle == ui().desktop) {
            const SIZE screen = screenSize();
            dc->visible = Region(RECT {0, 0, screen.cx, screen.cy});
            dc->origin = POINT {0, 0};
        } else {
            dc->visible = visibleRegion(*w, client);
            const RECT r = client ? screenClientRect(*w) : screenRect(*w);
            dc->origin = POINT {r.left, r.top};
        }
        if (paintArea) {
            Region area = *paintArea;
            // The paint area is given relative to the DC's origin, the visible region in screen
            // coordinates, so it is moved before the two are intersected.
            area.offset(dc->origin.x, dc->origin.y);
            dc->visible.intersect(area);
        }
    }
    return addContext(std::move(dc));
}

bool releaseDeviceContext(HDC handle)
{
    std::lock_guard lock(gdi().mutex);
    auto it = gdi().contexts.find(handle);
    if (it == gdi().contexts.end())
        return false;
    // This reference keeps the context alive past the erase below, since the handles in its state
    // are still read afterwards.
    std::shared_ptr<DeviceContext> context = it->second;
    if (context->bitmap) {
        if (auto bitmap = gdiObjectAs<BitmapObject>(context->bitmap, GdiObject::Kind::Bitmap))
            bitmap->selectedInto = nullptr;
    }
    gdi().contexts.erase(it);
    for (HGDIOBJ held : {context->state.pen, context->state.brush, context->state.font, context->bitmap})
        collectIfUnused(held);
    return true;
}

// Null means a memory DC whose bitmap can't be found. DCs of other kinds share one screen surface,
// so only their visible region and origin keep windows apart.
cairo_surface_t* targetSurface(const DeviceContext& dc)
{
    if (dc.kind == DeviceContext::Kind::Memory) {
        auto bitmap = gdiObjectAs<BitmapObject>(dc.bitmap, GdiObject::Kind::Bitmap);
        return bitmap ? bitmap->surface : nullptr;
    }
    return screenSurface();
}

}  // namespace platform::ui

using namespace platform::ui;

HDC GetDC(HWND window)
{
    return makeWindowDC(window, DeviceContext::Kind::Client, nullptr);
}

HDC GetWindowDC(HWND window)
{
    return makeWindowDC(window, DeviceContext::Kind::Window, nullptr);
}

// The window argument is ignored. Memory DCs are refused with 0 and must go through DeleteDC.
int ReleaseDC(HWND, HDC dc)
{
    auto context = deviceContext(dc);
    if (!context || context->kind == DeviceContext::Kind::Memory)
        return 0;
    return releaseDeviceContext(dc) ? 1 : 0;
}

HDC CreateCompatibleDC(HDC)
{
    auto dc = std::make_shared<DeviceContext>();
    dc->kind = DeviceContext::Kind::Memory;
    // The table gets its own reference, so dc can still be used below to reach the bitmap that was
    // selected through the handle.
    HDC handle = addContext(dc);
    // A new memory DC holds a 1 x 1 bitmap until another is selected.
    SelectObject(handle, CreateCompatibleBitmap(nullptr, 1, 1));
    std::lock_guard lock(gdi().mutex);
    if (auto bitmap = gdiObjectAs<BitmapObject>(dc->bitmap, GdiObject::Kind::Bitmap))
        bitmap->stock = true;  // deleted with the DC
    return handle;
}

BOOL DeleteDC(HDC dc)
{
    std::lock_guard lock(gdi().mutex);
    auto context = deviceContext(dc);
    if (!context) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Read before the release, because the context can't be looked up by its handle afterwards.
    HGDIOBJ bitmap = context->bitmap;
    releaseDeviceContext(dc);
    // Only a bitmap carrying the stock flag is erased here; one that the caller created and left
    // selected isn't removed by this step.
    if (auto b = gdiObjectAs<BitmapObject>(bitmap, GdiObject::Kind::Bitmap); b && b->stock)
        gdi().objects.erase(bitmap);
    return TRUE;
}

// Returns the new depth, counted from 1, which RestoreDC accepts as an absolute level. 0 means
// failure.
int SaveDC(HDC dc)
{
    std::lock_guard lock(gdi().mutex);
    auto context = deviceContext(dc);
    if (!context)
        return 0;
    context->saved.push_back(context->state);
    return static_cast<int>(context->saved.size());
}

BOOL RestoreDC(HDC dc, int saved)
{
    std::lock_guard lock(gdi().mutex);
    auto context = deviceContext(dc);
    if (!context)
        return FALSE;
    const int count = static_cast<int>(context->saved.size());
    // Negative levels count back from the newest. With three saved states, -1 gives 3 and -2 gives
    // 2; level 2 restores saved[1] and leaves one entry. Level 0 is refused.
    const int level = saved < 0 ? count + saved + 1 : saved;
    if (level < 1 || level > count)
        return FALSE;
    // The selected bitmap and the visible region sit outside state, so they stay as they are.
    context->state = context->saved[static_cast<size_t>(level - 1)];
    context->saved.resize(static_cast<size_t>(level - 1));
    return TRUE;
}

// The DC is ignored, so memory DCs report the screen's figures too. Indexes not listed give 0.
int GetDeviceCaps(HDC, int index)
{
    const SIZE screen = screenSize();
    switch (index) {
    case HORZRES:
        return screen.cx;
    case VERTRES:
        return screen.cy;
    case BITSPIXEL:
        return 32;
    case LOGPIXELSX:
    case LOGPIXELSY:
        return screenDpi();
    default:
        return 0;
    }
}

// A DC from GetDC(nullptr) stores the null it was given, so the result is null rather than the
// desktop's handle.
HWND WindowFromDC(HDC dc)
{
    auto context = deviceContext(dc);
    return context ? context->window : nullptr;
}

COLORREF SetTextColor(HDC dc, COLORREF color)
{
    std::lock_guard lock(gdi().mutex);
    auto context = deviceContext(dc);
    if (!context)
        return CLR_INVALID;
    return std::exchange(context->state.textColor, color);
}

COLORREF GetTextColor(HDC dc)
{
    auto context = deviceContext(dc);
    return context ? context->state.textColor : CLR_INVALID;
}

COLORREF SetBkColor(HDC dc, COLORREF color)
{
    std::lock_guard lock(gdi().mutex);
    auto context = deviceContext(dc);
    if (!context)
        return CLR_INVALID;
    return std::exchange(context->state.bkColor, color);
}

COLORREF GetBkColor(HDC dc)
{
    auto context = deviceContext(dc);
    return context ? context->state.bkColor : CLR_INVALID;
}

// Other modes are refused and leave the state alone. The failure value 0 differs from both valid
// modes.
int SetBkMode(HDC dc, int mode)
{
    std::lock_guard lock(gdi().mutex);
    auto context = deviceContext(dc);
    if (!context || (mode != OPAQUE && mode != TRANSPARENT))
        return 0;
    return std::exchange(context->state.bkMode, mode);
}

int GetBkMode(HDC dc)
{
    auto context = deviceContext(dc);
    return context ? context->state.bkMode : 0;
}

// Failure is all ones because 0 is itself a valid alignment (left and top).
UINT SetTextAlign(HDC dc, UINT align)
{
    std::lock_guard lock(gdi().mutex);
    auto context = deviceContext(dc);
    if (!context)
        return 0xFFFFFFFFu;
    return std::exchange(context->state.textAlign, align);
}

// The mode is stored unchecked; Canvas::applyRop2 treats whatever it doesn't know as a plain
// overwrite.
int SetROP2(HDC dc, int mode)
{
    std::lock_guard lock(gdi().mutex);
    auto context = deviceContext(dc);
    if (!context)
        return 0;
    return std::exchange(context->state.rop2, mode);
}

BOOL SetViewportOrgEx(HDC dc, int x, int y, LPPOINT previous)
{
    std::lock_guard lock(gdi().mutex);
    auto context = deviceContext(dc);
    if (!context)
        return FALSE;
    if (previous)
        *previous = context->state.viewportOrg;
    // This takes effect with the next Canvas, since a Canvas computes its offset once, when
    // constructed.
    context->state.viewportOrg = POINT {x, y};
    return TRUE;
}

BOOL GetViewportOrgEx(HDC dc, LPPOINT origin)
{
    auto context = deviceContext(dc);
    if (!context || !origin)
        return FALSE;
    *origin = context->state.viewportOrg;
    return TRUE;
}

// Moves the origin relative to where it is: (5, 5) offset by (-2, 3) gives (3, 8), and previous
// receives (5, 5).
BOOL OffsetViewportOrgEx(HDC dc, int dx, int dy, LPPOINT previous)
{
    std::lock_guard lock(gdi().mutex);
    auto context = deviceContext(dc);
    if (!context)
        return FALSE;
    if (previous)
        *previous = context->state.viewportOrg;
    context->state.viewportOrg.x += dx;
    context->state.viewportOrg.y += dy;
    return TRUE;
}
