// A look at every text the calling thread draws, for checks of how texts sit on their controls
// and stand out from what lies beneath them (the galleries' layout check). Nothing is looked at
// while no probe is installed.
#pragma once

#include <functional>
#include <string>

#include "platform/ui/UiTypes.h"

namespace platform::ui {

// One DrawTextW or ExtTextOutW call (TextOutW included), in the coordinates of the surface the DC
// draws on: the screen for a window's DC, the bitmap for a memory DC.
struct DrawnText {
    HWND window = nullptr;  // the window the DC draws on; null for a memory DC
    std::u16string text;    // the text given, prefixes taken
    // Where the whole text's glyphs need to go, every line, before any ellipsis shortens it.
    RECT box {};
    // The call's own rectangle where it clips to it (DrawTextW without DT_NOCLIP, ExtTextOutW with
    // ETO_CLIPPED); empty otherwise.
    RECT limit {};
    SIZE surface {};         // the size of the surface
    bool shortened = false;  // an ellipsis stood in for part of the text
    COLORREF textColor = 0;
    // The opaque background colour when the call fills one, else the mean colour of the pixels
    // the box covers where the DC may draw, as they were before the text.
    COLORREF background = 0;
};

using TextProbe = std::function<void(const DrawnText&)>;

// Installs the calling thread's probe (an empty one removes it); answers the one it replaces.
TextProbe setTextProbe(TextProbe probe);

}  // namespace platform::ui
