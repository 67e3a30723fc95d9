// Small services of the toolkit's windows: which thread owns them, the dropped combo box that an
// Enter closes, and text measuring.
#pragma once

#include "platform/base/WinTypes.h"
#include "platform/ui/UiTypes.h"

// True when both are windows of the same thread of the same process; false when either is not a
// window.
bool isSameThreadWindow(HWND a, HWND b);
// No thread is recorded as the user-interface thread in this program: false, and callers take
// their posting path.
bool isUserInterfaceThread();
// When the focused window is a combo box with its list dropped down, sends it Enter and answers
// true; otherwise nothing is sent.
bool closeDroppedComboWithEnter();
// Width and height of the text in the context's font.
SIZE measureText(HDC dc, LPCWSTR text, int length);
// The extent the window's own font gives the text drawn with `format` (DT_WORDBREAK wraps it at
// `width`), measured on `dc`, or on the window's own context when `dc` is null.
SIZE windowTextExtent(HWND window, HDC dc, LPCWSTR text, int length, UINT format, int width);
