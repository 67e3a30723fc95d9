// The toolkit's colours: six schemes of 32 colours, ten button styles that replace the button
// faces, the process-wide current scheme and the platform system colours that follow it, and a
// small RGB to hue, saturation and value conversion used to dim text.
#pragma once

#include <functional>

#include "platform/base/CString.h"
#include "platform/ui/UiTypes.h"

constexpr int kColorSchemeCount = 6;
constexpr int kNeutralColorScheme = 5;  // every lookup while the own-brand skin is off
constexpr int kThemeColorCount = 32;
constexpr int kButtonStyleCount = 11;  // 0 takes the scheme's colours

// The colour of the index (0 to 31) in the current scheme. An index outside the table is a
// caller's fault: reported, and black.
COLORREF getThemeColor(int index);
// For styles 1 to 10 and the indices 15 to 18 and 24 the style's own colour, else getThemeColor.
// A style outside 0 to 10 is reported and takes the scheme's colour.
COLORREF getButtonStyleColor(int style, int index);
int getColorScheme();  // 3 at start
// "_cs1" to "_cs4" for the schemes 1 to 4, else empty: part of the background picture's name.
CString getColorSchemeSuffix();

// Makes the scheme current (a negative one, one above 5 or the current one change nothing; with
// the partner-skin debug switch "NoltDemo" every switch selects scheme 1), sets the system colours
// and runs the reload hook and reloads a loaded title-bar picture, so that the themed pictures
// follow.
void switchColorScheme(int scheme);
// Sets scroll bar, button face, highlight, highlight text, grey text and window text in one call,
// and only when one of them differs from the present value.
void applySystemColors();

// What switchColorScheme runs after a real switch: the dialog background reloads for the new
// scheme. Installed by the painter; none removes it.
void setColorSchemeReloadHook(std::function<void()> hook);

// A colour as hue (1/512 degree: 30720 a sector of 60 degrees, 0 to 184319; 65535 for a grey),
// saturation and value (0 to 255).
struct HsvColor {
    int hue = 0;
    int saturation = 0;
    int value = 0;
};
HsvColor toHsv(COLORREF color);
// The hue is taken modulo the circle; saturation and value are clamped to 0 to 255.
COLORREF fromHsv(const HsvColor& color);
// The colour with its value replaced by fraction x 255 (clamped to 0 to 255).
COLORREF withBrightness(COLORREF color, float fraction);
