// Feeds arbitrary bytes to the bitmap-file and icon-file readers. Whatever loads must be a
// picture of the size the header claims, whose every pixel can be read or drawn.
#include <cstdint>
#include <cstdlib>

#include "FuzzDeviceRoot.h"
#include "platform/ui/gdi/GdiApi.h"

namespace {

void checkBitmap(const uint8_t* data, size_t size)
{
    HBITMAP bitmap = platform::ui::loadBitmapBytes(data, size);
    // Refusing the bytes is a valid outcome, and no handle exists yet that would need releasing.
    if (!bitmap)
        return;
    BITMAP bm {};
    if (GetObjectW(bitmap, sizeof(bm), &bm) != static_cast<int>(sizeof(bm)) || bm.bmWidth <= 0 || bm.bmHeight <= 0)
        std::abort();
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    // Only the far corner is read: for a 3 by 2 bitmap that is (2, 1), the last valid position,
    // and CLR_INVALID there means the pixel cannot be reached.
    if (GetPixel(dc, bm.bmWidth - 1, bm.bmHeight - 1) == CLR_INVALID)
        std::abort();
    // GDI does not delete a bitmap that is still selected into a device context, so the old one
    // goes back first; otherwise handles would pile up over the fuzzer's many runs in one process.
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);
}

void checkIcon(const uint8_t* data, size_t size)
{
    HICON icon = platform::ui::loadIconBytes(data, size);
    if (!icon)
        return;
    BITMAP bm {};
    if (GetObjectW(reinterpret_cast<HGDIOBJ>(icon), sizeof(bm), &bm) != static_cast<int>(sizeof(bm)) ||
        bm.bmWidth <= 0 || bm.bmHeight <= 0)
        std::abort();
    HDC dc = CreateCompatibleDC(nullptr);
    // The icon is scaled to a fixed 4 by 4 target, so the target's size never depends on the
    // input.
    HBITMAP target = CreateCompatibleBitmap(dc, 4, 4);
    HGDIOBJ old = SelectObject(dc, target);
    if (!DrawIconEx(dc, 0, 0, icon, 4, 4, 0, nullptr, DI_NORMAL))
        std::abort();
    SelectObject(dc, old);
    DeleteObject(target);
    DeleteDC(dc);
    DestroyIcon(icon);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    makeFuzzDeviceRoot("kx-fuzz-bitmap");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A refusal returns only from its own check, so the same bytes still reach the icon reader.
    checkBitmap(data, size);
    checkIcon(data, size);
    return 0;
}
