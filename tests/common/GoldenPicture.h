// Windows compared with golden pictures: the window is saved as PNG in the test's device and
// compared with the picture of the same name kept beside the tests, by ImageMagick's `compare`.
// KX_UPDATE_GOLDEN=1 writes the golden pictures anew (look at them before committing).
#pragma once

#include <string>

#include "common/TempDeviceRoot.h"
#include "platform/ui/UiTypes.h"

// Saves the window as `name` in the device's root and expects it to differ from `goldenFolder`/
// `name` in at most one pixel of 200 (small differences of glyph rendering pass). A failed
// comparison leaves the picture as "kx-failed-<name>" in the temporary folder.
void expectLikeGolden(HWND window, const TempDeviceRoot& device, const std::string& goldenFolder,
                      const std::string& name);
// The same for a picture saved before (host path `actual`) of `area` pixels.
void expectPictureLikeGolden(const std::string& actual, long area, const std::string& goldenFolder,
                             const std::string& name);
