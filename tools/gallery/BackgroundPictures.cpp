#include "tools/gallery/BackgroundPictures.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <set>
#include <system_error>

#include "platform/base/Utf8.h"
#include "source_vk/vkUiUtils/ColorSchemes.h"
#include "source_vk/vkUiUtils/DlgPainter.h"
#include "source_vk/vkUiUtils/ScreenTypes.h"

namespace gallery {

namespace {

struct PictureSize {
    int width = 0;
    int height = 0;
};

PictureSize pictureSize(int screenType)
{
    switch (screenType) {
    case SCREEN_QVGA:
        return {320, 240};
    case SCREEN_PPC:
        return {480, 640};
    case SCREEN_PPC_WIDE:
        return {640, 480};
    default:
        return {};
    }
}

// The colour moved `steps` tones away from its value: darker for a light colour, lighter for a
// dark one, so that the tones stay readable under the scheme's text.
COLORREF tone(COLORREF color, int steps)
{
    HsvColor hsv = toHsv(color);
    const int step = hsv.value > 127 ? -12 : 12;
    hsv.value = std::clamp(hsv.value + steps * step, 0, 255);
    return fromHsv(hsv);
}

// The picture's design: a band along the top with a thin line in the frame colour under it, and
// three arcs around the bottom-right corner, each a tone further from the background colour.
class Design {
public:
    explicit Design(PictureSize size)
        : size_(size),
          band_(headingBandHeight(size.height)),
          line_(std::max(2, size.height / 160)),
          frame_(getThemeColor(4))
    {
        for (int steps = 0; steps < 4; ++steps)
            tones_[steps] = tone(getThemeColor(0), steps);
        const int shorter = std::min(size.width, size.height);
        radii_[0] = shorter * 95 / 100;
        radii_[1] = shorter * 62 / 100;
        radii_[2] = shorter * 30 / 100;
    }

    COLORREF at(int x, int y) const
    {
        if (y < band_)
            return tones_[2];
        if (y < band_ + line_)
            return frame_;
        const long dx = size_.width - x;
        const long dy = size_.height - y;
        const long distance = dx * dx + dy * dy;
        int steps = 0;
        for (int radius : radii_)
            steps += distance < static_cast<long>(radius) * radius;
        return tones_[steps];
    }

private:
    PictureSize size_;
    int band_;
    int line_;
    COLORREF frame_;
    COLORREF tones_[4] {};  // the background colour and the three tones of the arcs
    int radii_[3] {};
};

void put16(std::string& out, size_t at, unsigned value)
{
    out[at] = static_cast<char>(value & 0xFF);
    out[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}

void put32(std::string& out, size_t at, unsigned value)
{
    put16(out, at, value & 0xFFFF);
    put16(out, at + 2, value >> 16);
}

}  // namespace

std::string makeBackgroundBmp(int screenType)
{
    const PictureSize size = pictureSize(screenType);
    if (size.width == 0)
        return {};
    const Design design(size);
    const unsigned stride = (static_cast<unsigned>(size.width) * 3 + 3) / 4 * 4;
    const unsigned pixelBytes = stride * static_cast<unsigned>(size.height);
    std::string out(54, '\0');
    out[0] = 'B';
    out[1] = 'M';
    put32(out, 2, 54 + pixelBytes);  // file size
    put32(out, 10, 54);              // offset of the pixels
    put32(out, 14, 40);              // size of the information header
    put32(out, 18, static_cast<unsigned>(size.width));
    put32(out, 22, static_cast<unsigned>(size.height));  // positive: bottom row first
    put16(out, 26, 1);                                   // planes
    put16(out, 28, 24);                                  // bits per pixel
    put32(out, 34, pixelBytes);
    out.reserve(54 + pixelBytes);
    std::string row(stride, '\0');
    for (int y = size.height - 1; y >= 0; --y) {
        for (int x = 0; x < size.width; ++x) {
            const COLORREF c = design.at(x, y);
            row[static_cast<size_t>(x) * 3] = static_cast<char>(GetBValue(c));
            row[static_cast<size_t>(x) * 3 + 1] = static_cast<char>(GetGValue(c));
            row[static_cast<size_t>(x) * 3 + 2] = static_cast<char>(GetRValue(c));
        }
        out += row;
    }
    return out;
}

bool writeBackgroundPicture(const std::filesystem::path& folder, int screenType)
{
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    const std::string bytes = makeBackgroundBmp(screenType);
    const std::filesystem::path path =
            folder / platform::utf16ToUtf8Lossy(getBackgroundPictureName(screenType).GetString());
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (bytes.empty() || !file.write(bytes.data(), static_cast<std::streamsize>(bytes.size())).flush()) {
        std::fprintf(stderr, "The background picture %s cannot be written\n", path.c_str());
        return false;
    }
    return true;
}

bool writeBackgroundPictures(const std::filesystem::path& folder, int screenType)
{
    const int previous = getColorScheme();
    bool written = true;
    // The dark scheme and the neutral one share the name without a suffix. The dark scheme draws
    // it: it is the project theme that reads it, and its white text needs a dark picture, while the
    // neutral colours come with a plain fill and no picture where the own-brand skin is off.
    std::set<CString> names;
    for (int scheme : {0, 1, 2, 3, 4, kNeutralColorScheme}) {
        switchColorScheme(scheme);
        if (names.insert(getBackgroundPictureName(screenType)).second && !writeBackgroundPicture(folder, screenType)) {
            written = false;
            break;
        }
    }
    switchColorScheme(previous);
    return written;
}

}  // namespace gallery
