// Pens, brushes, fonts and the stock objects; selection into device contexts and deletion.
#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/ui/internal/FontFace.h"
#include "platform/ui/internal/GdiState.h"
#include "platform/ui/internal/ScreenState.h"

namespace platform::ui {

namespace {

// Creates GDI objects, hands them out as handles, and tracks when a deleted one may go. The
// creation functions fill an object and register it through addGdiObject; the other calls turn a
// handle back into its object with gdiObject. SelectObject stores handles in a device context, and
// DeleteObject only marks an object, so collectIfUnused can erase it once no context uses it. Both
// hold gdi().mutex while they do this. Stock objects are built on first request, shared by their
// callers and exempt from deletion.
HGDIOBJ makeStock(int index)
{
    std::shared_ptr<GdiObject> object;
    auto brush = [](UINT style, COLORREF color) {
        auto b = std::make_shared<BrushObject>();
        b->style = style;
        b->color = color;
        return b;
    };
    auto pen = [](int style, COLORREF color) {
        auto p = std::make_shared<PenObject>();
        p->style = style;
        p->color = color;
        return p;
    };
    switch (index) {
    case WHITE_BRUSH:
        object = brush(BS_SOLID, RGB(255, 255, 255));
        break;
    case LTGRAY_BRUSH:
        object = brush(BS_SOLID, RGB(192, 192, 192));
        break;
    case GRAY_BRUSH:
        object = brush(BS_SOLID, RGB(128, 128, 128));
        break;
    case DKGRAY_BRUSH:
        object = brush(BS_SOLID, RGB(64, 64, 64));
        break;
    case BLACK_BRUSH:
        object = brush(BS_SOLID, RGB(0, 0, 0));
        break;
    case NULL_BRUSH:
        object = brush(BS_NULL, 0);
        break;
    case WHITE_PEN:
        object = pen(PS_SOLID, RGB(255, 255, 255));
        break;
    case BLACK_PEN:
        object = pen(PS_SOLID, 0);
        break;
    case NULL_PEN:
        object = pen(PS_NULL, 0);
        break;
    case SYSTEM_FONT:
    case DEFAULT_GUI_FONT: {
        auto f = std::make_shared<FontObject>();
        f->logFont.lfHeight = 0;  // the screen's default size, wherever the font is used
        f->logFont.lfWeight = FW_NORMAL;
        // Seven units are the six letters plus the terminating zero.
        std::memcpy(f->logFont.lfFaceName, u"Tahoma", 7 * sizeof(WCHAR));
        object = f;
        break;
    }
    default:
        return nullptr;
    }
    // Set before the object gets a handle, so DeleteObject cannot meet it unmarked and put it up
    // for deletion.
    object->stock = true;
    return addGdiObject(object);
}

}  // namespace

// Call with gdi().mutex held, since it walks the contexts and may erase from the object table. It
// does nothing unless DeleteObject has marked the object, so SelectObject can call it for whatever
// it has just replaced.
void collectIfUnused(HGDIOBJ object)
{
    auto target = gdiObject(object);
    if (!target || !target->pendingDelete)
        return;
    for (const auto& [handle, context] : gdi().contexts) {
        const DcState& s = context->state;
        if (s.pen == object || s.brush == object || s.font == object || context->bitmap == object)
            return;
        // States kept in context->saved count as uses too: a pen that is current nowhere but sits
        // in a saved state must survive. The bitmap is checked on the context alone, because it is
        // not part of DcState.
        for (const DcState& saved : context->saved) {
            if (saved.pen == object || saved.brush == object || saved.font == object)
                return;
        }
    }
    gdi().objects.erase(object);
}

}  // namespace platform::ui

using namespace platform::ui;

// Repeated calls with one index give the same handle. An index in range that makeStock does not
// handle leaves its slot null, so the result is null and the next call tries again.
HGDIOBJ GetStockObject(int object)
{
    static std::mutex mutex;
    static HGDIOBJ stock[DEFAULT_GUI_FONT + 1] {};
    if (object < 0 || object > DEFAULT_GUI_FONT)
        return nullptr;
    std::lock_guard lock(mutex);
    if (!stock[object])
        stock[object] = makeStock(object);
    return stock[object];
}

