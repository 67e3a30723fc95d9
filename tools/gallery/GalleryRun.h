// Running the gallery's windows: delivering what is queued, saving pictures with the layout check
// of what they show, and saving the screen while a menu runs its own loop.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "platform/ui/UiTypes.h"

namespace gallery {

// Delivers every queued message.
void pump();

// Saves the window's picture into the host file (null window: the whole screen) and keeps the
// layout check's faults of what it shows, named after the file. False when nothing was saved.
bool saveCheckedPng(HWND window, const std::string& file);

// Runs `open`, which opens a menu of `owner` and returns when the menu closes; once the menu has
// painted, the screen is saved into `file` and the menu is closed by escape. False when nothing
// was saved (the menu did not open).
bool saveScreenWhileMenuOpen(HWND owner, const std::filesystem::path& file, const std::function<void()>& open);

}  // namespace gallery
