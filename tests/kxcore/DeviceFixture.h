// A fresh emulated device for one test: a temporary device root with helpers to look at it from
// the host, to describe the device in its profile and to bring the test helper programs onto it.
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "platform/os/device/DeviceRoot.h"
#include "source/kx/core/device/DeviceDetection.h"
#include "source/kx/core/hal/LocalHal.h"

class DeviceFixture {
public:
    DeviceFixture()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "kxcore-XXXXXX").string();
        root_ = std::filesystem::canonical(::mkdtemp(pattern.data()));
        ::setenv("KX_DEVICE_ROOT", root_.c_str(), 1);
        platform::resetDeviceRootForTests();
        resetDeviceDetectionForTests();
    }
    ~DeviceFixture()
    {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
        ::unsetenv("KX_DEVICE_ROOT");
        platform::resetDeviceRootForTests();
        resetDeviceDetectionForTests();
    }
    DeviceFixture(const DeviceFixture&) = delete;
    DeviceFixture& operator=(const DeviceFixture&) = delete;

    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path host(const std::string& relative) const { return root_ / relative; }

    void write(const std::string& relative, const std::string& content) const
    {
        const std::filesystem::path path = root_ / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << content;
    }
    void mkdir(const std::string& relative) const { std::filesystem::create_directories(root_ / relative); }
    std::string read(const std::string& relative) const
    {
        std::ifstream in(root_ / relative, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    bool exists(const std::string& relative) const { return std::filesystem::exists(root_ / relative); }

    // Writes the device profile and makes the platform and the detection read the device again.
    void profile(const std::string& text) const
    {
        write(".device/profile.ini", text);
        platform::resetDeviceRootForTests();
        resetDeviceDetectionForTests();
    }

    // Copies a helper built beside the test program onto the device.
    void installHelper(const std::string& helper, const std::string& relative) const
    {
        const char* folder = std::getenv("KX_TEST_HELPERS");
        const std::filesystem::path source = std::filesystem::path(folder ? folder : ".") / helper;
        const std::filesystem::path target = root_ / relative;
        std::filesystem::create_directories(target.parent_path());
        std::filesystem::copy_file(source, target, std::filesystem::copy_options::overwrite_existing);
    }

private:
    std::filesystem::path root_;
};
