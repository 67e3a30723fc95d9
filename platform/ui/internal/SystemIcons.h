// The device's own icons for its message boxes (error, question, warning, information), drawn
// by the layer at the screen's icon size. The icons are shared: callers never destroy them.
#pragma once

#include "platform/ui/gdi/GdiApi.h"

namespace platform::ui {

enum class SystemIcon { Error, Question, Warning, Information };

// The icon at `size` pixels square; null when no picture could be made.
HICON systemIcon(SystemIcon kind, int size);

}  // namespace platform::ui
