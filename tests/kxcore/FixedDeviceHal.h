// The local device access with a fixed device type, for the rules that depend on it.
#pragma once

#include "source/kx/core/hal/LocalHal.h"

class FixedDeviceHal : public LocalHal {
public:
    explicit FixedDeviceHal(DeviceCode code) : code_(code) { }
    DetectionResult detectDeviceType(DeviceCode& code, bool) override
    {
        code = code_;
        return DetectionResult::DeviceConnected;
    }

private:
    DeviceCode code_;
};
