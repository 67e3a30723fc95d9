// The gallery's picture of the wait cursor.
#pragma once

#include <filesystem>

namespace gallery {

// The screen with the wait cursor and its caption over the bare desktop, saved as PNG; false,
// with the reason on standard error, when the cursor did not show.
bool saveWaitCursorPicture(const std::filesystem::path& file);

}  // namespace gallery
