// The toolkit's start-up call: makes the objects through which the foundation library reaches the
// toolkit (message display, wait-cursor hook) and installs them. Programs that use the toolkit call
// it once before their first window; a static object in the library alone would be dropped by the
// linker.
#pragma once

// Idempotent; the objects live until the process ends (or `stopToolkit`).
void startToolkit();
// Removes and destroys what `startToolkit` installed (tests).
void stopToolkit();
