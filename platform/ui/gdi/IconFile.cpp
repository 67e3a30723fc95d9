// The device's icon files: a directory of images, each a bitmap (1, 4, 8, 24 or 32 bits, with an
// AND mask) or a PNG stream. One image becomes an icon: premultiplied 32-bit pixels.
#include <cairo.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/ui/internal/DeviceFileBytes.h"
#include "platform/ui/internal/GdiState.h"
#include "platform/ui/internal/LittleEndian.h"
#include "platform/ui/internal/ScreenState.h"

namespace {

using platform::ui::readLe16;
using platform::ui::readLe32;

// Turns the bytes of an icon file into a registered icon handle. loadIconFile reads the file and
// passes it to loadIconBytes, which checks the directory, picks the image nearest the wanted size,
// decodes it as PNG or bitmap by its first bytes, scales it and wraps the surface in a
// BitmapObject. The readers report failure as a reason text, which refused prints before the
// caller gets null. Sizes and offsets from the file are checked before the pixels they describe
// are read.
constexpr size_t kDirectorySize = 6;
constexpr size_t kEntrySize = 16;
constexpr size_t kInfoHeaderSize = 40;
// Bounds the memory an image can claim: 1024 by 1024 at 32 bits is 4096 bytes a row and 4 MiB in
// all, so the size arithmetic below stays far from overflow.
constexpr long kMaxSide = 1024;

// Width, height and bits are the directory's claims and serve only to choose an image; the
// decoders take the real dimensions from the image itself. Offset and size are checked against the
// file before an entry is stored.
struct IconEntry {
    int width = 0;
    int height = 0;
    int bits = 0;
    size_t offset = 0;
    size_t size = 0;
};

// PNG numbers are big-endian, unlike the rest of the icon file: bytes 0, 0, 1, 0 give 256. The
// casts come before the shifts so that a high first byte is not shifted into the sign bit of an
// int.
DWORD be32(const BYTE* p)
{
    return (static_cast<DWORD>(p[0]) << 24) | (static_cast<DWORD>(p[1]) << 16) | (static_cast<DWORD>(p[2]) << 8) |
           static_cast<DWORD>(p[3]);
}

// Returns null in every case, so a caller can report and leave in one statement.
HICON refused(const char* reason)
{
    std::fprintf(stderr, "window layer: icon refused: %s\n", reason);
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
}

// Returns null on success, otherwise the reason. One bad entry refuses the whole file, even if
// other images in it could be used.
const char* readDirectory(const BYTE* data, size_t size, std::vector<IconEntry>& entries)
{
    if (size < kDirectorySize)
        return "shorter than its directory";
    if (readLe16(data) != 0 || readLe16(data + 2) != 1)
        return "not an icon directory";
    const size_t count = readLe16(data + 4);
    if (count == 0)
        return "no images";
    // The count is a 16-bit number, so the product cannot overflow. Two images need 6 + 2 * 16 =
    // 38 bytes.
    if (kDirectorySize + count * kEntrySize > size)
        return "directory cut short";
    for (size_t i = 0; i < count; ++i) {
        const BYTE* e = data + kDirectorySize + i * kEntrySize;
        IconEntry entry;
        // The sides are stored in one byte each, where 0 stands for 256.
        entry.width = e[0] ? e[0] : 256;
        entry.height = e[1] ? e[1] : 256;
        entry.bits = readLe16(e + 6);
        entry.size = readLe32(e + 8);
        entry.offset = readLe32(e + 12);
        // The offset is compared first, so that size - entry.offset cannot wrap below zero; adding
        // offset and size instead could overflow where size_t has 32 bits.
        if (entry.size == 0 || entry.offset > size || entry.size > size - entry.offset)
            return "image outside the file";
        entries.push_back(entry);
    }
    return nullptr;
}

// The image nearest the size asked; of equally near ones, the one with the most colours.
const IconEntry& nearest(const std::vector<IconEntry>& entries, int width, int height)
{
    // The list must not be empty; readDirectory ensures that by refusing a count of 0. The result
    // refers into the vector and lives no longer than it.
    const IconEntry* best = &entries.front();
    long bestDistance = -1;
    for (const IconEntry& e : entries) {
        const long distance = std::labs(e.width - width) + std::labs(e.height - height);
        // For 32 by 32, images of 16 by 16 and 48 by 48 are both at distance 32, so the one with
        // more bits wins; if those are equal too, the earlier entry stays. The starting distance
        // of -1 means nothing is chosen yet.
        if (bestDistance < 0 || distance < bestDistance || (distance == bestDistance && e.bits > best->bits)) {
            best = &e;
            bestDistance = distance;
        }
    }
    return *best;
}

// Cairo's ARGB32 format expects colours already multiplied by alpha. Red 200 at alpha 128 becomes
// 200 * 128 / 255 = 100, rounded down; alpha 0 clears the colours as well.
uint32_t premultiplied(BYTE blue, BYTE green, BYTE red, BYTE alpha)
{
    const auto scale = [alpha](BYTE c) { return static_cast<uint32_t>(c * alpha / 255); };
    return (static_cast<uint32_t>(alpha) << 24) | (scale(red) << 16) | (scale(green) << 8) | scale(blue);
}

// The read position for cairo's PNG reader; data and left move together, so data + left remains
// the end of the image.
struct Stream {
    const BYTE* data;
    size_t left;
};

cairo_status_t readStream(void* closure, unsigned char* out, unsigned int length)
{
    auto* s = static_cast<Stream*>(closure);
    // A read is served whole or not at all. Running out of bytes makes cairo return a surface in
    // an error state, which decodePng reports as damaged.
    if (length > s->left)
        return CAIRO_STATUS_READ_ERROR;
    std::memcpy(out, s->data, length);
    s->data += length;
    s->left -= length;
    return CAIRO_STATUS_SUCCESS;
}

// A PNG image; its size is checked before the pixels are decoded.
cairo_surface_t* decodePng(const BYTE* data, size_t size, const char*& reason)
{
    // The first 24 bytes are the 8-byte signature, a 4-byte chunk length, the chunk name, then
    // width and height. The caller has already compared the signature.
    if (size < 24 || std::memcmp(data + 12, "IHDR", 4) != 0) {
        reason = "PNG image without its header";
        return nullptr;
    }
    const DWORD width = be32(data + 16);
    const DWORD height = be32(data + 20);
    if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide) {
        reason = "width or height out of range";
        return nullptr;
    }
    Stream stream {data, size};
    cairo_surface_t* png = cairo_image_surface_create_from_png_stream(readStream, &stream);
    // On failure cairo returns an error surface rather than null, and it too has to be destroyed.
    if (cairo_surface_status(png) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(png);
        reason = "damaged PNG image";
        return nullptr;
    }
    // Opaque PNG images come as 24-bit surfaces; an icon keeps an alpha channel.
    cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, cairo_image_surface_get_width(png),
                                                      cairo_image_surface_get_height(png));
    cairo_t* cr = cairo_create(out);
    cairo_set_source_surface(cr, png, 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(png);
    return out;
}

