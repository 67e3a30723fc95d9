// Puts a finished file in the place of another through a device access.
#pragma once

#include "source/kx/core/hal/HalInterface.h"

// Moves `source` over `target`, replacing it in one step where the device access can (see
// HalInterface::moveFileReplacing), so that a run killed on the way leaves the old file or the new
// one under the target's name. False when the file could not be moved (the source is still there).
bool replaceFile(HalInterface& hal, const CString& source, const CString& target);
