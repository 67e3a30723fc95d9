// What kind of installer a build configuration makes (full, web or both) and for which side it
// runs (PC, controller or all). Names compare without regard to case.
#pragma once

#include <cstdint>

#include "platform/base/CString.h"

enum class InstallerType : std::int32_t { Full = 0, Web = 1, Both = 2 };

// Value 2 stands for a name that is none of the others.
enum class InstallerPlat : std::int32_t { PC = 0, Controller = 1, Other = 2, All = 3 };

// Anything unknown is Full.
InstallerType installerTypeFromName(const CString& name);
// "Web", "Both", and "Full" for any other value.
CString installerTypeName(InstallerType type);

// Anything unknown is Other.
InstallerPlat installerPlatFromName(const CString& name);
// "PC", "Controller", "All"; empty for any other value.
CString installerPlatName(InstallerPlat plat);
