// How the controls of a shown window sit, checked as a person looks at them: every control lies on
// the screen and inside its parent, every text fits its control (measured by the text calls the
// controls draw with, as they draw), no two controls that show text overlap, and each enabled
// control's text stands out from what lies beneath it (contrast 3:1 at least). The galleries check
// every picture they save; their test compares the faults with the ones it knows of.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/UiTypes.h"

namespace layout {

// A fault, one line: "PICTURE ID KIND: CLASS \"TEXT\" DETAIL", KIND one of "off-screen",
// "outside-parent", "cut", "overlap", "contrast" (ID the control's id, -1 for the window checked).
using Faults = std::vector<std::string>;

// Repaints the window and each of its visible children in turn, watching their text calls, and
// answers the faults found, each named with the picture's name.
Faults checkWindow(HWND window, const std::string& picture);
// The same for every visible top-level window on the screen (a picture of the whole screen).
Faults checkScreen(const std::string& picture);

// The faults of every picture the process checked, kept in the order found.
void record(const Faults& faults);
// Writes the recorded faults, one a line, to the host file; false, with the reason on standard
// error, when it cannot be written.
bool writeRecorded(const std::string& hostPath);

// The contrast ratio of two colours (1 to 21), from their relative luminance.
double contrastRatio(COLORREF a, COLORREF b);

}  // namespace layout
