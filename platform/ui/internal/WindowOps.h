// Changes of windows shared by the window functions: invalidation, exposure of the screen, focus
// and activation moves. Functions named ...Locked need the layer's lock; the others must be called
// without it, on the window's own thread.
#pragma once

#include "platform/ui/internal/UiState.h"

namespace platform::ui {

// Adds a region (client coordinates) to the window's update region; children under it follow
// unless the window clips its children (or `allChildren` asks for them anyway).
void invalidateLocked(Window& w, const Region& clientArea, bool erase, bool frame, bool allChildren);
// The whole window: frame, client area and every child.
void invalidateWholeLocked(Window& w);
// Screen area that a window no longer covers: the windows beneath it repaint there.
void exposeScreenLocked(const Region& screenArea, HWND parent);

// Moves focus and activation away from a window that is hidden or destroyed.
void leaveFocusAndActivation(HWND window);
// Activation inside the window's thread (window null deactivates).
HWND activateWindow(HWND window, WORD how);
HWND focusWindow(HWND window);

// Sends WM_PAINT to the window and its children that have something to repaint.
void updateNow(HWND window, bool children);

// The first top-level window of the thread that can take the activation, the owner first.
HWND nextActivationCandidateLocked(const Window& leaving);

}  // namespace platform::ui