// The colour and mask pointers lead into the caller's bytes, so those must outlive the layout. The
// palette is a copy.
struct DibLayout {
    long width = 0;
    long height = 0;
    int bits = 0;
    std::vector<uint32_t> palette;  // 0x00RRGGBB
    const BYTE* colors = nullptr;
    const BYTE* mask = nullptr;  // null: a 32-bit image without a mask
    size_t colorStride = 0;
    size_t maskStride = 0;
};

// Checks every size the image claims against what it holds; the reason when it does not hold.
const char* parseDib(const BYTE* data, size_t size, DibLayout& out)
{
    if (size < kInfoHeaderSize)
        return "bitmap header cut short";
    const DWORD headerSize = readLe32(data);
    if (headerSize < kInfoHeaderSize || headerSize > size)
        return "bitmap header size out of range";
    // Read as signed, so that a negative width or height is caught by the range check below.
    const auto width = static_cast<int32_t>(readLe32(data + 4));
    const auto doubleHeight = static_cast<int32_t>(readLe32(data + 8));
    out.bits = readLe16(data + 14);
    DWORD colorsUsed = readLe32(data + 32);
    if (readLe16(data + 12) != 1)
        return "planes not 1";
    if (out.bits != 1 && out.bits != 4 && out.bits != 8 && out.bits != 24 && out.bits != 32)
        return "unsupported bits per pixel";
    if (readLe32(data + 16) != 0)
        return "compressed pixels";
    // The height counts the colour rows and the mask rows.
    if (width <= 0 || width > kMaxSide || doubleHeight <= 0 || doubleHeight % 2 != 0 || doubleHeight / 2 > kMaxSide)
        return "width or height out of range";
    out.width = width;
    out.height = doubleHeight / 2;
    // The palette starts after the header's stated size, which may be more than 40 bytes.
    size_t at = headerSize;
    if (out.bits <= 8) {
        const DWORD most = 1u << out.bits;
        // Zero means a full palette: 2, 16 or 256 colours for 1, 4 or 8 bits.
        if (colorsUsed == 0)
            colorsUsed = most;
        if (colorsUsed > most)
            return "palette larger than the bits allow";
        if (colorsUsed * 4ull > size - at)
            return "palette cut short";
        // The fourth byte of a palette entry is dropped here; dibPixel puts full alpha in its
        // place.
        for (DWORD i = 0; i < colorsUsed; ++i)
            out.palette.push_back(readLe32(data + at + i * 4) & 0x00FFFFFFu);
        at += colorsUsed * 4;
    }
    // Rows are padded to whole 4-byte units. At width 17 and 4 bits, 68 bits round up to 96, so a
    // colour row takes 12 bytes; the mask row with its 17 bits takes 4.
    out.colorStride = static_cast<size_t>((out.width * out.bits + 31) / 32 * 4);
    out.maskStride = static_cast<size_t>((out.width + 31) / 32 * 4);
    const size_t colorBytes = out.colorStride * static_cast<size_t>(out.height);
    if (colorBytes > size - at)
        return "pixels cut short";
    out.colors = data + at;
    at += colorBytes;
    const size_t maskBytes = out.maskStride * static_cast<size_t>(out.height);
    // Only a 32-bit image may lack the mask, since it can carry its own alpha; at lower depths the
    // mask is the only source of transparency.
    if (maskBytes <= size - at)
        out.mask = data + at;
    else if (out.bits != 32)
        return "mask cut short";
    return nullptr;
}

