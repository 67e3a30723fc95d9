// The lines DrawText draws: split at line ends, wrapped at words and shortened with an ellipsis
// as the format asks, measured in a face.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/internal/FontFace.h"

namespace platform::ui {

// `text` has its prefixes and tabs already handled; `width` is the rectangle's width in pixels.
std::vector<std::u16string> layoutTextLines(const FontFace& face, std::u16string text, int width, UINT format);

}  // namespace platform::ui
