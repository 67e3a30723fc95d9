// Blits between device contexts: copies with raster operations, nearest-neighbour stretching,
// the transparent colour key and alpha blending. Pixels are moved as raw 32-bit values, so a copy
// is exact whatever the surfaces' formats.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

#include "platform/ui/internal/Canvas.h"

namespace {

using namespace platform::ui;

// A block of source pixels in 0xAARRGGBB form; `valid` marks the ones that lie on the source.
struct SourcePixels {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    // A pixel off the source is skipped when blitting, so the destination keeps what it had there
    // rather than turning to 0.
    std::vector<uint8_t> valid;
};

// A rectangle given as origin and signed size; a negative size mirrors the image.
struct Span {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool flipX = false;
    bool flipY = false;
};

// Moves a negative size into the flags, so that x and y are the top-left and the size is not
// negative: x = 10, width = -4 becomes x = 6, width = 4, with flipX set.
Span normalize(int x, int y, int width, int height)
{
    Span s {x, y, width, height, false, false};
    if (s.width < 0) {
        s.x += s.width;
        s.width = -s.width;
        s.flipX = true;
    }
    if (s.height < 0) {
        s.y += s.height;
        s.height = -s.height;
        s.flipY = true;
    }
    return s;
}

// A source device context's surface, its DIB's rows under `area` brought in; the caller holds the
// GDI lock while it reads.
struct SourceSurface {
    cairo_surface_t* surface = nullptr;
    POINT corner {};  // the area's top-left on the surface
};

// Finds the surface and brings it up to date for readSource and copyStraight. The corner may lie
// outside the surface; both callers clip against its size themselves.
bool lockSource(HDC source, const Span& area, SourceSurface& out)
{
    auto dc = deviceContext(source);
    if (!dc)
        return false;
    out.surface = targetSurface(*dc);
    if (!out.surface)
        return false;
    out.corner = POINT {dc->origin.x + dc->state.viewportOrg.x + area.x, dc->origin.y + dc->state.viewportOrg.y + area.y};
    if (dc->kind == DeviceContext::Kind::Memory) {
        if (auto bitmap = gdiObjectAs<BitmapObject>(dc->bitmap, GdiObject::Kind::Bitmap); bitmap && bitmap->dibSection)
            bitmap->syncFromDib(out.corner.y, out.corner.y + area.height);
    }
    cairo_surface_flush(out.surface);
    return true;
}

// Copies the area out, so the result no longer depends on the surface once the lock is released.
// This is what lets source and destination overlap when a blit stays within one surface.
bool readSource(HDC source, const Span& area, SourcePixels& out)
{
    std::lock_guard lock(gdi().mutex);
    SourceSurface from;
    if (!lockSource(source, area, from))
        return false;
    cairo_surface_t* surface = from.surface;
    const BYTE* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const int sw = cairo_image_surface_get_width(surface);
    const int sh = cairo_image_surface_get_height(surface);
    // In formats without alpha the top byte is undefined; it is set to 0xFF on reading, so that
    // the operations see opaque pixels.
    const bool opaque = cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32;
    const int ox = from.corner.x;
    const int oy = from.corner.y;
    out.width = area.width;
    out.height = area.height;
    const size_t count = static_cast<size_t>(area.width) * static_cast<size_t>(area.height);
    out.pixels.assign(count, 0);
    out.valid.assign(count, 0);
    for (int row = 0; row < area.height; ++row) {
        const int y = oy + row;
        if (y < 0 || y >= sh)
            continue;
        const auto* line = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
        for (int col = 0; col < area.width; ++col) {
            const int x = ox + col;
            if (x < 0 || x >= sw)
                continue;
            const size_t i = static_cast<size_t>(row) * area.width + col;
            out.pixels[i] = opaque ? (line[x] | 0xFF000000u) : line[x];
            out.valid[i] = 1;
        }
    }
    return true;
}

// Runs `op(destPixel, sourcePixel)` for every destination pixel inside the DC's clip, the source
// scaled to the destination by nearest neighbour.
template <class Op> BOOL blitPixels(HDC dest, const Span& to, const SourcePixels& from, const Span& fromSpan, Op op)
{
    Canvas canvas(dest);
    if (!canvas.ok())
        return FALSE;
    // An empty rectangle is a success that draws nothing. The test also guards the divisions by
    // to.width and to.height below.
    if (to.width == 0 || to.height == 0 || from.width == 0 || from.height == 0)
        return TRUE;
    cairo_surface_t* surface = canvas.surface();
    cairo_surface_flush(surface);
    BYTE* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const bool opaque = cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32;
    const POINT corner = canvas.toSurface(to.x, to.y);
    Region area(RECT {corner.x, corner.y, corner.x + to.width, corner.y + to.height});
    area.intersect(canvas.clip());
    // Mirroring both sides cancels out; only a difference turns the image.
    const bool flipX = to.flipX != fromSpan.flipX;
    const bool flipY = to.flipY != fromSpan.flipY;
    for (const RECT& r : area.rects()) {
        for (int y = r.top; y < r.bottom; ++y) {
            // Counted from the unclipped corner, so clipping hides pixels without shifting or
            // rescaling the image.
            const int j = y - corner.y;
            // Samples at pixel centres. For 2 source rows on 4 destination rows, j = 0 to 3 gives
            // 2/8, 6/8, 10/8 and 14/8, so rows 0, 0, 1, 1. As 2j + 1 is less than 2 * to.height,
            // the result stays below from.height.
            int sy = static_cast<int>((2LL * j + 1) * from.height / (2LL * to.height));
            if (flipY)
                sy = from.height - 1 - sy;
            auto* line = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride);
            for (int x = r.left; x < r.right; ++x) {
                const int i = x - corner.x;
                int sx = static_cast<int>((2LL * i + 1) * from.width / (2LL * to.width));
                if (flipX)
                    sx = from.width - 1 - sx;
                const size_t k = static_cast<size_t>(sy) * from.width + sx;
                if (!from.valid[k])
                    continue;
                uint32_t pixel = line[x];
                op(pixel, from.pixels[k]);
                line[x] = opaque ? (pixel | 0xFF000000u) : pixel;
            }
        }
    }
    cairo_surface_mark_dirty(surface);
    return TRUE;
}

