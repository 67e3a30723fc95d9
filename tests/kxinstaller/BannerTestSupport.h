// Banner pictures made in the tests: bitmap files of 24 bits and JPEG files from the host's
// encoder, both from a colour for each pixel; and a full-screen host window for banner windows.
#pragma once

#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/gdi/GdiApi.h"
#include "platform/ui/window/InputApi.h"
#include "platform/ui/window/WindowApi.h"
#include "platform_ui/UiTestSupport.h"

namespace bannertest {

using PixelColor = std::function<COLORREF(int x, int y)>;

inline void putLe(std::string& out, size_t at, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out[at + i] = static_cast<char>(value >> (8 * i) & 0xFF);
}

// A 24-bit bitmap file, rows bottom-up.
inline std::string bmpFile(int width, int height, const PixelColor& color)
{
    const size_t stride = (static_cast<size_t>(width) * 3 + 3) / 4 * 4;
    std::string out(54 + stride * height, '\0');
    out[0] = 'B';
    out[1] = 'M';
    putLe(out, 2, static_cast<std::uint32_t>(out.size()), 4);
    putLe(out, 10, 54, 4);
    putLe(out, 14, 40, 4);
    putLe(out, 18, static_cast<std::uint32_t>(width), 4);
    putLe(out, 22, static_cast<std::uint32_t>(height), 4);
    putLe(out, 26, 1, 2);
    putLe(out, 28, 24, 2);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const COLORREF c = color(x, y);
            const size_t at = 54 + (height - 1 - y) * stride + 3 * static_cast<size_t>(x);
            out[at] = static_cast<char>(GetBValue(c));
            out[at + 1] = static_cast<char>(GetGValue(c));
            out[at + 2] = static_cast<char>(GetRValue(c));
        }
    }
    return out;
}

// A JPEG file of quality 100, baseline or in libjpeg's progression of ten scans.
inline std::string jpegFile(int width, int height, const PixelColor& color, bool progressive = false)
{
    jpeg_compress_struct info {};
    jpeg_error_mgr errors {};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 100, TRUE);
    if (progressive)
        jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPLE> line(static_cast<size_t>(width) * 3);
    while (info.next_scanline < info.image_height) {
        const int y = static_cast<int>(info.next_scanline);
        for (int x = 0; x < width; ++x) {
            const COLORREF c = color(x, y);
            line[3 * x] = GetRValue(c);
            line[3 * x + 1] = GetGValue(c);
            line[3 * x + 2] = GetBValue(c);
        }
        JSAMPROW row = line.data();
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    std::string bytes(reinterpret_cast<const char*>(out), size);
    jpeg_destroy_compress(&info);
    std::free(out);
    return bytes;
}

inline PixelColor solid(COLORREF color)
{
    return [color](int, int) { return color; };
}

// Four blocks split at (splitX, splitY): red, blue above; green, yellow below.
inline PixelColor quarters(int splitX, int splitY)
{
    return [=](int x, int y) {
        if (y < splitY)
            return x < splitX ? RGB(255, 0, 0) : RGB(0, 0, 255);
        return x < splitX ? RGB(0, 255, 0) : RGB(255, 255, 0);
    };
}

// The colours are within a JPEG's rounding of each other.
inline bool near(COLORREF a, COLORREF b, int tolerance = 12)
{
    const auto close = [tolerance](int x, int y) { return std::abs(x - y) <= tolerance; };
    return close(GetRValue(a), GetRValue(b)) && close(GetGValue(a), GetGValue(b)) && close(GetBValue(a), GetBValue(b));
}

constexpr COLORREF kHostBackground = RGB(40, 40, 40);

// A shown, foreground top-level window over the whole screen in one dark colour.
inline HWND makeBannerHost()
{
    static const bool registered = [] {
        WNDCLASSW wc {};
        wc.lpfnWndProc = DefWindowProcW;
        wc.lpszClassName = u"KxBannerHost";
        wc.hbrBackground = CreateSolidBrush(kHostBackground);
        return RegisterClassW(&wc) != 0;
    }();
    if (!registered)
        return nullptr;
    HWND host = CreateWindowExW(0, u"KxBannerHost", u"Host", WS_POPUP | WS_VISIBLE, 0, 0, 480, 640, nullptr, nullptr,
                                nullptr, nullptr);
    SetForegroundWindow(host);
    uitest::pump();
    return host;
}

}  // namespace bannertest
