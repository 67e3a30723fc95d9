// Whole small files of the device read into memory for the picture readers.
#pragma once

#include <vector>

#include "platform/ui/UiTypes.h"

namespace platform::ui {

// False with the device's error (logged with `what`) when the file cannot be opened, and with
// ERROR_INVALID_DATA when it cannot be read or is larger than a picture may be.
bool readDeviceFileBytes(LPCWSTR devicePath, const char* what, std::vector<BYTE>& bytes);

}  // namespace platform::ui
