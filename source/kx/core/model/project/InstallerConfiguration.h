// Which kind of installer this is, for which installer platform and which target platforms
// ("InstallerInfo"); a build configuration of the project adds its name and build choices.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/base/CString.h"
#include "source/kx/core/model/PlatformId.h"

// How a build configuration takes the redistributables in.
constexpr std::int32_t REDIST_INCLUDE_BY_USER = 0;
constexpr std::int32_t REDIST_INCLUDE_ALL = 1;
constexpr std::int32_t REDIST_INCLUDE_NONE = 2;

struct InstallerConfiguration {
    std::int32_t installerType = 0;      // "Full" 0, "Web" 1, "Both" 2
    std::int32_t installerPlatform = 0;  // "PC" 0, "Controller" 1, other 2, "All" 3
    PlatformMask targetPlatformMask = PLATFORM_MASK_ALL;
    CString name;  // build configurations only
    CString overriddenInstallerName;
    bool includeOnlineFeatures = false;
    std::int32_t redistInclusionMode = REDIST_INCLUDE_BY_USER;
};
