// The gallery's toolkit dialogs: a dialog with its drawn title bar (with and without the
// own-brand skin), a dialog opened from it, its application menu open, and a host with a page
// that shows a JPEG photograph. Also the photograph itself, drawn here and compressed by the
// build.
#pragma once

#include <filesystem>
#include <string>

namespace gallery {

// The photograph as the bytes of a binary PPM file (kPhotoWidth x kPhotoHeight).
constexpr int kPhotoWidth = 240;
constexpr int kPhotoHeight = 180;
std::string makePhotoPpm();

// Saves "gallery_SCREEN_titled.png", "_titled_plain.png", "_nested.png", "_appmenu.png" and
// "_page.png" into the host folder; `photo` is the device path of the JPEG the page shows. False,
// with the reason on standard error, when a dialog cannot be made or a picture saved.
bool saveDialogPictures(const std::filesystem::path& folder, const std::string& screen, const char16_t* photo);

}  // namespace gallery
