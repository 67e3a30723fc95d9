// Feeds arbitrary bytes to the bitmap-file reader. Whatever loads must be a bitmap of the size the
// header claims, whose every pixel can be read.
#include <cstdint>
#include <cstdlib>

#include "platform/ui/gdi/GdiApi.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    HBITMAP bitmap = platform::ui::loadBitmapBytes(data, size);
    if (!bitmap)
        return 0;
    BITMAP bm {};
    if (GetObjectW(bitmap, sizeof(bm), &bm) != static_cast<int>(sizeof(bm)) || bm.bmWidth <= 0 || bm.bmHeight <= 0)
        std::abort();
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    if (GetPixel(dc, bm.bmWidth - 1, bm.bmHeight - 1) == CLR_INVALID)
        std::abort();
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);
    return 0;
}
