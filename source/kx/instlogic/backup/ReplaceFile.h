// Puts a finished file in the place of another through a device access.
#pragma once

#include "source/kx/core/hal/HalInterface.h"

// Moves `source` over `target`, replacing it. Where the device access cannot replace in one step
// the old target is deleted just before the move. False when the file could not be moved (the
// source is still there).
bool replaceFile(HalInterface& hal, const CString& source, const CString& target);
