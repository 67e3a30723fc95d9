// The size of a dialog template, and the self-check that a dialog class finds its template the
// size it was designed for.
#pragma once

#include "platform/base/WinTypes.h"
#include "platform/ui/UiTypes.h"

// Width and height in dialog units of the template `id` in `module` (null: the current resource
// module); 0 x 0 when the template is missing or too short to hold its header.
SIZE getTemplateDialogUnits(HINSTANCE module, UINT id);
// The same in pixels with the dialog-unit mapping of `dialog`; 0 x 0 when the template is missing
// or its width is 0.
SIZE getTemplatePixelSize(HINSTANCE module, UINT id, HWND dialog);
// Shows a message box naming both sizes, the id and the screen type when the template's size is
// not the one required. Runs in every build of the program.
void checkTemplateSize(HINSTANCE module, UINT id, int requiredWidth, int requiredHeight);
