// What the prerequisites page logic reports while it checks the payload, the device, the
// connection and the downloads. The page dialog implements it, and so does the update check that
// runs without a page. Calls come from the main thread, the integrity-check thread and the
// downloader's worker; an implementation stores what it needs and returns. Every report does
// nothing unless overridden.
#pragma once

#include <cstdint>

#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"
#include "source/kx/core/device/DeviceCode.h"
#include "source/kx/instlogic/controller/ObservedPageLogic.h"

class PrerequisiteObserver : public PageObserver {
public:
    // Device-check results of deviceCheckEnded.
    static constexpr int kDeviceOk = 1;
    static constexpr int kDeviceRequirementFailed = 2;  // message: the requirement's text
    static constexpr int kDeviceTypeUnknown = 3;
    static constexpr int kPlatformNotSupported = 4;
    static constexpr int kPcTargetNotAnswering = 5;
    static constexpr int kControllerNotAnswering = 6;
    static constexpr int kOnly32BitDesktops = 7;
    static constexpr int kOnly64BitDesktops = 8;
    static constexpr int kSystemTooOld = 9;  // message: the required system's name

    virtual void checksRestarted(WORD /*word*/, int /*reserved*/) { }
    virtual void checksCompleted() { }
    // state: 3 passed, 4 failed.
    virtual void integrityCheckEnded(bool /*passed*/, int /*state*/) { }
    virtual void integrityCheckProgress(int /*percent*/) { }
    virtual void deviceCheckStarted() { }
    virtual void deviceCheckEnded(int /*code*/, const CString& /*message*/, DeviceCode /*device*/) { }
    virtual void internetCheckStarted() { }
    virtual void internetCheckEnded(bool /*online*/) { }
    // Sizes in KB (bytes shifted right by 10).
    virtual void downloadStarted(std::uint64_t /*totalKb*/) { }
    virtual void downloadAdvanced(std::uint64_t /*kb*/) { }
    // The bulletin or installer download ended, or the downloads were stopped; 0 for success.
    virtual void downloadsFinished(int /*code*/) { }
    // Language files (true) or a newer installer (false) can be fetched.
    virtual void updateAvailable(bool /*languages*/) { }
    // The newer installer runs now; the wizard is to close.
    virtual void installerUpdateLaunched() { }
};
