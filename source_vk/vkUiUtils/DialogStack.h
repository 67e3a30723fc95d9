// The open toolkit dialogs, most recent last, from which message boxes take their owner; the
// window that owns messages when no dialog is open; and the count of open dialogs. The list may be
// read from any thread; the rest belongs to the user-interface thread.
#pragma once

#include "platform/ui/UiTypes.h"

class DialogStack {
public:
    // Moves the window to the top; a window already there stays, one further down moves up.
    static void push(HWND window);
    // Takes the most recent entry of the window out.
    static void remove(HWND window);
    // The most recent entry that is still a window, dropping those that are not on the way; null
    // when the list runs empty.
    static HWND top();
};

void setMessageParentWindow(HWND window);
HWND getMessageParentWindow();
// The top open dialog, else the message-parent window, else the desktop window.
HWND getMessageOwnerWindow();
// Plus 1 when a dialog opened, minus 1 when one closed; answers the new count. A count below 0 is
// reported and kept.
int updateOpenDialogCount(bool opened);
