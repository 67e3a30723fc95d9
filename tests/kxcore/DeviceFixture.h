// A fresh emulated device for one test: a temporary device root (with the process log in its
// "\logs") whose device detection starts afresh, and whose profile, once rewritten, is read again
// by both the platform and the detection.
#pragma once

#include <string>

#include "source/kx/core/device/DeviceDetection.h"
#include "source/kx/core/hal/LocalHal.h"
#include "zelutils/fs/TestDevice.h"

class DeviceFixture : public TestDevice {
public:
    DeviceFixture() : TestDevice("kxcore") { resetDeviceDetectionForTests(); }
    ~DeviceFixture() override { resetDeviceDetectionForTests(); }

    // Writes the device profile and makes the platform and the detection read the device again.
    void profile(const std::string& text) const
    {
        TempDeviceRoot::profile(text);
        resetDeviceDetectionForTests();
    }
};
