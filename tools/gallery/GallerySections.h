// The gallery's sections: each one fills its cell of the dialog with one part of the toolkit.
// A new part of the toolkit gets a function here and a row in the list.
#pragma once

#include <span>

#include "platform/ui/UiTypes.h"

namespace gallery {

class GalleryDialog;

struct Section {
    const char16_t* heading;
    // Fills the cell (below the heading) of the dialog.
    void (*fill)(GalleryDialog& dialog, const RECT& cell);
};

// The sections of the drawing page in the order the grid shows them.
std::span<const Section> gallerySections();
// The sections of the controls page: each themed control in its states.
std::span<const Section> controlSections();
// The sections of the lists page: combo boxes, the check list, a pressed header, the three-state
// tree, and their disabled looks.
std::span<const Section> listSections();

}  // namespace gallery