// Gives one pixel as 0xAARRGGBB, not yet premultiplied. Only the 32-bit form takes alpha from the
// file; the others come back opaque and leave transparency to the mask.
uint32_t dibPixel(const DibLayout& d, const BYTE* row, long x)
{
    if (d.bits == 32)
        return readLe32(row + x * 4);
    if (d.bits == 24)
        return 0xFF000000u | (static_cast<uint32_t>(row[x * 3 + 2]) << 16) |
               (static_cast<uint32_t>(row[x * 3 + 1]) << 8) | row[x * 3];
    const long bitOffset = x * d.bits;
    // The leftmost pixel sits in the highest bits. At 4 bits, x = 3 starts at bit 12: byte 1,
    // shift 8 - 4 - 4 = 0, so the low half of that byte.
    const unsigned index = (row[bitOffset / 8] >> (8 - d.bits - bitOffset % 8)) & ((1u << d.bits) - 1);
    // An index beyond a short palette gives black instead of reading past its end.
    return 0xFF000000u | (index < d.palette.size() ? d.palette[index] : 0);
}

cairo_surface_t* decodeDib(const BYTE* data, size_t size, const char*& reason)
{
    DibLayout d;
    if ((reason = parseDib(data, size, d)))
        return nullptr;
    // A 32-bit image whose alpha bytes are all zero would come out invisible, so it is treated as
    // having no alpha and the mask decides. A single non-zero alpha byte makes the image use its
    // own alpha and ignore the mask.
    bool ownAlpha = false;
    if (d.bits == 32) {
        for (long y = 0; y < d.height && !ownAlpha; ++y) {
            for (long x = 0; x < d.width && !ownAlpha; ++x)
                ownAlpha = d.colors[static_cast<size_t>(y) * d.colorStride + x * 4 + 3] != 0;
        }
    }
    cairo_surface_t* out =
            cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(d.width), static_cast<int>(d.height));
    if (cairo_surface_status(out) != CAIRO_STATUS_SUCCESS)
        return out;  // the caller sees the status
    BYTE* pixels = cairo_image_surface_get_data(out);
    const int stride = cairo_image_surface_get_stride(out);
    for (long y = 0; y < d.height; ++y) {
        // Rows run bottom-up, the colour rows first, then the mask rows.
        const size_t fileRow = static_cast<size_t>(d.height - 1 - y);
        const BYTE* colorRow = d.colors + fileRow * d.colorStride;
        const BYTE* maskRow = d.mask ? d.mask + fileRow * d.maskStride : nullptr;
        auto* outRow = reinterpret_cast<uint32_t*>(pixels + y * stride);
        for (long x = 0; x < d.width; ++x) {
            const uint32_t c = dibPixel(d, colorRow, x);
            BYTE alpha = static_cast<BYTE>(c >> 24);
            if (!ownAlpha)
                alpha = maskRow && (maskRow[x / 8] & (0x80 >> (x % 8))) ? 0 : 0xFF;
            outRow[x] =
                    premultiplied(static_cast<BYTE>(c), static_cast<BYTE>(c >> 8), static_cast<BYTE>(c >> 16), alpha);
        }
    }
    // Cairo has to be told that the pixels were written directly, not through its drawing calls.
    cairo_surface_mark_dirty(out);
    return out;
}

