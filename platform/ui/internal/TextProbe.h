// The text calls' side of the thread's text probe (platform/ui/gdi/TextProbeApi.h).
#pragma once

#include <string>

#include "platform/ui/internal/Canvas.h"

namespace platform::ui {

// True while the calling thread has a probe: the calls then work out what they report.
bool textProbeInstalled();
// Reports a call about to draw on the canvas: the box its whole text needs and the rectangle it
// clips to (null: none), both logical; `opaque` when the call fills the DC's background colour
// under the text. Called before anything is drawn, so that the pixels beneath are still there.
void reportDrawnText(const Canvas& canvas, std::u16string text, const RECT& box, const RECT* limit, bool shortened,
                     bool opaque);

}  // namespace platform::ui
