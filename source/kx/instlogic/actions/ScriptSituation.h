// What custom actions and redistributables ask of the run: the kind of installer, the target's
// platforms, the wizard situation, and the small readings of what scripts hand back.
#pragma once

#include <cstdint>

#include "platform/base/CString.h"
#include "source/kx/core/model/PlatformId.h"

class InstallerServices;

// The platform bit of a detected target; before detection the configuration's target platforms
// that the project offers.
PlatformMask targetPlatformMask(const InstallerServices& run);
// Bit 1 a new or device installation, 2 the program's removal, 4 a change or repair, and 8 when
// the installed version differs from the one being installed.
std::uint32_t situationBits(const InstallerServices& run);
// A single name that can be a folder: not empty, no separator, not "." or "..", no ".." in it.
bool isPlainFolderName(const CString& name);
// Leading blanks, a sign and decimal digits, as the device's C runtime reads a number; 0 when
// there are none, and the value cut to 32 bits.
int parseScriptInteger(const CString& text);
