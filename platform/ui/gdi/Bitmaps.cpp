// Bitmaps: compatible (32-bit) bitmaps, bitmaps from bits, and DIB sections whose pixels the
// caller writes directly.
#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <new>

#include "platform/os/system/SystemApi.h"
#include "platform/ui/internal/GdiState.h"

namespace platform::ui {

namespace {

cairo_surface_t* newSurface(cairo_format_t format, int width, int height)
{
    // A side of 0 becomes 1, so that an empty bitmap still has a surface; the bitmap object keeps
    // the size that was asked for.
    cairo_surface_t* s = cairo_image_surface_create(format, std::max(1, width), std::max(1, height));
    // Cairo reports failure through an error surface, not a null pointer, so the status is what
    // has to be tested.
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    return s;
}

// A surface whose pixels start undefined: for a DIB section, whose rows are copied into its
// surface before the surface is ever read, so that making a large section writes no pixels twice.
cairo_surface_t* newSurfaceForDib(cairo_format_t format, int width, int height)
{
    const int stride = cairo_format_stride_for_width(format, width);
    if (stride <= 0)
        return nullptr;
    void* pixels = std::malloc(static_cast<size_t>(stride) * static_cast<size_t>(height));
    if (!pixels)
        return nullptr;
    // Cairo does not own memory passed in this way, so it is tied to the surface as user data: the
    // last cairo_surface_destroy then frees it.
    cairo_surface_t* s = cairo_image_surface_create_for_data(static_cast<unsigned char*>(pixels), format, width, height, stride);
    // Cairo recognises user data by the key's address, hence the static.
    static const cairo_user_data_key_t kPixelsKey {};
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_set_user_data(s, &kPixelsKey, pixels, std::free) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        // On this path the memory was not attached, so destroying the surface did not free it and
        // this call is not a second free.
        std::free(pixels);
        return nullptr;
    }
    return s;
}

HBITMAP addBitmap(std::shared_ptr<BitmapObject> bitmap)
{
    return reinterpret_cast<HBITMAP>(addGdiObject(std::move(bitmap)));
}

}  // namespace

BitmapObject::~BitmapObject()
{
    // Null when creation failed before a surface was made and the half-built object is dropped.
    if (surface)
        cairo_surface_destroy(surface);
}

// The record of what the surface holds is made on the first conversion, so that a section only
// written (a decoded picture) never pays for it. False when there is no memory for it: then every
// row is converted each time.
bool BitmapObject::keepConvertedRows()
{
    // A filled synced means the record exists. Both vectors are cleared together on failure, so
    // rowConverted can be indexed whenever this returns true.
    if (!synced.empty())
        return true;
    try {
        synced.resize(dib.size());
        // synced starts as zeros, and so does a new section, while the surface rows are still
        // undefined. Without the flag a black row would compare equal and not be converted.
        rowConverted.assign(static_cast<size_t>(height), false);
        return true;
    } catch (const std::bad_alloc&) {
        synced.clear();
        rowConverted.clear();
        return false;
    }
}

// Carries what the program wrote through its bits pointer to the surface, for surface rows from
// top up to but not including bottom. Rows outside the bitmap are cut off, so a caller may pass an
// unclipped range.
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
    // The conversion of a 24-bit row is what costs: skip the rows nobody wrote since the last one.
    const bool keep = bitsPerPixel != 32 && keepConvertedRows();
    for (int y = top; y < bottom; ++y) {
        // Surface rows run top-down. In a bottom-up section of height 10, surface row 0 is DIB row
        // 9, at 9 * dibStride.
        const size_t at = static_cast<size_t>(topDown ? y : height - 1 - y) * dibStride;
        const BYTE* row = dib.data() + at;
        BYTE* out = pixels + static_cast<size_t>(y) * stride;
        if (bitsPerPixel == 32) {
            std::memcpy(out, row, rowBytes);
            continue;
        }
        if (keep && rowConverted[static_cast<size_t>(y)] && std::memcmp(row, synced.data() + at, rowBytes) == 0)
            continue;
        for (int x = 0; x < width; ++x) {
            out[x * 4 + 0] = row[x * 3 + 0];
            out[x * 4 + 1] = row[x * 3 + 1];
            out[x * 4 + 2] = row[x * 3 + 2];
            out[x * 4 + 3] = 0xFF;
        }
        if (keep) {
            std::memcpy(synced.data() + at, row, rowBytes);
            rowConverted[static_cast<size_t>(y)] = true;
        }
    }
    // The pixels were written directly, not through cairo, which has to be told before it uses the
    // surface again.
    cairo_surface_mark_dirty_rectangle(surface, 0, top, width, bottom - top);
}

