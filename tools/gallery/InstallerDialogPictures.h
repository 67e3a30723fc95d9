// The installer's small dialogs as the user sees them: the About box, the files-in-use and
// file-exists dialogs and the two text viewers, drawn from the installer's resource module.
#pragma once

#include <filesystem>
#include <string>

namespace gallery {

// Saves "gallery_<screen>_inst_<name>.png" for the names about, inuse, exists, notes and details
// into the folder, each dialog run modally and closed once it has painted.
bool saveInstallerDialogPictures(const std::filesystem::path& folder, const std::string& screen);

}  // namespace gallery