HPEN CreatePen(int style, int width, COLORREF color)
{
    auto pen = std::make_shared<PenObject>();
    pen->style = style;
    // A width of 0 or less becomes 1, and GetObjectW then reports 1.
    pen->width = std::max(1, width);
    pen->color = color;
    return reinterpret_cast<HPEN>(addGdiObject(pen));
}

HBRUSH CreateSolidBrush(COLORREF color)
{
    auto brush = std::make_shared<BrushObject>();
    brush->color = color;
    return reinterpret_cast<HBRUSH>(addGdiObject(brush));
}

// The brush gets its own copy of the pixels, so later drawing on the source bitmap, or deleting
// it, does not change the pattern. The copy has no handle; the brush's pattern member keeps it
// alive.
HBRUSH CreatePatternBrush(HBITMAP bitmap)
{
    std::lock_guard lock(gdi().mutex);
    auto source = gdiObjectAs<BitmapObject>(bitmap, GdiObject::Kind::Bitmap);
    if (!source) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // Must come before the copy below, which reads source->surface and not the DIB bytes.
    source->syncFromDib();
    auto copy = std::make_shared<BitmapObject>();
    copy->width = source->width;
    copy->height = source->height;
    copy->bitsPerPixel = source->bitsPerPixel;
    copy->surface =
            cairo_image_surface_create(cairo_image_surface_get_format(source->surface), source->width, source->height);
    cairo_t* cr = cairo_create(copy->surface);
    // SOURCE replaces the destination pixels, alpha included, instead of blending over them.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, source->surface, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    auto brush = std::make_shared<BrushObject>();
    brush->style = BS_PATTERN;
    brush->pattern = copy;
    return reinterpret_cast<HBRUSH>(addGdiObject(brush));
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* brush)
{
    if (!brush)
        return nullptr;
    // This hands out the shared stock brush, not a new one; DeleteObject on it succeeds and
    // changes nothing.
    if (brush->lbStyle == BS_NULL)
        return reinterpret_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    // For a pattern brush lbHatch carries the bitmap handle.
    if (brush->lbStyle == BS_PATTERN)
        return CreatePatternBrush(reinterpret_cast<HBITMAP>(brush->lbHatch));
    return CreateSolidBrush(brush->lbColor);
}

HFONT CreateFontIndirectW(const LOGFONTW* font)
{
    if (!font) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto object = std::make_shared<FontObject>();
    object->logFont = *font;
    return reinterpret_cast<HFONT>(addGdiObject(object));
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object)
{
    std::lock_guard lock(gdi().mutex);
    auto context = deviceContext(dc);
    auto target = gdiObject(object);
    if (!context || !target) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    DcState& s = context->state;
    switch (target->kind) {
    case GdiObject::Kind::Pen: {
        // The slot is replaced before the check. In the other order collectIfUnused would find the
        // old pen still selected here and keep it, although it was marked for deletion.
        HGDIOBJ previous = std::exchange(s.pen, object);
        collectIfUnused(previous);
        return previous;
    }
    case GdiObject::Kind::Brush: {
        HGDIOBJ previous = std::exchange(s.brush, object);
        collectIfUnused(previous);
        return previous;
    }
    case GdiObject::Kind::Font: {
        HGDIOBJ previous = std::exchange(s.font, object);
        collectIfUnused(previous);
        return previous;
    }
    case GdiObject::Kind::Rgn:
        // For a region the result is SelectClipRgn's integer code cast to a handle, not a previous
        // object to select back later.
        return reinterpret_cast<HGDIOBJ>(static_cast<INT_PTR>(SelectClipRgn(dc, reinterpret_cast<HRGN>(object))));
    case GdiObject::Kind::Bitmap: {
        if (context->kind != DeviceContext::Kind::Memory)
            return nullptr;
        auto bitmap = std::static_pointer_cast<BitmapObject>(target);
        // A bitmap can be selected into one context at a time; selecting it again into the same
        // one is allowed.
        if (bitmap->selectedInto && bitmap->selectedInto != dc)
            return nullptr;
        HGDIOBJ previous = context->bitmap;
        // The old bitmap is released before the new one is claimed. When both are the same bitmap,
        // the reverse order would leave selectedInto null while it is still selected.
        if (auto old = gdiObjectAs<BitmapObject>(previous, GdiObject::Kind::Bitmap))
            old->selectedInto = nullptr;
        bitmap->selectedInto = dc;
        context->bitmap = object;
        // The visible area follows the bitmap: one of 32 by 16 gives the rectangle 0, 0, 32, 16.
        context->visible = Region(RECT {0, 0, bitmap->width, bitmap->height});
        collectIfUnused(previous);
        return previous;
    }
    }
    return nullptr;
}

