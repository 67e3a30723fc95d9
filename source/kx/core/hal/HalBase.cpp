#include "source/kx/core/hal/HalBase.h"

bool HalBase::getLockingProcesses(const CString&, std::vector<LockingProcess>& processes)
{
    processes.clear();
    return false;
}

bool HalBase::beginAppClosing(DWORD& closing)
{
    closing = 0;
    return false;
}

bool HalBase::addAppToClosing(DWORD, DWORD, const LockingProcess&)
{
    return false;
}

bool HalBase::closeApps(DWORD)
{
    return false;
}

bool HalBase::finishAppClosing(DWORD)
{
    return false;
}

bool HalBase::endAppClosing(DWORD)
{
    return false;
}

bool HalBase::getFileAccessRights(const CString&, DWORD& mask)
{
    mask = 0;
    return false;
}

bool HalBase::beforeShortcutRemoval1(const Shortcut&, bool)
{
    return true;
}

bool HalBase::beforeShortcutRemoval2(const Shortcut&, bool)
{
    return true;
}

// The detecting call reports None when the detection failed. The code that the failed detection
// wrote stays in the cache, and later calls without refresh report it with the failure result,
// which callers test first.
DetectionResult HalBase::getDeviceType(DeviceCode& code, bool refresh)
{
    std::lock_guard<std::mutex> lock(cacheMutex_);
    if (refresh || cachedDeviceType_ == DeviceCode::None) {
        cachedDetectionResult_ = detectDeviceType(cachedDeviceType_, refresh);
        const bool failed = cachedDetectionResult_ == DetectionResult::DeviceNotFound ||
                            cachedDetectionResult_ == DetectionResult::AccessDenied;
        code = failed ? DeviceCode::None : cachedDeviceType_;
    } else {
        code = cachedDeviceType_;
    }
    return cachedDetectionResult_;
}

bool HalBase::isDeviceTarget()
{
    return true;
}

bool HalBase::needsReconnect(OperationProgress*)
{
    return false;
}
