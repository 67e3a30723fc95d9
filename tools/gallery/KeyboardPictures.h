// The soft keyboards of the gallery: each kind of keyboard as it opens, and the accented-letter
// popups over a keyboard, saved as pictures.
#pragma once

#include <filesystem>
#include <string>

namespace gallery {

// Saves "gallery_SCREEN_kb_KIND.png" into the folder for every kind of keyboard: the four letter
// variants, the digits, the digits with compass points and those with fractions.
bool saveKeyboardPictures(const std::filesystem::path& folder, const std::string& screen);
// Saves "gallery_SCREEN_popup_SET_EDGE.png" into the folder: the accented letters of sets 1 and 4
// in lower case over the Latin keyboard, opened from the key at the left and at the right end of
// its top row of letters, each where a long press of that key puts the popup.
bool savePopupPictures(const std::filesystem::path& folder, const std::string& screen);

}  // namespace gallery