// A copy without stretch or mirror: each clipped row of the destination is one straight run of
// source pixels, copied as the general path would copy them pixel by pixel. Answers nothing when
// the source and destination share a surface (the general path reads the source out first).
std::optional<BOOL> copyStraight(HDC dest, const Span& to, HDC source, const Span& from)
{
    // Held until the copy ends, because the rows are read straight from the source surface instead
    // of from a SourcePixels copy.
    std::lock_guard lock(gdi().mutex);
    SourceSurface in;
    if (!lockSource(source, from, in)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    Canvas canvas(dest);
    if (!canvas.ok())
        return FALSE;
    if (canvas.surface() == in.surface)
        return std::nullopt;
    if (to.width == 0 || to.height == 0)
        return TRUE;
    const BYTE* sourceData = cairo_image_surface_get_data(in.surface);
    const int sourceStride = cairo_image_surface_get_stride(in.surface);
    const int sw = cairo_image_surface_get_width(in.surface);
    const int sh = cairo_image_surface_get_height(in.surface);
    cairo_surface_t* surface = canvas.surface();
    cairo_surface_flush(surface);
    BYTE* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    // The general path makes pixels opaque once on reading and once on writing; one OR mask covers
    // both cases here. Only a copy from ARGB32 to ARGB32 keeps the source alpha.
    const bool opaque = cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32 ||
                        cairo_image_surface_get_format(in.surface) != CAIRO_FORMAT_ARGB32;
    const uint32_t alpha = opaque ? 0xFF000000u : 0;
    const POINT corner = canvas.toSurface(to.x, to.y);
    // Destination columns and rows whose source pixel lies on the source surface.
    const RECT onSource {corner.x - in.corner.x, corner.y - in.corner.y, corner.x - in.corner.x + sw,
                         corner.y - in.corner.y + sh};
    Region area(RECT {corner.x, corner.y, corner.x + to.width, corner.y + to.height});
    area.intersect(canvas.clip());
    // Does the work of the valid marks. With the destination corner at x = 100 and the source
    // corner at x = 10, onSource starts at 90, so destination column 100 reads source column 100 -
    // 90 = 10, and columns left of 90 are dropped.
    area.intersect(Region(onSource));
    for (const RECT& r : area.rects()) {
        for (int y = r.top; y < r.bottom; ++y) {
            const auto* run = reinterpret_cast<const uint32_t*>(
                                      sourceData + static_cast<size_t>(y - onSource.top) * sourceStride) +
                              (r.left - onSource.left);
            auto* line = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride) + r.left;
            for (int x = 0; x < r.right - r.left; ++x)
                line[x] = run[x] | alpha;
        }
    }
    cairo_surface_mark_dirty(surface);
    return TRUE;
}

