// The device shell's switches as the toolkit's dialogs use them: full-screen mode with or without
// the input-panel button, and the tap-and-hold gesture.
#pragma once

#include "platform/ui/UiTypes.h"

// Brings the window to the front. Showing the input-panel button asks only for that; otherwise the
// input panel goes down and the task bar, the input-panel button and the window's shell menu bar
// are hidden. Nothing without a window.
void setShellFullScreen(HWND window, bool showInputPanelButton);

// True when the pen, down at (x, y) in the window's client coordinates, is held there for the
// shell's context-menu gesture. Asked while the pen-down message is handled.
bool isTapAndHold(HWND window, int x, int y);
