// The virtual screen as the window layer sees it: its size, pixel density and dialog base units
// (from the device profile, or as a test or the live view set them at run time) and the system
// metrics that follow from them.
//
// Device profile keys (platform/os/device/DeviceProfile.h), section [Screen]:
//   Width, Height            the screen in pixels (default 480 x 640)
//   Dpi                      pixels per inch (default 96 for screens up to 320 x 240, else 192)
//   DialogBaseUnitX, DialogBaseUnitY
//                            the dialog base units of the screen type (default 7 x 14 at 96 dpi,
//                            14 x 28 at 192 dpi: a 183 x 137 dialog fills a landscape screen)
#pragma once

#include "platform/ui/internal/Region.h"

namespace platform::ui {

SIZE screenSize();
int screenDpi();
SIZE dialogBaseUnits();
// Screen size, dpi and base units after a change at run time (0: from the profile again).
void overrideScreen(int width, int height, int dpi, int baseX, int baseY);
// Brings the desktop window to the screen's current size (after setScreenSize, or when the device
// profile is read anew); on a change the screen is repainted and each top-level window is posted
// WM_SETTINGCHANGE with SETTINGCHANGE_RESET. False when the size was already the screen's.
bool followScreenSize();
// A metric of GetSystemMetrics; 0 for one the device does not know.
int systemMetric(int index);

// Fills the parts of the screen that no window covers with the desktop's colour.
void paintDesktop(const Region& screenArea);

}  // namespace platform::ui
