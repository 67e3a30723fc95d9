// How a removal operation reaches the installation run: the run's cancel, its listener's progress
// report and the question whether to keep trying to reach the device.
#pragma once

#include <functional>

#include "source/kx/core/hal/OperationProgress.h"

class InstallationListener;

class RemovalProgress : public OperationProgress {
public:
    // `cancelled` answers whether the run has been cancelled; the listener may be absent.
    RemovalProgress(std::function<bool()> cancelled, InstallationListener* listener);

    bool isCancelled() override;
    void reportProgress(const CString& text, DWORD percent, DWORD detail) override;
    // True without a listener.
    bool askResume() override;

private:
    std::function<bool()> cancelled_;
    InstallationListener* listener_;
};
