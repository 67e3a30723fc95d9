// Small pieces shared by the controller's initialisation, wizard-mode and administrative-data
// sources.
#pragma once

#include <functional>

#include "source/kx/core/model/PlatformId.h"

namespace controller_init {

// Win32 and Win64.
constexpr PlatformMask kDesktopPlatformsMask = 0x30;

// Runs a hook that may be empty.
inline void callHook(const std::function<void()>& hook)
{
    if (hook)
        hook();
}

}  // namespace controller_init
