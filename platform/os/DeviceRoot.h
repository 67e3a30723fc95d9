// The device root: the host folder that is the device's file system, and the mapping of
// device paths ("\\Windows\\x.dll", "/Storage Card/a") onto host paths below it.
#pragma once

#include <filesystem>

#include "platform/base/WinTypes.h"

namespace platform {

// The host folder of the device root: $KX_DEVICE_ROOT, else "./device"; created on first use.
std::filesystem::path deviceRoot();
// "<root>/.device": the device's own state (profile, registry, process log); created on first use.
std::filesystem::path deviceStateFolder();
// Forgets the cached root so that the next call reads KX_DEVICE_ROOT again (tests).
void resetDeviceRootForTests();

}  // namespace platform
