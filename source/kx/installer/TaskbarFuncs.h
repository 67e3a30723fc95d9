// The device's task bar ("HHTaskBar"), which the installer keeps from covering its windows.
#pragma once

#include "platform/ui/UiTypes.h"

// Works the check boxes of the task bar's properties dialog until the task bar is no longer kept
// on top, for at most five seconds; a device without a task bar window is logged and left alone.
void switchOffTaskbarTopmost();

// Opens the task bar's properties dialog and finds it and its first page (the child next to the
// tab control); false after ten tries without it.
bool findTaskbarPropertiesPage(HWND taskbar, HWND& dialog, HWND& page);