bool isPatternOnly(DWORD rop)
{
    return rop == PATCOPY || rop == PATINVERT || rop == DSTINVERT || rop == BLACKNESS || rop == WHITENESS;
}

// Picks the path for BitBlt and StretchBlt: pattern operations need no source and go to PatBlt, a
// plain copy of equal size goes to copyStraight, and the rest is read out and then combined pixel
// by pixel.
BOOL stretch(HDC dest, const Span& to, HDC source, const Span& from, DWORD rop)
{
    if (isPatternOnly(rop))
        return PatBlt(dest, to.x, to.y, to.width, to.height, rop);
    if (rop == SRCCOPY && to.width == from.width && to.height == from.height && to.flipX == from.flipX &&
        to.flipY == from.flipY) {
        // An empty optional means a shared surface and falls through; a FALSE inside it is a
        // failure and is returned.
        if (const std::optional<BOOL> done = copyStraight(dest, to, source, from))
            return *done;
    }
    SourcePixels pixels;
    if (!readSource(source, from, pixels)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    switch (rop) {
    case SRCCOPY:
        return blitPixels(dest, to, pixels, from, [](uint32_t& d, uint32_t s) { d = s; });
    case SRCPAINT:
        return blitPixels(dest, to, pixels, from, [](uint32_t& d, uint32_t s) { d |= s; });
    case SRCAND:
        return blitPixels(dest, to, pixels, from, [](uint32_t& d, uint32_t s) { d &= s; });
    case SRCINVERT:
        // XOR with the source alpha would turn 0xFF on 0xFF into 0, so the top byte is masked out
        // and the destination keeps its own.
        return blitPixels(dest, to, pixels, from, [](uint32_t& d, uint32_t s) { d ^= s & 0x00FFFFFFu; });
    case NOTSRCCOPY:
        // Inverting turns alpha 0xFF into 0, so it is set again: white, 0xFFFFFFFF, becomes
        // 0xFF000000, opaque black.
        return blitPixels(dest, to, pixels, from, [](uint32_t& d, uint32_t s) { d = ~s | 0xFF000000u; });
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
}

uint32_t asPixel(COLORREF color)
{
    // COLORREF has red in the low byte, pixels have blue there: RGB(255, 0, 0) is 0x000000FF and
    // becomes 0x00FF0000.
    return (static_cast<uint32_t>(GetRValue(color)) << 16) | (static_cast<uint32_t>(GetGValue(color)) << 8) |
           GetBValue(color);
}

BOOL transparentCopy(HDC dest, const Span& to, HDC source, const Span& from, COLORREF key)
{
    SourcePixels pixels;
    if (!readSource(source, from, pixels)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    const uint32_t keyPixel = asPixel(key);
    return blitPixels(dest, to, pixels, from, [keyPixel](uint32_t& d, uint32_t s) {
        // Alpha is left out of the comparison, since asPixel gives 0 in the top byte.
        // Nearest-neighbour scaling does not mix colours, so the key still matches exactly in a
        // stretched image.
        if ((s & 0x00FFFFFFu) != keyPixel)
            d = s;
    });
}

uint32_t channel(uint32_t pixel, int shift)
{
    return (pixel >> shift) & 0xFF;
}

}  // namespace

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy, DWORD rop)
{
    // Both spans get the same size, so their flips agree and cancel; a negative width only moves
    // both rectangles to the left.
    return stretch(dest, normalize(x, y, width, height), source, normalize(sx, sy, width, height), rop);
}

BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy, int sw, int sh, DWORD rop)
{
    return stretch(dest, normalize(x, y, width, height), source, normalize(sx, sy, sw, sh), rop);
}