// The way back: what was drawn on the surface goes into the rows the program reads through its
// bits pointer. The whole height is copied, so the program's own writes must have gone through
// syncFromDib first or they are overwritten.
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
        // The DIB row and the surface row now agree, so recording it here lets the next
        // syncFromDib skip the rows that the program leaves alone.
        if (keepConvertedRows()) {
            std::memcpy(synced.data() + at, row, static_cast<size_t>(width) * 3);
            rowConverted[static_cast<size_t>(y)] = true;
        }
    }
    cairo_surface_mark_dirty(surface);
}

}  // namespace platform::ui

using namespace platform::ui;

HBITMAP CreateCompatibleBitmap(HDC, int width, int height)
{
    // Zero sides are allowed here, unlike in CreateBitmap. The product is taken in 64 bits, and
    // 2^28 pixels are 1 GiB of surface.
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
    // Kept as 1 for a monochrome bitmap, although its surface holds 32 bits per pixel.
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
            // Rows of 32-bit input follow each other without padding, while the surface has its
            // own stride, hence one copy per row.
            for (int y = 0; y < height; ++y)
                std::memcpy(pixels + static_cast<size_t>(y) * stride, in + static_cast<size_t>(y) * width * 4,
                            static_cast<size_t>(width) * 4);
        } else {
            // One-bit rows are padded to 16 bits: 17 pixels take (17 + 15) / 16 = 2 words, so 4
            // bytes.
            const int inStride = (width + 15) / 16 * 2;
            for (int y = 0; y < height; ++y) {
                auto* out = reinterpret_cast<uint32_t*>(pixels + static_cast<size_t>(y) * stride);
                for (int x = 0; x < width; ++x) {
                    // The leftmost pixel is the highest bit: x = 10 is in byte 1, shifted right by
                    // 7 - 2 = 5.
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
    // Cleared first, so that each refusal below leaves the caller with a null pointer.
    if (bits)
        *bits = nullptr;
    if (!info || usage != DIB_RGB_COLORS || section) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const BITMAPINFOHEADER& h = info->bmiHeader;
    const long long width = h.biWidth;
    // Widened before negation, since the lowest LONG has no positive counterpart.
    const long long height = h.biHeight < 0 ? -static_cast<long long>(h.biHeight) : h.biHeight;
    if (h.biSize < sizeof(BITMAPINFOHEADER) || width <= 0 || height <= 0 || width * height > (1LL << 28) ||
        (h.biBitCount != 24 && h.biBitCount != 32) || (h.biCompression != BI_RGB && h.biCompression != BI_BITFIELDS)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // The device's memory is the profile's: a section larger than what it has available is
    // refused, as the device would refuse it, before the host is asked for it.
    const long long stride = (width * h.biBitCount + 31) / 32 * 4;
    MEMORYSTATUS memory {};
    memory.dwLength = sizeof memory;
    GlobalMemoryStatus(&memory);
    if (stride * height > static_cast<long long>(memory.dwAvailPhys)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    auto bitmap = std::make_shared<BitmapObject>();
    bitmap->width = static_cast<int>(width);
    bitmap->height = static_cast<int>(height);
    bitmap->bitsPerPixel = h.biBitCount;
    bitmap->dibSection = true;
    bitmap->topDown = h.biHeight < 0;
    bitmap->dibStride = static_cast<int>(stride);
    try {
        bitmap->dib.assign(static_cast<size_t>(bitmap->dibStride) * static_cast<size_t>(height), 0);
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    bitmap->surface = newSurfaceForDib(h.biBitCount == 32 ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, bitmap->width,
                                       bitmap->height);
    if (!bitmap->surface) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // The program writes through this pointer for as long as the bitmap lives, so dib must not be
    // resized or reassigned from here on.
    if (bits)
        *bits = bitmap->dib.data();
    return addBitmap(bitmap);
}
