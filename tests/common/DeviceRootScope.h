// Makes KX_DEVICE_ROOT name one device while the object lives and names the root before it again
// afterwards, so that the devices of one test can live side by side.
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/os/device/DeviceRoot.h"

class DeviceRootScope {
public:
    explicit DeviceRootScope(const std::filesystem::path& root)
    {
        if (const char* current = std::getenv("KX_DEVICE_ROOT"))
            previous_ = current;
        ::setenv("KX_DEVICE_ROOT", root.c_str(), 1);
        platform::resetDeviceRootForTests();
    }
    ~DeviceRootScope()
    {
        if (previous_)
            ::setenv("KX_DEVICE_ROOT", previous_->c_str(), 1);
        else
            ::unsetenv("KX_DEVICE_ROOT");
        platform::resetDeviceRootForTests();
    }
    DeviceRootScope(const DeviceRootScope&) = delete;
    DeviceRootScope& operator=(const DeviceRootScope&) = delete;

private:
    std::optional<std::string> previous_;
};
