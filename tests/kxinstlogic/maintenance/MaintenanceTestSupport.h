// What the maintenance tests share: a fresh device with its device access and a controller on it,
// the record of started programs, text files made by iconv, and a progress object that answers
// the operations' questions as a test wants.
#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "common/PeerProgram.h"
#include "kxinstlogic/ArchiveTestSupport.h"
#include "platform/os/system/VirtualClock.h"
#include "source/kx/core/device/DeviceDetection.h"
#include "source/kx/core/model/project/InstallData.h"
#include "source/kx/instlogic/controller/InstallerController.h"

// Progress given to a maintenance operation: counts its polls, cancels from a chosen poll on,
// runs a step on each poll and pauses there for real time, so that a removal running in another
// process gets time to work while the operation's own waits follow the virtual clock.
class TestProgress : public OperationProgress {
public:
    bool isCancelled() override
    {
        ++polls;
        if (onPoll)
            onPoll(polls);
        if (realPauseMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(realPauseMs));
        return cancelFromPoll > 0 && polls >= cancelFromPoll;
    }
    void reportProgress(const CString& text, DWORD percent, DWORD detail) override
    {
        reports.push_back({text, percent, detail});
    }
    bool askResume() override
    {
        ++resumeQuestions;
        return resumeAnswer;
    }

    struct Report {
        CString text;
        DWORD percent;
        DWORD detail;
    };
    int polls = 0;
    int cancelFromPoll = 0;  // 0: never
    int realPauseMs = 0;
    std::function<void(int)> onPoll;
    std::vector<Report> reports;
    int resumeQuestions = 0;
    bool resumeAnswer = false;
};

// The virtual clock on for one test, driven by the test's thread.
class VirtualClockOn {
public:
    VirtualClockOn() { platform::VirtualClock::enable(); }
    ~VirtualClockOn() { platform::VirtualClock::disable(); }
    VirtualClockOn(const VirtualClockOn&) = delete;
    VirtualClockOn& operator=(const VirtualClockOn&) = delete;
};

// Waits, up to `limit`, until no program this process started still runs. An operation that is
// stopped leaves the device's tool it started running, as the device does; the tool must not
// write into the device while it is being removed (a folder it makes then keeps the root).
inline void waitForStartedPrograms(std::chrono::milliseconds limit = std::chrono::seconds(10))
{
    const auto until = std::chrono::steady_clock::now() + limit;
    const auto running = [] {
        std::error_code ec;
        for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ec)) {
            std::ifstream children(task.path() / "children");
            long pid = 0;
            while (children >> pid) {
                std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
                std::string line;
                std::getline(stat, line);
                const size_t name = line.rfind(')');
                if (name != std::string::npos && name + 2 < line.size() && line[name + 2] != 'Z')
                    return true;  // not yet ended (an ended one waits to be reaped as a zombie)
            }
        }
        return false;
    };
    while (running() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

class MaintenanceDevice : public ArchiveDevice {
public:
    MaintenanceDevice() { resetDeviceDetectionForTests(); }
    ~MaintenanceDevice() override
    {
        waitForStartedPrograms();
        resetDeviceDetectionForTests();
    }

    // The lines of "<root>/.device/processes.log": program, tab, command line.
    std::vector<std::string> startedPrograms() const
    {
        std::vector<std::string> lines;
        const std::string log = exists(".device/processes.log") ? read(".device/processes.log") : std::string();
        for (size_t start = 0; start < log.size();) {
            size_t end = log.find('\n', start);
            if (end == std::string::npos)
                end = log.size();
            lines.push_back(log.substr(start, end - start));
            start = end + 1;
        }
        return lines;
    }

    // Writes the UTF-8 text to the root-relative file in the encoding, converted by iconv.
    void writeConverted(const std::string& relative, const std::string& text, const char* encoding) const
    {
        const PeerResult converted = runPeer({"iconv", "-f", "UTF-8", "-t", encoding}, text);
        ASSERT_EQ(converted.exitCode, 0) << converted.err;
        write(relative, converted.out);
    }
};

inline void setProperty(InstallerController& controller, ProjectProperty id, const char16_t* value)
{
    ASSERT_TRUE(controller.getInstallData()->getProperties().setValue(id, value));
}
