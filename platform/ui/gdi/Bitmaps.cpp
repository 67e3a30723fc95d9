// Bitmaps: compatible (32-bit) bitmaps, bitmaps from bits, and DIB sections whose pixels the
// caller writes directly.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

#include "platform/ui/internal/GdiState.h"

namespace platform::ui {

namespace {

cairo_surface_t* newSurface(cairo_format_t format, int width, int height)
{
    cairo_surface_t* s = cairo_image_surface_create(format, std::max(1, width), std::max(1, height));
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    return s;
}

void fillOpaqueBlack(cairo_surface_t* surface)
{
    BYTE* pixels = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const int width = cairo_image_surface_get_width(surface);
    for (int y = 0; y < cairo_image_surface_get_height(surface); ++y)
        std::fill_n(reinterpret_cast<uint32_t*>(pixels + static_cast<size_t>(y) * stride), width, 0xFF000000u);
    cairo_surface_mark_dirty(surface);
}

HBITMAP addBitmap(std::shared_ptr<BitmapObject> bitmap)
{
    return reinterpret_cast<HBITMAP>(addGdiObject(std::move(bitmap)));
}

}  // namespace

BitmapObject::~BitmapObject()
{
    if (surface)
        cairo_surface_destroy(surface);
}

void BitmapObject::syncFromDib(int top, int bottom)
{
    if (!dibSection || !surface)
        return;
    top = std::max(top, 0);
    bottom = std::min(bottom, height);
    if (top >= bottom)
        return;
    cairo_surface_flush(surface);
    BYTE* pixels = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const size_t rowBytes = static_cast<size_t>(width) * (bitsPerPixel / 8);
    for (int y = top; y < bottom; ++y) {
        const size_t at = static_cast<size_t>(topDown ? y : height - 1 - y) * dibStride;
        const BYTE* row = dib.data() + at;
        BYTE* out = pixels + static_cast<size_t>(y) * stride;
        if (bitsPerPixel == 32) {
            std::memcpy(out, row, rowBytes);
            continue;
        }
        // The conversion is what costs: skip the rows nobody wrote since the last one.
        BYTE* seen = synced.data() + at;
        if (std::memcmp(row, seen, rowBytes) == 0)
            continue;
        for (int x = 0; x < width; ++x) {
            out[x * 4 + 0] = row[x * 3 + 0];
            out[x * 4 + 1] = row[x * 3 + 1];
            out[x * 4 + 2] = row[x * 3 + 2];
            out[x * 4 + 3] = 0xFF;
        }
        std::memcpy(seen, row, rowBytes);
    }
    cairo_surface_mark_dirty_rectangle(surface, 0, top, width, bottom - top);
}

void BitmapObject::syncToDib()
{
    if (!dibSection || !surface)
        return;
    cairo_surface_flush(surface);
    BYTE* pixels = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < height; ++y) {
        const size_t at = static_cast<size_t>(topDown ? y : height - 1 - y) * dibStride;
        BYTE* row = dib.data() + at;
        BYTE* in = pixels + static_cast<size_t>(y) * stride;
        if (bitsPerPixel == 32) {
            std::memcpy(row, in, static_cast<size_t>(width) * 4);
            continue;
        }
        // The surface is left exactly as converting the rows back would make it.
        for (int x = 0; x < width; ++x) {
            row[x * 3 + 0] = in[x * 4 + 0];
            row[x * 3 + 1] = in[x * 4 + 1];
            row[x * 3 + 2] = in[x * 4 + 2];
            in[x * 4 + 3] = 0xFF;
        }
        std::memcpy(synced.data() + at, row, static_cast<size_t>(width) * 3);
    }
    cairo_surface_mark_dirty(surface);
}

}  // namespace platform::ui

using namespace platform::ui;

HBITMAP CreateCompatibleBitmap(HDC, int width, int height)
{
    if (width < 0 || height < 0 || static_cast<long long>(width) * height > (1LL << 28)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto bitmap = std::make_shared<BitmapObject>();
    bitmap->width = width;
    bitmap->height = height;
    bitmap->surface = newSurface(CAIRO_FORMAT_RGB24, width, height);
    if (!bitmap->surface) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    return addBitmap(bitmap);
}

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits)
{
    if (width <= 0 || height <= 0 || planes != 1 || (bitsPerPixel != 1 && bitsPerPixel != 32) ||
        static_cast<long long>(width) * height > (1LL << 28)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto bitmap = std::make_shared<BitmapObject>();
    bitmap->width = width;
    bitmap->height = height;
    bitmap->bitsPerPixel = static_cast<int>(bitsPerPixel);
    bitmap->surface = newSurface(bitsPerPixel == 32 ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, width, height);
    if (!bitmap->surface) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (bits) {
        BYTE* pixels = cairo_image_surface_get_data(bitmap->surface);
        const int stride = cairo_image_surface_get_stride(bitmap->surface);
        const auto* in = static_cast<const BYTE*>(bits);
        if (bitsPerPixel == 32) {
            for (int y = 0; y < height; ++y)
                std::memcpy(pixels + static_cast<size_t>(y) * stride, in + static_cast<size_t>(y) * width * 4,
                            static_cast<size_t>(width) * 4);
        } else {
            const int inStride = (width + 15) / 16 * 2;
            for (int y = 0; y < height; ++y) {
                auto* out = reinterpret_cast<uint32_t*>(pixels + static_cast<size_t>(y) * stride);
                for (int x = 0; x < width; ++x) {
                    const bool set = (in[static_cast<size_t>(y) * inStride + x / 8] >> (7 - x % 8)) & 1;
                    out[x] = set ? 0xFFFFFFFFu : 0xFF000000u;
                }
            }
        }
        cairo_surface_mark_dirty(bitmap->surface);
    }
    return addBitmap(bitmap);
}

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD)
{
    if (bits)
        *bits = nullptr;
    if (!info || usage != DIB_RGB_COLORS || section) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const BITMAPINFOHEADER& h = info->bmiHeader;
    const long long width = h.biWidth;
    const long long height = h.biHeight < 0 ? -static_cast<long long>(h.biHeight) : h.biHeight;
    if (h.biSize < sizeof(BITMAPINFOHEADER) || width <= 0 || height <= 0 || width * height > (1LL << 28) ||
        (h.biBitCount != 24 && h.biBitCount != 32) || (h.biCompression != BI_RGB && h.biCompression != BI_BITFIELDS)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto bitmap = std::make_shared<BitmapObject>();
    bitmap->width = static_cast<int>(width);
    bitmap->height = static_cast<int>(height);
    bitmap->bitsPerPixel = h.biBitCount;
    bitmap->dibSection = true;
    bitmap->topDown = h.biHeight < 0;
    bitmap->dibStride = static_cast<int>((width * h.biBitCount + 31) / 32 * 4);
    try {
        bitmap->dib.assign(static_cast<size_t>(bitmap->dibStride) * static_cast<size_t>(height), 0);
        if (h.biBitCount == 24)
            bitmap->synced = bitmap->dib;
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    bitmap->surface =
            newSurface(h.biBitCount == 32 ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, bitmap->width, bitmap->height);
    if (!bitmap->surface) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (h.biBitCount == 24)
        fillOpaqueBlack(bitmap->surface);  // the zeroed rows, converted
    if (bits)
        *bits = bitmap->dib.data();
    return addBitmap(bitmap);
}
