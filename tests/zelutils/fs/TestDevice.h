// A fresh device root in a temporary folder for one test, with host-side helpers to lay out
// fixtures and read back what the code under test wrote. The process log goes to its "\logs".
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include <gtest/gtest.h>

#include "platform/os/device/DeviceRoot.h"
#include "zellibs/zelutils/fs/AppFolders.h"

class TestDevice {
public:
    TestDevice()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "kx-device-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            ADD_FAILURE() << "no temporary folder";
        root_ = pattern;
        setenv("KX_DEVICE_ROOT", root_.c_str(), 1);
        platform::resetDeviceRootForTests();
        // The process log, once made, stays where it was first opened: inside this device.
        AppFolders::instance().setLogFolder(u"\\logs", 0);
    }
    ~TestDevice()
    {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    TestDevice(const TestDevice&) = delete;
    TestDevice& operator=(const TestDevice&) = delete;

    const std::filesystem::path& root() const { return root_; }

    // Host path of a device path such as u"\\a\\b.txt".
    std::filesystem::path host(const char16_t* devicePath) const
    {
        std::filesystem::path mapped;
        EXPECT_TRUE(platform::mapDevicePath(devicePath, mapped));
        return mapped;
    }

    void write(const char16_t* devicePath, const std::string& content) const
    {
        std::filesystem::path path = host(devicePath);
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << content;
    }
    std::string read(const char16_t* devicePath) const { return readHost(host(devicePath)); }
    bool exists(const char16_t* devicePath) const { return std::filesystem::exists(host(devicePath)); }
    void makeFolder(const char16_t* devicePath) const { std::filesystem::create_directories(host(devicePath)); }

    static std::string readHost(const std::filesystem::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    std::filesystem::path root_;
};
