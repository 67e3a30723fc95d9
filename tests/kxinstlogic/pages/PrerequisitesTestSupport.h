// What the prerequisites tests share: a device whose target answers with a chosen device type, a
// controller on it whose live-update location is given, and an observer that records every report
// the way the page dialog receives them.
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kxcore/FixedDeviceHal.h"
#include "kxinstlogic/ArchiveTestSupport.h"
#include "source/kx/core/model/project/ProjectInstallData.h"
#include "source/kx/instlogic/archive/PayloadArchive.h"
#include "source/kx/instlogic/controller/InstallerController.h"
#include "source/kx/instlogic/pages/PagePrerequisitesLogic.h"
#include "zellibs/zelutils/text/TextEncoding.h"

class RecordingObserver : public PrerequisiteObserver {
public:
    void checksRestarted(WORD, int) override { add("restarted"); }
    void checksCompleted() override { add("completed"); }
    void integrityCheckEnded(bool passed, int state) override
    {
        add("integrity " + std::to_string(passed) + " " + std::to_string(state));
    }
    void integrityCheckProgress(int percent) override
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            percents.push_back(percent);
        }
        if (onProgress)
            onProgress(percent);
    }
    void deviceCheckStarted() override { add("device?"); }
    void deviceCheckEnded(int code, const CString& message, DeviceCode) override
    {
        add("device " + std::to_string(code) + (message.IsEmpty() ? "" : " " + toUtf8(message)));
    }
    void internetCheckStarted() override { add("internet?"); }
    void internetCheckEnded(bool online) override { add("online " + std::to_string(online)); }
    void downloadsFinished(int code) override
    {
        if (onFinished)
            onFinished(code);
        add("finished " + std::to_string(code));
    }
    void updateAvailable(bool languages) override { add(languages ? "update languages" : "update installer"); }
    void installerUpdateLaunched() override { add("launched"); }

    // Called on the reporting thread before "finished" is recorded.
    std::function<void(int)> onFinished;

    // Waits until one of the events was reported; false after 5 s.
    bool waitFor(const std::vector<std::string>& wanted)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(5), [&] {
            for (const auto& event : events)
                for (const auto& one : wanted)
                    if (event == one)
                        return true;
            return false;
        });
    }
    // Waits until the event was reported `count` times; false after 5 s.
    bool waitForCount(const std::string& wanted, size_t count)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(5), [&] {
            return static_cast<size_t>(std::count(events.begin(), events.end(), wanted)) >= count;
        });
    }
    std::vector<std::string> getEvents()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return events;
    }
    std::vector<int> getPercents()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return percents;
    }

    // Called on the check's thread after each entry.
    std::function<void(int)> onProgress;

private:
    void add(const std::string& event)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        events.push_back(event);
        changed_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> events;
    std::vector<int> percents;
};

class PrerequisitesDevice : public ArchiveDevice {
public:
    explicit PrerequisitesDevice(DeviceCode code = DeviceCode::Win32) : target(std::make_shared<FixedDeviceHal>(code))
    {
        PagePrerequisitesLogic::resetProcessStateForTests();
        PagePrerequisitesLogic::setSettleDelayForTests(0);
    }
    ~PrerequisitesDevice() override { PagePrerequisitesLogic::resetProcessStateForTests(); }

    // A controller with a project "Field Maps" for Win32 targets that looks for updates at `url`.
    std::unique_ptr<InstallerController> makeController(const std::string& url, const InstallerOptions& options = {},
                                                        PlatformMask mask = 0x10)
    {
        auto controller = std::make_unique<InstallerController>(options, target, target);
        auto project = ProjectInstallData::create();
        auto& properties = project->getProperties();
        properties.setProgramName(u"Field Maps");
        properties.setProgramVersion(u"2.0");
        properties.setProgramUuid(u"{12345678-1234-1234-1234-123456789ABC}");
        properties.setAvailablePlatforms(PLATFORM_MASK_ALL);
        properties.setLiveUpdateUrl(CString(url.c_str()));
        project->getFeatureRoot()->addSubFeature(Feature::create(u"Main"));
        controller->setInstallData(project);
        InstallerConfiguration configuration;
        configuration.targetPlatformMask = mask;
        controller->setInstallerInfo(configuration);
        controller->setProgramPath(u"\\Installer\\install.exe");
        return controller;
    }

    // Opens the archive of the entries, written to "payload.kxres", as the controller's payload.
    void usePayload(InstallerController& controller, const std::vector<TestEntry>& entries, bool damage = false)
    {
        writeArchive("payload.kxres", entries);
        if (damage) {
            std::string bytes = read("payload.kxres");
            bytes[0] ^= 0x55;  // the first entry's first stored byte
            write("payload.kxres", bytes);
        }
        auto archive = std::make_shared<PayloadArchive>(target);
        int error = -1;
        ASSERT_TRUE(archive->open(u"\\payload.kxres", error)) << error;
        controller.setPayloadArchive(archive);
    }

    std::shared_ptr<FixedDeviceHal> target;
};
