// Device contexts and drawing objects behind the GDI handles. Window device contexts draw onto
// the one screen surface, clipped to the window's visible region; memory device contexts draw
// onto the bitmap selected into them.
#pragma once

#include <cairo.h>

#include <limits>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/ui/gdi/GdiApi.h"
#include "platform/ui/internal/Region.h"

namespace platform::ui {

class FontFace;

struct GdiObject {
    enum class Kind { Pen, Brush, Font, Bitmap, Rgn };
    explicit GdiObject(Kind k) : kind(k) { }
    virtual ~GdiObject() = default;
    Kind kind;
    bool stock = false;
    bool pendingDelete = false;  // deleted while selected: goes when no DC holds it
};

struct PenObject : GdiObject {
    PenObject() : GdiObject(Kind::Pen) { }
    int style = PS_SOLID;
    int width = 1;
    COLORREF color = 0;
};

struct BitmapObject;

struct BrushObject : GdiObject {
    BrushObject() : GdiObject(Kind::Brush) { }
    UINT style = BS_SOLID;
    COLORREF color = 0;
    std::shared_ptr<BitmapObject> pattern;  // a copy of the pattern bitmap
};

struct FontObject : GdiObject {
    FontObject() : GdiObject(Kind::Font) { }
    LOGFONTW logFont {};
    std::shared_ptr<FontFace> face;
    int faceDpi = 0;  // the screen's pixel density when `face` was made
};

// A bitmap: a Cairo surface of 32-bit pixels; a DIB section keeps its own rows, which the caller
// may write at any time, and they are brought into the surface whenever it is drawn from or onto.
// A 24-bit DIB also keeps the rows as last converted, so only the rows written since are converted
// again.
struct BitmapObject : GdiObject {
    BitmapObject() : GdiObject(Kind::Bitmap) { }
    ~BitmapObject() override;
    int width = 0;
    int height = 0;
    int bitsPerPixel = 32;
    cairo_surface_t* surface = nullptr;
    std::vector<BYTE> dib;     // the DIB section's own pixels, in its row order
    // A 24-bit DIB's rows as the surface last took them, in the DIB's row order, and which rows the
    // surface holds at all (its pixels start undefined); both made on the first conversion.
    std::vector<BYTE> synced;
    std::vector<bool> rowConverted;
    bool dibSection = false;
    bool icon = false;  // an icon: premultiplied alpha, drawn over what lies beneath
    bool topDown = false;
    int dibStride = 0;
    HDC selectedInto = nullptr;
    // The DIB's rows into the surface's rows `top` to `bottom` (exclusive; clamped to the bitmap).
    void syncFromDib(int top = 0, int bottom = std::numeric_limits<int>::max());
    void syncToDib();    // the surface back into the DIB rows
    bool keepConvertedRows();
};

struct RegionObject : GdiObject {
    RegionObject() : GdiObject(Kind::Rgn) { }
    Region region;
};

struct DcState {
    HGDIOBJ pen = nullptr;
    HGDIOBJ brush = nullptr;
    HGDIOBJ font = nullptr;
    COLORREF textColor = 0;
    COLORREF bkColor = 0xFFFFFF;
    int bkMode = OPAQUE;
    UINT textAlign = 0;
    int rop2 = R2_COPYPEN;
    POINT current {0, 0};
    POINT viewportOrg {0, 0};
    bool hasClip = false;
    Region clip;  // device coordinates of the DC (before the origin is added)
};

struct DeviceContext {
    enum class Kind { Paint, Client, Window, Screen, Memory };
    Kind kind = Kind::Client;
    HWND window = nullptr;
    Region visible;            // surface coordinates: where this DC may draw
    POINT origin {0, 0};       // surface position of the DC's device point (0, 0)
    HGDIOBJ bitmap = nullptr;  // memory DCs: the selected bitmap
    DcState state;
    std::vector<DcState> saved;
};

struct GdiTables {
    std::recursive_mutex mutex;
    std::unordered_map<HGDIOBJ, std::shared_ptr<GdiObject>> objects;
    std::unordered_map<HDC, std::shared_ptr<DeviceContext>> contexts;
    UINT_PTR nextHandle = 0x100000;
};

GdiTables& gdi();
std::shared_ptr<GdiObject> gdiObject(HGDIOBJ handle);
template <class T> std::shared_ptr<T> gdiObjectAs(HGDIOBJ handle, GdiObject::Kind kind)
{
    auto object = gdiObject(handle);
    return object && object->kind == kind ? std::static_pointer_cast<T>(object) : nullptr;
}
HGDIOBJ addGdiObject(std::shared_ptr<GdiObject> object);
std::shared_ptr<DeviceContext> deviceContext(HDC dc);

// A device context over a window (paint DCs are clipped to `paintArea`, in client coordinates).
HDC makeWindowDC(HWND window, DeviceContext::Kind kind, const Region* paintArea);
bool releaseDeviceContext(HDC dc);
// Drops an object deleted while selected once no DC holds it any more (GDI lock held).
void collectIfUnused(HGDIOBJ object);

// The surface a DC draws on (the screen or the selected bitmap), with a reference.
cairo_surface_t* targetSurface(const DeviceContext& dc);

}  // namespace platform::ui