BOOL TransparentBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy, int sw, int sh,
                    UINT transparent)
{
    if (width < 0 || height < 0 || sw < 0 || sh < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return transparentCopy(dest, normalize(x, y, width, height), source, normalize(sx, sy, sw, sh), transparent);
}

BOOL TransparentImage(HDC dest, int x, int y, int width, int height, HANDLE source, int sx, int sy, int sw, int sh,
                      COLORREF transparent)
{
    // The source is a device context or a bitmap.
    if (deviceContext(reinterpret_cast<HDC>(source)))
        return TransparentBlt(dest, x, y, width, height, reinterpret_cast<HDC>(source), sx, sy, sw, sh, transparent);
    if (!gdiObjectAs<BitmapObject>(source, GdiObject::Kind::Bitmap)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    HDC memory = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(memory, source);
    BOOL done = FALSE;
    if (old)
        done = TransparentBlt(dest, x, y, width, height, memory, sx, sy, sw, sh, transparent);
    else
        SetLastError(ERROR_INVALID_HANDLE);  // selected into another DC
    // The caller's bitmap is taken out again before the DC goes, so that it can be selected
    // elsewhere afterwards.
    if (old)
        SelectObject(memory, old);
    DeleteDC(memory);
    return done;
}

BOOL AlphaBlend(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy, int sw, int sh,
                BLENDFUNCTION blend)
{
    if (width < 0 || height < 0 || sw < 0 || sh < 0 || blend.BlendOp != AC_SRC_OVER) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    SourcePixels pixels;
    const Span from = normalize(sx, sy, sw, sh);
    if (!readSource(source, from, pixels)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    const uint32_t constant = blend.SourceConstantAlpha;
    const bool perPixel = (blend.AlphaFormat & AC_SRC_ALPHA) != 0;
    // Adding 127 before dividing by 255 rounds to nearest. With constant 128 and no source alpha,
    // source 200 over destination 100 gives (200 * 128 + 100 * 127 + 127) / 255 = 150. With source
    // alpha, a colour is scaled by the constant only, as its own alpha is already multiplied in.
    return blitPixels(dest, normalize(x, y, width, height), pixels, from, [=](uint32_t& d, uint32_t s) {
        // The source is premultiplied when it carries its own alpha.
        const uint32_t alpha = perPixel ? (channel(s, 24) * constant + 127) / 255 : constant;
        uint32_t out = 0;
        for (int shift : {0, 8, 16, 24}) {
            // Without per-pixel alpha the source counts as opaque, so an opaque destination stays
            // opaque: 255 * alpha + 255 * (255 - alpha) comes back to 255.
            const uint32_t src = shift == 24 && !perPixel ? 255 : channel(s, shift);
            const uint32_t value =
                    perPixel ? (src * constant + 127) / 255 + (channel(d, shift) * (255 - alpha) + 127) / 255
                             : (src * alpha + channel(d, shift) * (255 - alpha) + 127) / 255;
            // A source colour larger than its alpha can leave the range: 255 with alpha 0 and
            // constant 255 over 200 gives 455. The cap keeps that from spilling into the next
            // channel.
            out |= std::min<uint32_t>(value, 255) << shift;
        }
        d = out;
    });
}
