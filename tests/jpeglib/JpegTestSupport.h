// Pictures for the JPEG tests: generated pixels compressed by cjpeg into the test's own device
// root (a temporary folder), and djpeg's BMP output of the same file as the reference decode.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/PeerProgram.h"
#include "common/ResourceWatch.h"
#include "platform/ui/gdi/GdiApi.h"
#include "source_vk/JPEG_LIB/JpegInterface.h"
#include "zelutils/fs/TestDevice.h"

// A decoded picture: rows bottom-up, blue, green, red, each padded to 4 bytes.
struct RowPicture {
    int width = 0;
    int height = 0;
    std::string pixels;

    size_t stride() const { return (static_cast<size_t>(width) * 3 + 3) / 4 * 4; }
    // The rectangle [left, right) x [top, bottom) of the picture (top-down coordinates), laid
    // out as a bitmap of its own.
    RowPicture cut(int left, int top, int right, int bottom) const
    {
        RowPicture part;
        part.width = right - left;
        part.height = bottom - top;
        part.pixels.assign(part.stride() * part.height, '\0');
        for (int row = 0; row < part.height; ++row) {
            const int y = bottom - 1 - row;
            const size_t from = (height - 1 - y) * stride() + 3 * static_cast<size_t>(left);
            part.pixels.replace(row * part.stride(), 3 * part.width, pixels, from, 3 * part.width);
        }
        return part;
    }
};

// What a load left in the object, padding bytes set to 0 so that it compares with a cut.
inline RowPicture loaded(const CJpegInterface& jpeg)
{
    RowPicture picture;
    picture.width = jpeg.getLoadedWidth();
    picture.height = jpeg.getLoadedHeight();
    if (!jpeg.getPixels())
        return picture;
    picture.pixels.assign(reinterpret_cast<const char*>(jpeg.getPixels()), picture.stride() * picture.height);
    for (int row = 0; row < picture.height; ++row)
        std::fill_n(picture.pixels.begin() + row * picture.stride() + 3 * picture.width,
                    picture.stride() - 3 * picture.width, '\0');
    return picture;
}

// The first byte where two decodes differ, for a readable failure.
inline ::testing::AssertionResult samePixels(const RowPicture& actual, const RowPicture& expected)
{
    if (actual.width != expected.width || actual.height != expected.height)
        return ::testing::AssertionFailure() << "size " << actual.width << " x " << actual.height << ", expected "
                                             << expected.width << " x " << expected.height;
    for (size_t i = 0; i < expected.pixels.size(); ++i) {
        if (i >= actual.pixels.size() || actual.pixels[i] != expected.pixels[i])
            return ::testing::AssertionFailure()
                   << "first difference at byte " << i << " (row " << i / expected.stride() << " from the bottom)";
    }
    return ::testing::AssertionSuccess();
}

class JpegDevice : public TestDevice {
public:
    JpegDevice() : TestDevice("kx-jpeg") { mkdir("pics"); }

    // A picture of smooth gradients with some grain, as binary PPM.
    static std::string ppm(int width, int height)
    {
        std::string out = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
        std::uint32_t seed = 12345;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                seed = seed * 1103515245u + 12345u;
                const int grain = static_cast<int>((seed >> 16) % 32);
                out += static_cast<char>((x * 255 / std::max(width - 1, 1) + grain) & 0xFF);
                out += static_cast<char>((y * 255 / std::max(height - 1, 1) + 2 * grain) & 0xFF);
                out += static_cast<char>(((x + y) * 4 + grain) & 0xFF);
            }
        }
        return out;
    }

    // Compresses a width x height picture with cjpeg and the given options into
    // "\pics\<name>.jpg"; answers its device path.
    std::u16string make(const std::string& name, int width, int height, const std::vector<std::string>& options)
    {
        write("pics/" + name + ".ppm", ppm(width, height));
        std::vector<std::string> command {"cjpeg"};
        command.insert(command.end(), options.begin(), options.end());
        command.insert(command.end(), {"-outfile", hostJpeg(name), host("pics/" + name + ".ppm").string()});
        const PeerResult result = runPeer(command);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        return devicePath(name);
    }

    std::string hostJpeg(const std::string& name) const { return host("pics/" + name + ".jpg").string(); }
    static std::u16string devicePath(const std::string& name)
    {
        return u"\\pics\\" + std::u16string(name.begin(), name.end()) + u".jpg";
    }

    // djpeg's decode with the fast transform at 1 / scale, read from its BMP. An empty picture
    // when djpeg gave up on the file (its exit status 1; 2 only reports warnings).
    RowPicture reference(const std::string& name, int scale)
    {
        const std::string bmp = host("pics/" + name + ".bmp").string();
        std::filesystem::remove(bmp);
        const PeerResult result = runPeer({"djpeg", "-dct", "fast", "-scale", "1/" + std::to_string(scale), "-bmp",
                                           "-outfile", bmp, hostJpeg(name)});
        RowPicture picture;
        if (result.exitCode == 1)
            return picture;
        const std::string file = readHost(bmp);
        if (file.size() < 54 || file.compare(0, 2, "BM") != 0 || file[28] != 24) {
            ADD_FAILURE() << "djpeg wrote no 24-bit BMP for " << name << ": " << result.err;
            return picture;
        }
        const auto number = [&file](size_t at) {
            return static_cast<int>(static_cast<std::uint8_t>(file[at]) | static_cast<std::uint8_t>(file[at + 1]) << 8 |
                                    static_cast<std::uint8_t>(file[at + 2]) << 16 |
                                    static_cast<std::uint32_t>(static_cast<std::uint8_t>(file[at + 3])) << 24);
        };
        picture.width = number(18);
        picture.height = number(22);
        picture.pixels = file.substr(static_cast<size_t>(number(10)), picture.stride() * picture.height);
        return picture;
    }
};
