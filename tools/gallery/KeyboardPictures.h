// The soft keyboards of the gallery: each kind of keyboard as it opens, saved as a picture.
#pragma once

#include <filesystem>
#include <string>

namespace gallery {

// Saves "gallery_SCREEN_kb_KIND.png" into the folder for every kind of keyboard: the four letter
// variants, the digits, the digits with compass points and those with fractions.
bool saveKeyboardPictures(const std::filesystem::path& folder, const std::string& screen);

}  // namespace gallery
