// Pictures of the virtual screen: the whole screen, or the part a window covers, saved as a PNG
// file on the host (tests and the demo look at them). Windows draw straight onto the screen, so
// a picture shows what the user would see, windows above included.
#pragma once

#include <string>

#include "platform/ui/UiTypes.h"

namespace platform::ui {

// False, with the reason logged, when the file cannot be written or the window is unknown
// (ERROR_INVALID_WINDOW_HANDLE) or lies off the screen.
bool saveScreenPng(const std::string& hostPath);
bool saveWindowPng(HWND window, const std::string& hostPath);

// One pixel of the screen; CLR_INVALID off the screen.
COLORREF screenPixel(int x, int y);

}  // namespace platform::ui
