// The gallery's installer wizard: its frame with the application menu open, as a run shows it.
#pragma once

#include <filesystem>
#include <string>

namespace gallery {

// Saves "gallery_<screen>_wizard.png" into the folder: the wizard of a small project, without a
// page, its menu open.
bool saveWizardPictures(const std::filesystem::path& folder, const std::string& screen);

}  // namespace gallery
