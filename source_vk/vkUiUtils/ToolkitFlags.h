// Toolkit-wide user-interface values shared by the dialogs and the soft keyboards.
#pragma once

// The switch between the normal and the bold shared dialog font; on at start. The installer's
// wizard turns it off, the keyboard turns it on while it is open.
void setBoldDialogFonts(bool bold);
bool getBoldDialogFonts();
// Read by the dialog base; nothing in this program sets it, so it reads false.
bool getSharedUiFlag();
// Records the screen type after a change of screen (1 at start).
void storeScreenType(int type);