// The picture at the size asked, scaled by nearest neighbour when it has another size.
cairo_surface_t* scaled(cairo_surface_t* image, int width, int height)
{
    // A width or height of 0 or less keeps the image at its own size. The function takes over the
    // image: it returns the same surface or destroys it after drawing the scaled one.
    if (width <= 0 || height <= 0 ||
        (cairo_image_surface_get_width(image) == width && cairo_image_surface_get_height(image) == height))
        return image;
    cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(out);
    // The scale must be set before the source, because cairo fixes the source's position and scale
    // by the matrix in force at that moment. Going from 16 to 32 pixels gives a factor of 2.
    cairo_scale(cr, static_cast<double>(width) / cairo_image_surface_get_width(image),
                static_cast<double>(height) / cairo_image_surface_get_height(image));
    cairo_set_source_surface(cr, image, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(image);
    return out;
}

}  // namespace

namespace platform::ui {

// Tests only the two leading fields, so a true result does not promise that loadIconBytes will
// accept the data.
bool isIconFile(const BYTE* data, size_t size)
{
    return data && size >= kDirectorySize && readLe16(data) == 0 && readLe16(data + 2) == 1;
}

HICON loadIconBytes(const BYTE* data, size_t size, int width, int height)
{
    if (!data)
        return refused("no data");
    std::vector<IconEntry> entries;
    if (const char* reason = readDirectory(data, size, entries))
        return refused(reason);
    // Without a wanted size the system icon size guides the choice, but scaled still gets the
    // original arguments, so the chosen image then keeps its own size.
    const IconEntry& entry = nearest(entries, width > 0 ? width : systemMetric(SM_CXICON),
                                     height > 0 ? height : systemMetric(SM_CYICON));
    const BYTE* image = data + entry.offset;
    const char* reason = nullptr;
    // The length test comes first so that the comparison stays inside a very short image.
    cairo_surface_t* surface = entry.size >= 8 && std::memcmp(image, "\x89PNG\r\n\x1A\n", 8) == 0
                                       ? decodePng(image, entry.size, reason)
                                       : decodeDib(image, entry.size, reason);
    if (!surface)
        return refused(reason);
    // A null surface means bad data with a reason; a surface in an error state means cairo could
    // not create it, so the last error differs.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    surface = scaled(surface, width, height);
    auto icon = std::make_shared<BitmapObject>();
    icon->width = cairo_image_surface_get_width(surface);
    icon->height = cairo_image_surface_get_height(surface);
    icon->icon = true;
    icon->surface = surface;
    // Reading and scaling are done by now, so the lock is held only while the icon is registered.
    std::lock_guard lock(gdi().mutex);
    return reinterpret_cast<HICON>(addGdiObject(icon));
}

HICON loadIconFile(LPCWSTR devicePath, int width, int height)
{
    std::vector<BYTE> bytes;
    if (!readDeviceFileBytes(devicePath, "icon file", bytes))
        return nullptr;
    // The byte buffer may go when this returns, as the icon holds decoded pixels and no pointers
    // into the file.
    return loadIconBytes(bytes.data(), bytes.size(), width, height);
}

}  // namespace platform::ui
