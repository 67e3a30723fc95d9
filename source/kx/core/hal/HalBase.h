// The common part of every device access: the cached device type and the defaults of the
// operations that only a desktop or remote target fills in.
#pragma once

#include <mutex>

#include "source/kx/core/hal/HalInterface.h"

class HalBase : public HalInterface {
public:
    // Clears the list; false.
    bool getLockingProcesses(const CString& path, std::vector<LockingProcess>& processes) override;
    // Closing handle 0; false: programs cannot be closed.
    bool beginAppClosing(DWORD& closing) override;
    bool addAppToClosing(DWORD closing, DWORD count, const LockingProcess& process) override;
    bool closeApps(DWORD closing) override;
    bool finishAppClosing(DWORD closing) override;
    bool endAppClosing(DWORD closing) override;
    // Mask 0; false.
    bool getFileAccessRights(const CString& path, DWORD& mask) override;
    // True; nothing to do before a shortcut goes.
    bool beforeShortcutRemoval1(const Shortcut& shortcut, bool forAllUsers) override;
    bool beforeShortcutRemoval2(const Shortcut& shortcut, bool forAllUsers) override;
    // Detects while the cached code is None and whenever refresh is set; otherwise answers from
    // the cache. A call that detects and fails reports the code None; the result is the last
    // detection's in every case.
    DetectionResult getDeviceType(DeviceCode& code, bool refresh) override;
    bool isDeviceTarget() override;                             // true
    bool needsReconnect(OperationProgress* progress) override;  // false

    // Finds the device type; used only by getDeviceType.
    virtual DetectionResult detectDeviceType(DeviceCode& code, bool refresh) = 0;

private:
    std::mutex cacheMutex_;  // worker threads ask while a refresh may run
    DeviceCode cachedDeviceType_ = DeviceCode::None;
    DetectionResult cachedDetectionResult_ = DetectionResult::DeviceNotFound;
};
