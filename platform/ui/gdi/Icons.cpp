// Icons: a 32-bit picture with premultiplied alpha, drawn over what lies beneath.
#include <cstdint>
#include <vector>

#include "platform/ui/internal/Canvas.h"

namespace {

using namespace platform::ui;

// Resolves a handle to its bitmap only when the object carries the icon flag, so an ordinary
// bitmap handle passed as an icon comes back as null. The callers below turn that null into an
// invalid-handle error.
std::shared_ptr<BitmapObject> iconOf(HICON icon)
{
    auto bitmap = gdiObjectAs<BitmapObject>(reinterpret_cast<HGDIOBJ>(icon), GdiObject::Kind::Bitmap);
    return bitmap && bitmap->icon ? bitmap : nullptr;
}

// Steps by the surface's stride in bytes, since Cairo may pad rows beyond width * 4. The row is
// read as 32-bit pixels, so the surface must use a 32-bit format.
const uint32_t* rowOf(cairo_surface_t* surface, int y)
{
    return reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(surface) +
                                             static_cast<size_t>(y) * cairo_image_surface_get_stride(surface));
}

// One pixel with a nonzero top byte is enough to count as having alpha. In a format without alpha
// that byte is undefined in Cairo, hence the format test before any pixel is read.
bool hasOwnAlpha(cairo_surface_t* surface, int width, int height)
{
    if (cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32)
        return false;
    for (int y = 0; y < height; ++y) {
        const uint32_t* row = rowOf(surface, y);
        for (int x = 0; x < width; ++x) {
            if (row[x] >> 24)
                return true;
        }
    }
    return false;
}

}  // namespace

HICON CreateIconIndirect(ICONINFO* info)
{
    std::lock_guard lock(gdi().mutex);
    auto color = info ? gdiObjectAs<BitmapObject>(info->hbmColor, GdiObject::Kind::Bitmap) : nullptr;
    auto mask = info ? gdiObjectAs<BitmapObject>(info->hbmMask, GdiObject::Kind::Bitmap) : nullptr;
    // The colour bitmap is required; the mask is optional, and without one no pixel is masked out.
    if (!color) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    color->syncFromDib();
    if (mask)
        mask->syncFromDib();
    // Cairo must finish pending drawing before the pixels are read directly through rowOf.
    cairo_surface_flush(color->surface);
    auto icon = std::make_shared<BitmapObject>();
    icon->width = color->width;
    icon->height = color->height;
    icon->icon = true;
    icon->surface =
            cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(1, icon->width), std::max(1, icon->height));
    if (cairo_surface_status(icon->surface) != CAIRO_STATUS_SUCCESS) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // Decided once for the whole picture: if any pixel has alpha, the mask is ignored for all of
    // them.
    const bool ownAlpha = hasOwnAlpha(color->surface, color->width, color->height);
    for (int y = 0; y < icon->height; ++y) {
        const uint32_t* in = rowOf(color->surface, y);
        auto* out = const_cast<uint32_t*>(rowOf(icon->surface, y));
        const uint32_t* maskRow = mask && y < mask->height ? rowOf(mask->surface, y) : nullptr;
        for (int x = 0; x < icon->width; ++x) {
            if (ownAlpha) {
                out[x] = in[x];
                continue;
            }
            // A pixel outside a smaller mask counts as opaque. Under a non-black mask pixel the
            // result is 0; otherwise the alpha is forced to full, so 0x00FF0000 becomes
            // 0xFFFF0000.
            const bool transparent = maskRow && x < mask->width && (maskRow[x] & 0x00FFFFFFu) != 0;
            out[x] = transparent ? 0 : (in[x] | 0xFF000000u);
        }
    }
    // The pixels were written behind Cairo's back, so it must be told before the surface is used
    // as a source.
    cairo_surface_mark_dirty(icon->surface);
    return reinterpret_cast<HICON>(addGdiObject(icon));
}

BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int width, int height, UINT, HBRUSH background, UINT)
{
    auto bitmap = iconOf(icon);
    if (!bitmap) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    Canvas canvas(dc);
    if (!canvas.ok())
        return FALSE;
    // A zero or negative size means the icon's own size, chosen for each axis separately. DrawIcon
    // relies on this by passing zeros.
    const int w = width > 0 ? width : bitmap->width;
    const int h = height > 0 ? height : bitmap->height;
    if (background)
        canvas.fillRect(RECT {x, y, x + w, y + h}, background);
    cairo_t* cr = canvas.cr();
    cairo_save(cr);
    // The clip is set in target units before the scaling. After it, one source pixel is one unit:
    // a 16-pixel icon drawn 32 wide gets a scale of 2.
    cairo_rectangle(cr, x, y, w, h);
    cairo_clip(cr);
    cairo_translate(cr, x, y);
    cairo_scale(cr, static_cast<double>(w) / bitmap->width, static_cast<double>(h) / bitmap->height);
    cairo_set_source_surface(cr, bitmap->surface, 0, 0);
    // The filter belongs to the source pattern, so it has to be set after the source is.
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_paint(cr);
    cairo_restore(cr);
    return TRUE;
}

BOOL DrawIcon(HDC dc, int x, int y, HICON icon)
{
    return DrawIconEx(dc, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL);
}

BOOL GetIconInfo(HICON icon, ICONINFO* info)
{
    if (!info) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    {
        // The pixels are copied out under the lock, so the mask and bitmaps are built from a
        // private copy even if the icon is destroyed meanwhile.
        std::lock_guard lock(gdi().mutex);
        auto bitmap = iconOf(icon);
        if (!bitmap) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        width = bitmap->width;
        height = bitmap->height;
        cairo_surface_flush(bitmap->surface);
        for (int y = 0; y < height; ++y)
            pixels.insert(pixels.end(), rowOf(bitmap->surface, y), rowOf(bitmap->surface, y) + width);
    }
    // The mask's rows are padded to 16 bits; a set bit is a pixel the icon leaves transparent.
    const size_t maskStride = static_cast<size_t>(width + 15) / 16 * 2;
    // The stride is in bytes: a width of 16 takes 2, a width of 17 takes 4.
    std::vector<BYTE> mask(maskStride * static_cast<size_t>(height), 0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The copied rows are packed without stride padding, so y * width + x finds the pixel.
            // The leftmost pixel is the highest bit: x = 10 sets 0x20 in byte 1.
            if ((pixels[static_cast<size_t>(y) * width + x] >> 24) == 0)
                mask[static_cast<size_t>(y) * maskStride + x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
        }
    }
    HBITMAP color = CreateBitmap(width, height, 1, 32, pixels.data());
    HBITMAP transparency = CreateBitmap(width, height, 1, 1, mask.data());
    if (!color || !transparency) {
        DeleteObject(color);
        DeleteObject(transparency);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    *info = ICONINFO {TRUE, static_cast<DWORD>(width / 2), static_cast<DWORD>(height / 2), transparency, color};
    return TRUE;
}

BOOL DestroyIcon(HICON icon)
{
    std::lock_guard lock(gdi().mutex);
    // The check keeps this call from erasing a plain bitmap or another kind of object.
    if (!iconOf(icon)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    gdi().objects.erase(reinterpret_cast<HGDIOBJ>(icon));
    return TRUE;
}
