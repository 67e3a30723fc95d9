// What a bounded step may take: how far the process's resident memory rose, and the largest size
// a host file reached while it was watched.
#pragma once

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <thread>

inline std::uint64_t statusKiB(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0)
            return std::stoull(line.substr(std::string(field).size()));
    }
    return 0;
}

// The process's descriptors of files. Pipes and folders are left out: the device keeps some
// folders open as it likes, and the sanitizers' runtime opens and closes a pipe of its own on any
// thread (to probe memory), so they may come and go between two counts.
inline size_t openFileDescriptors()
{
    size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        if (std::filesystem::is_regular_file(entry.path(), error))
            ++count;
    }
    return count;
}

// How far the resident memory of the process rose above where it was when made.
class MemoryPeak {
public:
    MemoryPeak()
    {
        // Large blocks are mapped for themselves and given back when freed, so that memory freed
        // before is not there to be taken again unseen.
        mallopt(M_MMAP_THRESHOLD, 256 * 1024);
        malloc_trim(0);
        std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from now
        start_ = statusKiB("VmRSS:");
    }
    std::uint64_t risenMiB() const
    {
        const std::uint64_t peak = statusKiB("VmHWM:");
        return peak > start_ ? (peak - start_) >> 10 : 0;
    }

private:
    std::uint64_t start_ = 0;
};

// The largest size a host file reached while it was watched.
class FileWatch {
public:
    explicit FileWatch(std::filesystem::path path)
        : path_(std::move(path)), thread_([this] {
              while (!stop_) {
                  std::error_code error;
                  const auto size = std::filesystem::file_size(path_, error);
                  if (!error)
                      largest_ = std::max<std::uint64_t>(largest_, size);
                  std::this_thread::sleep_for(std::chrono::microseconds(200));
              }
          })
    {
    }
    ~FileWatch() { stop(); }
    FileWatch(const FileWatch&) = delete;
    FileWatch& operator=(const FileWatch&) = delete;
    std::uint64_t stop()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        return largest_;
    }

private:
    std::filesystem::path path_;
    std::atomic<bool> stop_ {false};
    std::atomic<std::uint64_t> largest_ {0};
    std::thread thread_;
};
