// Feeds arbitrary bytes to the JPEG loader as a device file, with a scale and a crop taken from
// the input's first bytes. Whatever loads must be a bitmap of the size reported, whose every
// pixel row can be read; whatever fails must leave nothing behind.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "fuzz/FuzzDeviceRoot.h"
#include "platform/ui/gdi/GdiApi.h"
#include "source_vk/JPEG_LIB/JpegInterface.h"

namespace {

const std::filesystem::path& deviceRoot()
{
    static const std::filesystem::path root = [] {
        std::filesystem::path made = makeFuzzDeviceRootWithLog("kx-fuzz-jpeg");
        // A small device: large pictures are refused by its memory rather than decoded.
        std::filesystem::create_directories(made / ".device");
        std::ofstream(made / ".device/profile.ini") << "[Memory]\nAvailPhys=16777216\n";
        platform::resetDeviceRootForTests();
        return made;
    }();
    return root;
}

int16_t edge(const uint8_t* data)
{
    int16_t value;
    std::memcpy(&value, data, sizeof value);
    return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    constexpr size_t kSettings = 10;  // scale, crop flag, four 16-bit edges
    if (size < kSettings)
        return 0;
    const int scale = static_cast<int8_t>(data[0]) % 12;
    const RECT crop {edge(data + 2), edge(data + 4), edge(data + 6), edge(data + 8)};
    std::ofstream(deviceRoot() / "picture.jpg", std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(data + kSettings), static_cast<std::streamsize>(size - kSettings));

    CJpegInterface jpeg;
    if (!jpeg.open(u"\\picture.jpg"))
        return 0;
    // Pictures above 4 megapixels take longer to decode than a fuzz run allows; the tests cover them.
    if (static_cast<long long>(jpeg.getImageWidth()) * jpeg.getImageHeight() > (4LL << 20))
        return 0;
    if (!jpeg.loadImage(scale, (data[1] & 1) ? &crop : nullptr)) {
        if (jpeg.getBitmap() || jpeg.getPixels() || jpeg.loadImage(1, nullptr))
            std::abort();
        return 0;
    }
    BITMAP bm {};
    if (GetObjectW(jpeg.getBitmap(), sizeof bm, &bm) != static_cast<int>(sizeof bm) ||
        bm.bmWidth != jpeg.getLoadedWidth() || bm.bmHeight != jpeg.getLoadedHeight() || bm.bmBitsPixel != 24)
        std::abort();
    volatile uint8_t sum = 0;
    const size_t bytes = static_cast<size_t>(bm.bmWidthBytes) * static_cast<size_t>(bm.bmHeight);
    for (size_t i = 0; i < bytes; ++i)
        sum = sum + jpeg.getPixels()[i];
    return 0;
}
