// The window services the controller asks for, answered for a run without a window layer: no
// screen type, no windows of other programs, no theme pictures to show.
#pragma once

// Installs them in the process's controller hooks.
void installHeadlessWindowHooks();
