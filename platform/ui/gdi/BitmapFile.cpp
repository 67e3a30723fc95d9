// The device's bitmap files: 24 and 32 bits per pixel, 8 bits with a palette, rows bottom-up or
// top-down. A file becomes a DIB section of 24 bits (32 when the file has 32).
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/Utf8.h"
#include "platform/os/files/FileApi.h"
#include "platform/os/process/HandleApi.h"
#include "platform/ui/internal/DeviceFileBytes.h"
#include "platform/ui/internal/GdiState.h"
#include "platform/ui/internal/LittleEndian.h"

namespace {

using platform::ui::readLe16;
using platform::ui::readLe32;

constexpr size_t kFileHeaderSize = 14;
constexpr size_t kInfoHeaderSize = 40;
// Exactly 8192 x 8192 pixels still pass. At 32 bits that many pixels take 256 MiB before any
// header, so such a picture read through loadBitmapFile meets kMaxFileSize first.
constexpr long long kMaxPixels = 1LL << 26;
constexpr DWORD kMaxFileSize = 256u << 20;

// Returns nullptr so that a caller can refuse the data and return in one statement. The reason
// goes to stderr only; the last error is ERROR_INVALID_DATA whichever check failed.
HBITMAP damaged(const char* reason)
{
    std::fprintf(stderr, "window layer: bitmap file refused: %s\n", reason);
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
}

struct BmpLayout {
    long long width = 0;
    long long height = 0;
    bool topDown = false;
    int bits = 0;
    size_t stride = 0;
    size_t pixelOffset = 0;
    // Filled for 8-bit files only, and may hold fewer than 256 entries, so an index must be
    // checked against its size.
    std::vector<RGBQUAD> palette;
};

// Checks every size the file claims against what it holds; the reason when it does not hold.
const char* parseLayout(const BYTE* data, size_t size, BmpLayout& out)
{
    // The fixed-offset reads below all end before byte 54, so this one check covers them.
    if (size < kFileHeaderSize + kInfoHeaderSize)
        return "shorter than its headers";
    if (data[0] != 'B' || data[1] != 'M')
        return "no BM signature";
    const DWORD offBits = readLe32(data + 10);
    const BYTE* info = data + kFileHeaderSize;
    const DWORD infoSize = readLe32(info);
    // The subtraction cannot wrap after the check above. A longer info header is accepted, and its
    // extra bytes are skipped when paletteAt is worked out.
    if (infoSize < kInfoHeaderSize || infoSize > size - kFileHeaderSize)
        return "info header size out of range";
    const auto width = static_cast<LONG>(readLe32(info + 4));
    const auto height = static_cast<LONG>(readLe32(info + 8));
    const WORD planes = readLe16(info + 12);
    const WORD bits = readLe16(info + 14);
    const DWORD compression = readLe32(info + 16);
    DWORD colorsUsed = readLe32(info + 32);
    if (planes != 1)
        return "planes not 1";
    if (bits != 8 && bits != 24 && bits != 32)
        return "unsupported bits per pixel";
    if (compression != BI_RGB && !(compression == BI_BITFIELDS && bits == 32))
        return "compressed pixels";
    if (width <= 0 || height == 0 || height == LONG(0x80000000))
        return "width or height out of range";
    out.width = width;
    // Widened before the sign is dropped. Two 32-bit sizes multiplied as long long cannot
    // overflow, so the pixel limit below is tested on the true product.
    out.height = height < 0 ? -static_cast<long long>(height) : height;
    out.topDown = height < 0;
    out.bits = bits;
    if (out.width * out.height > kMaxPixels)
        return "more pixels than allowed";
    size_t paletteAt = kFileHeaderSize + infoSize;
    if (compression == BI_BITFIELDS && infoSize == kInfoHeaderSize)
        paletteAt += 12;  // the three colour masks follow a short header
    if (bits == 8) {
        if (colorsUsed == 0)
            colorsUsed = 256;
        if (colorsUsed > 256)
            return "palette larger than 256 colours";
        if (paletteAt + colorsUsed * 4ull > size)
            return "palette cut short";
        out.palette.resize(colorsUsed);
        std::memcpy(out.palette.data(), data + paletteAt, colorsUsed * 4ull);
    }
    // Rows are padded to whole 4-byte units: 5 pixels at 24 bits are 120 bits, (120 + 31) / 32
    // gives 4 units, so 16 bytes for 15 of pixels.
    out.stride = static_cast<size_t>((out.width * bits + 31) / 32 * 4);
    out.pixelOffset = offBits;
    // The upper bound has to be tested before the next check, where size - offBits would otherwise
    // wrap to a huge value and let missing pixels through.
    if (offBits < kFileHeaderSize + kInfoHeaderSize || offBits > size)
        return "pixel offset out of range";
    if (out.stride * static_cast<size_t>(out.height) > size - offBits)
        return "pixels cut short";
    return nullptr;
}

}  // namespace

