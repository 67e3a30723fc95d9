// The thread's text probe and what it is told of each text call.
#include "platform/ui/gdi/TextProbeApi.h"

#include <cstdint>
#include <utility>

#include "platform/ui/internal/TextProbe.h"

namespace platform::ui {

namespace {

// Each thread has its own probe, so no lock guards it; an empty function means none is installed.
thread_local TextProbe probe;

// Converts the two corners separately; right and bottom stay exclusive, as meanColor's loops
// expect.
RECT toSurface(const Canvas& canvas, const RECT& rect)
{
    const POINT from = canvas.toSurface(rect.left, rect.top);
    const POINT to = canvas.toSurface(rect.right, rect.bottom);
    return RECT {from.x, from.y, to.x, to.y};
}

// The mean colour of the surface's pixels in the box where the canvas may draw; CLR_INVALID when
// there are none.
COLORREF meanColor(const Canvas& canvas, const RECT& box)
{
    cairo_surface_t* surface = canvas.surface();
    const cairo_format_t format = cairo_image_surface_get_format(surface);
    if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24)
        return CLR_INVALID;
    // Cairo may still hold drawing that has not reached the pixel memory; without the flush the
    // direct reads below could see old pixels.
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    // The box may reach past the clip or the surface's edges. Cutting it to both keeps every read
    // below inside the pixel buffer.
    Region area(box);
    area.intersect(canvas.clip());
    area.intersect(RECT {0, 0, width, height});
    std::uint64_t sum[3] {};
    std::uint64_t count = 0;
    for (const RECT& part : area.rects()) {
        for (int y = part.top; y < part.bottom; ++y) {
            // The stride counts bytes, so the row's address is worked out on the byte pointer
            // before the cast to 32-bit pixels.
            const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
            for (int x = part.left; x < part.right; ++x) {
                // A pixel holds red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7; the top
                // byte is ignored.
                sum[0] += (row[x] >> 16) & 0xFF;
                sum[1] += (row[x] >> 8) & 0xFF;
                sum[2] += row[x] & 0xFF;
                ++count;
            }
        }
    }
    if (count == 0)
        return CLR_INVALID;
    // The division drops the fraction: reds of 10 and 13 give 11.
    return RGB(static_cast<BYTE>(sum[0] / count), static_cast<BYTE>(sum[1] / count), static_cast<BYTE>(sum[2] / count));
}

}  // namespace

TextProbe setTextProbe(TextProbe replacement)
{
    return std::exchange(probe, std::move(replacement));
}

bool textProbeInstalled()
{
    return static_cast<bool>(probe);
}

void reportDrawnText(const Canvas& canvas, std::u16string text, const RECT& box, const RECT* limit, bool shortened,
                     bool opaque)
{
    if (!probe || !canvas.ok())
        return;
    DrawnText drawn;
    const DeviceContext& dc = canvas.dc();
    drawn.window = dc.kind == DeviceContext::Kind::Memory ? nullptr : dc.window;
    drawn.text = std::move(text);
    drawn.box = toSurface(canvas, box);
    if (limit)
        drawn.limit = toSurface(canvas, *limit);
    drawn.surface = SIZE {cairo_image_surface_get_width(canvas.surface()), cairo_image_surface_get_height(canvas.surface())};
    drawn.shortened = shortened;
    // The mask clears the top byte, so a plain colour can't be mistaken for the CLR_INVALID that
    // meanColor may answer.
    drawn.textColor = dc.state.textColor & 0xFFFFFF;
    // Without an opaque fill the pixels are read here, so the report has to come before the glyphs
    // are drawn or they would be mixed into the mean.
    drawn.background = opaque ? dc.state.bkColor & 0xFFFFFF : meanColor(canvas, drawn.box);
    // The probe may draw or measure itself: it runs without itself.
    TextProbe running = std::exchange(probe, nullptr);
    running(drawn);
    probe = std::move(running);
}

}  // namespace platform::ui
