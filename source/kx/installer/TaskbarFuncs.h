// The device's task bar ("HHTaskBar"), which the installer keeps from covering its windows.
#pragma once

// Clears the task bar's always-on-top setting; a device without a task bar window is logged and
// left alone.
void switchOffTaskbarTopmost();
