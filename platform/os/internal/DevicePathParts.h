// A device path taken apart for a walk (see PathWalk.h), and whether a "\Host" path may reach the
// program's own folder: inside a HostFolderAccess scope, or when a path typed on the command line
// leads to it (see DeviceRoot.h). Not for use above the platform.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/base/WinTypes.h"

namespace platform {

// Splits at runs of "\" and "/" and checks each component: ERROR_SUCCESS, else the refusal
// (ERROR_ACCESS_DENIED for a drive, "." or "..", ERROR_FILENAME_EXCED_RANGE for a component longer
// than the device or the host stores, ERROR_INVALID_NAME for a unit no name may hold).
DWORD splitDevicePath(std::u16string_view text, std::vector<std::u16string>& parts);
// True when a path split into `components` (the first being "Host") may name the program's host
// folder on this thread.
bool mayReachHostFolder(const std::vector<std::u16string>& components);

}  // namespace platform
