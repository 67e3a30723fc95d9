// Binds a dialog's children to the toolkit's themed controls by their kind, as every toolkit
// dialog does when it initialises. The objects made here delete themselves with their windows.
#pragma once

#include "platform/ui/UiTypes.h"

class CWnd;

// The object bound to `child` of `dialog`: the one it already had, a new themed control subclassing
// it (plain text, pictures, check boxes and radio buttons, group boxes, edits), or none for other
// kinds. An attach that fails is reported and leaves the child as it was (none).
CWnd* subclassChildControl(HWND dialog, HWND child);
// subclassChildControl for each direct child of `dialog`, in window order.
void subclassChildControls(HWND dialog);
