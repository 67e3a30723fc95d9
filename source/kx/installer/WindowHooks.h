// The window services the controller asks for, answered by the window layer and the toolkit: the
// screen type, the project's theme pictures, other programs' windows found by title and the blocks
// of bytes sent to them.
#pragma once

// Installs them in the process's controller hooks.
void installWindowHooks();
