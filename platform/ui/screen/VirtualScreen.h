// The virtual screen's size at run time: a test or the live view emulates another screen type or
// the device turning. The pixel density and the dialog base units follow the new size (see
// internal/ScreenState.h); the screen starts over in the desktop colour, every window is
// repainted, and each top-level window is posted WM_SETTINGCHANGE with SETTINGCHANGE_RESET.
#pragma once

#include "platform/ui/UiTypes.h"

namespace platform::ui {

// 0 x 0 goes back to the size of the device profile. Negative sizes are refused (false).
bool setScreenSize(int width, int height);
SIZE currentScreenSize();

}  // namespace platform::ui
