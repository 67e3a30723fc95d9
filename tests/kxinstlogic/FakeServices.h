// Small stand-ins for the run's services, for tests of one step: each holds plain values that a
// test sets, so that the test shows what the step reads of the run and needs no controller.
#pragma once

#include <memory>

#include "source/kx/core/model/project/InstallerConfiguration.h"
#include "source/kx/instlogic/archive/PayloadArchive.h"
#include "source/kx/instlogic/services/DeviceServices.h"

// One device access for both sides, a desktop target, an administrator and a work folder.
class FakeDevice : public DeviceServices {
public:
    explicit FakeDevice(std::shared_ptr<HalInterface> hal, CString workFolder = u"\\Temp\\work")
        : hal_(std::move(hal)), workFolder_(std::move(workFolder)), payload_(std::make_unique<PayloadArchive>(hal_))
    {
    }
    std::shared_ptr<HalInterface> getHalIn() const override { return hal_; }
    std::shared_ptr<HalInterface> getHalInAdmin() const override { return hal_; }
    std::shared_ptr<HalInterface> getHalOut() const override { return hal_; }
    std::shared_ptr<HalInterface> getHalOutAdmin() const override { return hal_; }
    PlatformId getTargetPlatform() const override { return targetPlatform; }
    bool isDesktopTarget() const override
    {
        return targetPlatform == PLATFORM_WIN32 || targetPlatform == PLATFORM_WIN64;
    }
    PlatformId getInstallerPlatformId() const override { return PLATFORM_WIN32; }
    const InstallerConfiguration& getInstallerInfo() const override { return installerInfo; }
    bool isControllerInstaller() const override { return installerInfo.installerPlatform == 1; }
    bool isDailyBuild() const override { return false; }
    bool isForAllUsers() const override { return forAllUsers; }
    void setForAllUsers(bool value) override { forAllUsers = value; }
    bool isAdministrator() const override { return administrator; }
    const CString& getWorkFolder() const override { return workFolder_; }
    // Closed until the test opens it.
    PayloadArchive& getPayloadArchive() const override { return *payload_; }

    PlatformId targetPlatform = PLATFORM_WIN32;
    InstallerConfiguration installerInfo;
    bool forAllUsers = true;
    bool administrator = true;

private:
    std::shared_ptr<HalInterface> hal_;
    CString workFolder_;
    std::unique_ptr<PayloadArchive> payload_;
};
