// The gallery's open-file dialog: a small device folder of folders and files shown in list view,
// in report view and in folder mode.
#pragma once

#include <filesystem>
#include <string>

namespace gallery {

// Lays out "\Survey" on the device and saves "gallery_SCREEN_ofd_list.png", "_ofd_report.png" and
// "_ofd_folder.png" into the host folder. False, with the reason on standard error, when the
// folder cannot be laid out or a picture saved.
bool saveOpenFilePictures(const std::filesystem::path& folder, const std::string& screen);

}  // namespace gallery