BOOL DeleteObject(HGDIOBJ object)
{
    std::lock_guard lock(gdi().mutex);
    auto target = gdiObject(object);
    if (!target) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (target->stock)
        return TRUE;
    // An object still selected somewhere keeps its handle and stays usable; the SelectObject call
    // that replaces its last use erases it.
    target->pendingDelete = true;
    collectIfUnused(object);
    return TRUE;
}

int GetObjectW(HGDIOBJ object, int size, LPVOID buffer)
{
    std::lock_guard lock(gdi().mutex);
    auto target = gdiObject(object);
    if (!target)
        return 0;
    // A null buffer asks for the size needed. Otherwise at most size bytes are copied, so a
    // 10-byte buffer gets the first 10 bytes of a longer structure and the result is 10. The max
    // stops a negative size from turning into a huge size_t.
    auto give = [&](const void* data, int bytes) {
        if (!buffer)
            return bytes;
        const int n = std::min(size, bytes);
        std::memcpy(buffer, data, static_cast<size_t>(std::max(0, n)));
        return n;
    };
    switch (target->kind) {
    case GdiObject::Kind::Pen: {
        auto p = std::static_pointer_cast<PenObject>(target);
        LOGPEN lp {static_cast<UINT>(p->style), POINT {p->width, 0}, p->color};
        return give(&lp, sizeof(lp));
    }
    case GdiObject::Kind::Brush: {
        auto b = std::static_pointer_cast<BrushObject>(target);
        LOGBRUSH lb {b->style, b->color, 0};
        return give(&lb, sizeof(lb));
    }
    case GdiObject::Kind::Font: {
        auto f = std::static_pointer_cast<FontObject>(target);
        return give(&f->logFont, sizeof(LOGFONTW));
    }
    case GdiObject::Kind::Bitmap: {
        auto b = std::static_pointer_cast<BitmapObject>(target);
        BITMAP bm {};
        bm.bmWidth = b->width;
        bm.bmHeight = b->height;
        bm.bmPlanes = 1;
        bm.bmBitsPixel = static_cast<WORD>(b->bitsPerPixel);
        // A DIB section reports its own stride and a pointer to its live pixels, which belong to
        // the bitmap object. Other bitmaps report four bytes a pixel whatever their depth, so a
        // width of 10 gives 40, and no pixel pointer.
        bm.bmWidthBytes = b->dibSection ? b->dibStride : b->width * 4;
        bm.bmBits = b->dibSection ? b->dib.data() : nullptr;
        return give(&bm, sizeof(bm));
    }
    case GdiObject::Kind::Rgn:
        return 0;
    }
    return 0;
}

// The handle is only lent: the object stays selected, and nothing is counted or copied.
HGDIOBJ GetCurrentObject(HDC dc, UINT type)
{
    auto context = deviceContext(dc);
    if (!context)
        return nullptr;
    switch (type) {
    case OBJ_PEN:
        return context->state.pen;
    case OBJ_BRUSH:
        return context->state.brush;
    case OBJ_FONT:
        return context->state.font;
    case OBJ_BITMAP:
        return context->bitmap;
    default:
        return nullptr;
    }
}
