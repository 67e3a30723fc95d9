// The toolkit's background pictures, drawn here rather than shipped: flat bands and arcs in tones
// of a scheme's background colour, written as 24-bit BMP files under the names the dialog painter
// looks for.
#pragma once

#include <filesystem>
#include <string>

namespace gallery {

// The height of the band along the top of a picture (or a screen) of the height: the dialog puts
// its heading there.
constexpr int headingBandHeight(int height)
{
    return height / 9;
}

// The picture of the screen type (QVGA 320 x 240, PPC 480 x 640, PPC Wide 640 x 480; the painter
// stretches it over larger screens of its type) in the current colour scheme, as the bytes of a
// 24-bit BMP file. Empty for a type that has no picture (IC, never detected).
std::string makeBackgroundBmp(int screenType);

// Writes the current scheme's picture for the screen type into the host folder (created when
// missing), under the name the painter reads for it. False, with the reason on standard error,
// when it cannot be written.
bool writeBackgroundPicture(const std::filesystem::path& folder, int screenType);

// Writes the pictures of every scheme for the screen type into the host folder (created when
// missing), under the painter's names; the name the dark and the neutral scheme share holds the
// dark scheme's picture. The scheme current before comes back. False, with the reason on standard
// error, when a file cannot be written.
bool writeBackgroundPictures(const std::filesystem::path& folder, int screenType);

}  // namespace gallery
