// What the installation steps see of the run's device accesses and its target: the input side
// (the installer and its payload), the output side (the target), the kind of target and of
// installer. The controller implements it; a step's test gives its own.
#pragma once

#include <memory>

#include "platform/base/CString.h"
#include "source/kx/core/model/PlatformId.h"

class HalInterface;
class PayloadArchive;
struct InstallerConfiguration;

class DeviceServices {
public:
    // The administrator accesses are the same objects as the plain ones.
    virtual std::shared_ptr<HalInterface> getHalIn() const = 0;
    virtual std::shared_ptr<HalInterface> getHalInAdmin() const = 0;
    virtual std::shared_ptr<HalInterface> getHalOut() const = 0;
    virtual std::shared_ptr<HalInterface> getHalOutAdmin() const = 0;

    // The target's platform as last detected; Win32 or Win64 make a desktop target.
    virtual PlatformId getTargetPlatform() const = 0;
    virtual bool isDesktopTarget() const = 0;
    // 4 (Win32) for a PC installer, else the platform of the input side's device.
    virtual PlatformId getInstallerPlatformId() const = 0;
    // The installer configuration and what it says of the installer.
    virtual const InstallerConfiguration& getInstallerInfo() const = 0;
    virtual bool isControllerInstaller() const = 0;
    // The project property DailyBuild is "Yes".
    virtual bool isDailyBuild() const = 0;
    // The installation is for all users (shortcuts, registry hive, installed log).
    virtual bool isForAllUsers() const = 0;
    virtual void setForAllUsers(bool value) = 0;
    // The installer runs with administrator rights (always on the device).
    virtual bool isAdministrator() const = 0;

    // The per-run temporary folder on the input side.
    virtual const CString& getWorkFolder() const = 0;
    // The payload the installer was started with.
    virtual PayloadArchive& getPayloadArchive() const = 0;

protected:
    ~DeviceServices() = default;
};
