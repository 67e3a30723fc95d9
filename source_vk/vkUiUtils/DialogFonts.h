// The toolkit's shared dialog fonts: the font of the screen type's probe dialog, once normal
// (weight 400) and once bold (700), made on first use on each screen type and kept for the
// process. While the probe dialog cannot be made (its template is not in the current resource
// module) a font of the default face stands in and is replaced once the probe can be read.
#pragma once

#include "platform/ui/UiTypes.h"

HFONT getNormalDialogFont();
HFONT getBoldDialogFont();
// The bold font while the toolkit's bold-font switch is on (getBoldDialogFonts), else the normal.
HFONT getDialogFont();
// Gives the dialog (with redraw) and its direct children (without) the shared bold or normal font
// and makes `bold` the toolkit's bold-font switch. Nested dialogs keep their own font; on Windows
// CE 5 and later a tab control gets a font of its own, released with the dialog.
void applyDialogFonts(HWND dialog, bool bold);
// Deletes the fonts made for the dialog's tab controls; the dialog base calls it when the dialog
// is destroyed. Fonts of dialogs that are gone are also released by the next applyDialogFonts.
void releaseDialogFonts(HWND dialog);
