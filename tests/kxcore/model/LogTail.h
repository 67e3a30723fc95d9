// What the process log gained while a test ran. The log is opened once per process beside the
// test program (the device folder "\Host"), whatever device root a test uses, so a test notes
// where the log ends and reads what was written after that.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "platform/os/device/DeviceRoot.h"
#include "zellibs/zelutils/log/Log.h"

class LogTail {
public:
    LogTail() : start_(currentSize()) { }

    // The lines written since the object was made.
    std::string text() const
    {
        LogFlush();
        std::ifstream in(file(), std::ios::binary);
        in.seekg(static_cast<std::streamoff>(start_));
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    bool contains(const std::string& part) const { return text().find(part) != std::string::npos; }

private:
    static std::filesystem::path file()
    {
        std::filesystem::path host;
        EXPECT_TRUE(platform::mapDevicePath(getLogFilePath().GetString(), host)) << "the process log is open";
        return host;
    }
    static std::uintmax_t currentSize()
    {
        LogFlush();
        std::error_code ec;
        const std::uintmax_t size = std::filesystem::file_size(file(), ec);
        return ec ? 0 : size;
    }

    std::uintmax_t start_;
};
