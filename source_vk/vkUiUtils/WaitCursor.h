// The wait cursor shown while the program works. Its drawing comes with the message boxes; until
// then switching it does nothing.
#pragma once

#include "platform/base/WinTypes.h"

// Shows (true) or hides the wait cursor; `hideNow` hides it at once instead of after its delay.
void showWaitCursor(bool show, bool hideNow = false);
// Every message a toolkit dialog pre-translates: whether the user-interface thread is busy.
void noteUiMessage(UINT message);
