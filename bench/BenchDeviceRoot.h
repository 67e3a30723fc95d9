// The temporary device root of one benchmark program: made on first use, named by
// KX_DEVICE_ROOT, removed when the program ends.
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/os/device/DeviceRoot.h"

inline std::filesystem::path makeBenchDeviceRoot(const char* prefix)
{
    static std::filesystem::path root;
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data()))
        std::abort();
    root = pattern;
    ::setenv("KX_DEVICE_ROOT", pattern.c_str(), 1);
    platform::resetDeviceRootForTests();
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    });
    return root;
}