namespace platform::ui {

HBITMAP loadBitmapBytes(const BYTE* data, size_t size)
{
    if (!data)
        return damaged("no data");
    BmpLayout layout;
    if (const char* reason = parseLayout(data, size, layout))
        return damaged(reason);
    BITMAPINFO info {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = static_cast<LONG>(layout.width);
    info.bmiHeader.biHeight = static_cast<LONG>(layout.height);
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = static_cast<WORD>(layout.bits == 32 ? 32 : 24);
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    // CreateDIBSection has already set the last error, which may be lack of memory rather than bad
    // data, so damaged() is not used here.
    if (!bitmap)
        return nullptr;
    const int outBytes = layout.bits == 32 ? 4 : 3;
    // Has to agree with the stride CreateDIBSection works out for itself, since bits points
    // straight into its rows. It differs from layout.stride for 8-bit files: 5 pixels take 8 bytes
    // there and 16 here.
    const size_t outStride = static_cast<size_t>((layout.width * outBytes * 8 + 31) / 32 * 4);
    for (long long row = 0; row < layout.height; ++row) {
        // The section is bottom-up; the file's rows run either way.
        const long long fileRow = layout.topDown ? layout.height - 1 - row : row;
        const BYTE* in = data + layout.pixelOffset + static_cast<size_t>(fileRow) * layout.stride;
        BYTE* out = static_cast<BYTE*>(bits) + static_cast<size_t>(row) * outStride;
        if (layout.bits != 8) {
            std::memcpy(out, in, static_cast<size_t>(layout.width) * outBytes);
            continue;
        }
        for (long long x = 0; x < layout.width; ++x) {
            const BYTE index = in[x];
            const RGBQUAD c = index < layout.palette.size() ? layout.palette[index] : RGBQUAD {0, 0, 0, 0};
            out[x * 3 + 0] = c.rgbBlue;
            out[x * 3 + 1] = c.rgbGreen;
            out[x * 3 + 2] = c.rgbRed;
        }
    }
    // The pixels have reached only the section's own rows; the cairo surface follows when
    // syncFromDib runs.
    return bitmap;
}

bool readDeviceFileBytes(LPCWSTR devicePath, const char* what, std::vector<BYTE>& bytes)
{
    HANDLE file = CreateFileW(devicePath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        // Saved at once, because the conversion and the printing may change the last error before
        // the caller reads it.
        const DWORD error = GetLastError();
        std::fprintf(stderr, "window layer: %s %s cannot be opened (error %u)\n", what,
                     devicePath ? platform::utf16ToUtf8Lossy(devicePath).c_str() : "(none)", error);
        SetLastError(error);
        return false;
    }
    const DWORD size = GetFileSize(file, nullptr);
    bool read = size != INVALID_FILE_SIZE && size <= kMaxFileSize;
    if (read) {
        bytes.resize(size);
        DWORD got = 0;
        // A short read counts as failure. The vector then keeps its new size, so its contents mean
        // something only after a true result.
        read = ReadFile(file, bytes.data(), size, &got, nullptr) && got == size;
    }
    CloseHandle(file);
    if (!read) {
        std::fprintf(stderr, "window layer: %s %s is unreadable or too large\n", what,
                     platform::utf16ToUtf8Lossy(devicePath).c_str());
        SetLastError(ERROR_INVALID_DATA);
    }
    return read;
}

HBITMAP loadBitmapFile(LPCWSTR devicePath)
{
    std::vector<BYTE> bytes;
    if (!readDeviceFileBytes(devicePath, "bitmap file", bytes))
        return nullptr;
    return loadBitmapBytes(bytes.data(), bytes.size());
}

}  // namespace platform::ui
