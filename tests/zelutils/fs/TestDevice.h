// A fresh device root in a temporary folder for one test whose process log goes to its "\logs".
// Besides the root-relative helpers of TempDeviceRoot it reaches files by their device paths.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "common/TempDeviceRoot.h"
#include "platform/os/device/DeviceRoot.h"
#include "zellibs/zelutils/fs/AppFolders.h"
#include "zellibs/zelutils/log/Log.h"

// The process log of a test program goes to "\logs" of the current device root, so that no test
// writes its log beside the program (the default folder of the running program, "\Host").
class ProgramLogFolder : public ::testing::Environment {
public:
    void SetUp() override { AppFolders::instance().setLogFolder(u"\\logs", 0); }
};
inline ::testing::Environment* const kProgramLogFolder = ::testing::AddGlobalTestEnvironment(new ProgramLogFolder);

class TestDevice : public TempDeviceRoot {
public:
    explicit TestDevice(const std::string& prefix = "kx-device") : TempDeviceRoot(prefix)
    {
        // The process log is made again for each device root: it opens inside this device.
        AppFolders::instance().setLogFolder(u"\\logs", 0);
    }
    // The program's folders are process-wide: what a test changed is given back.
    ~TestDevice() override
    {
        AppFolders& folders = AppFolders::instance();
        folders.setModuleFolder(moduleFolder_, 0);
        folders.setLogFolder(logFolder_, 0);
        folders.setFilesFolder(filesFolder_, 0);
    }

    using TempDeviceRoot::exists;
    using TempDeviceRoot::host;
    using TempDeviceRoot::read;
    using TempDeviceRoot::write;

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

    // What the log files below "\logs" hold so far (this process's and those of forked children).
    std::string logText() const
    {
        LogFlush();
        std::string text;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(host(u"\\logs"), ec)) {
            if (entry.path().filename().string().find(".log.txt") != std::string::npos)
                text += readHost(entry.path());
        }
        return text;
    }

private:
    const CString moduleFolder_ = AppFolders::instance().getModuleFolder();
    const CString logFolder_ = AppFolders::instance().getLogFolder();
    const CString filesFolder_ = AppFolders::instance().getFilesFolder();
};
