// The text of a window as a string, for the toolkit's controls and dialogs.
#pragma once

#include "platform/base/CString.h"
#include "platform/ui/UiTypes.h"

// Replaces `text` by the window's text; empty for a window without text or a handle that is not a
// window.
void getWindowText(HWND window, CString& text);
CString getWindowTextCopy(HWND window);
