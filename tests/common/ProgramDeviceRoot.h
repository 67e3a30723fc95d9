// One temporary device root for a whole test program, for the code that runs outside the tests'
// own roots (a log line of a test without a device opens the process log in the current root).
// Without it that would be "./device" in the current folder. A child that a death test starts
// inherits KX_DEVICE_ROOT from its parent and makes no root of its own; neither does a run with
// KX_DEVICE_ROOT set from outside.
#pragma once

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <gtest/gtest.h>

#include "platform/os/device/DeviceRoot.h"

class ProgramDeviceRoot : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (std::getenv("KX_DEVICE_ROOT"))
            return;
        std::string pattern = (std::filesystem::temp_directory_path() / "kxprogram-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) {
            std::perror("ProgramDeviceRoot: mkdtemp");
            std::abort();
        }
        root_ = pattern;
        ::setenv("KX_DEVICE_ROOT", root_.c_str(), 1);
        platform::resetDeviceRootForTests();
    }
    void TearDown() override
    {
        if (root_.empty())
            return;
        platform::resetDeviceRootForTests();  // closes what the platform and the log hold there
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
        ::unsetenv("KX_DEVICE_ROOT");
    }

private:
    std::filesystem::path root_;
};

// Registered once per program, whichever of its sources include this header.
inline ::testing::Environment* const kProgramDeviceRoot = ::testing::AddGlobalTestEnvironment(new ProgramDeviceRoot);
