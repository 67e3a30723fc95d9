// The gallery's message boxes: each box type as the user sees it.
#pragma once

#include <filesystem>
#include <string>

namespace gallery {

// Saves "gallery_<screen>_box<type>.png" for the types 0 to 5 into the folder, each box run as
// the toolkit runs it and closed once it has painted.
bool saveMessageBoxPictures(const std::filesystem::path& folder, const std::string& screen);

}  // namespace gallery
