// The live view: the virtual screen shown in one X11 window, its pointer and keys turned into
// injected input. An option of the program for a person to look at and use the emulated device;
// the layer runs headless without it. While it runs, message boxes are shown instead of answered.
#pragma once

#include <string>

namespace platform::ui {

// Opens the display (empty: $DISPLAY) and starts the view's thread; false, with the reason
// logged, when no display can be opened or the view already runs.
bool startLiveView(const std::string& display = std::string());
// Closes the window and joins the thread; nothing when the view does not run.
void stopLiveView();
bool liveViewRunning();
// The pictures the running view has sent to its window (each the part of the screen that changed
// or that X asked for again); 0 when the view does not run. The view sends none while the screen
// stands still.
unsigned long liveViewFrames();

// The title of the view's X11 window.
constexpr const char* kLiveViewTitle = "KX device";

}  // namespace platform::ui
