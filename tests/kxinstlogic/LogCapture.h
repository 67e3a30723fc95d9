// Collects the process log's lines while it lives, through the debugger output that every log
// line also goes to. The texts are kept without the time and thread prefix.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/Utf8.h"
#include "platform/os/system/SystemApi.h"
#include "zellibs/zelutils/log/Logger.h"

class LogCapture {
public:
    LogCapture()
    {
        Logger::instance();  // its first line is written when it is made, before the capture
        platform::setDebugOutputSink([this](std::u16string_view piece) {
            std::lock_guard<std::mutex> guard(lock_);
            pending_ += piece;
            for (size_t end = pending_.find(u"\r\n"); end != std::u16string::npos; end = pending_.find(u"\r\n")) {
                // "T%02d:%02d:%02d.%03dZ ; %08x ; " stands before every text.
                const std::u16string line = pending_.substr(0, end);
                lines_.push_back(platform::utf16ToUtf8Lossy(line.size() >= kPrefix ? line.substr(kPrefix) : line));
                pending_.erase(0, end + 2);
            }
        });
    }
    ~LogCapture() { platform::setDebugOutputSink({}); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> lines() const
    {
        std::lock_guard<std::mutex> guard(lock_);
        return lines_;
    }
    // True when a line holds the piece.
    bool has(const std::string& piece) const
    {
        for (const std::string& line : lines()) {
            if (line.find(piece) != std::string::npos)
                return true;
        }
        return false;
    }
    void clear()
    {
        std::lock_guard<std::mutex> guard(lock_);
        lines_.clear();
    }

private:
    static constexpr size_t kPrefix = 28;
    mutable std::mutex lock_;
    std::u16string pending_;
    std::vector<std::string> lines_;
};
