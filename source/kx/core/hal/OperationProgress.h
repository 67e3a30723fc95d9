// What a maintenance operation (a removal of an earlier installation) reports to the run that
// started it, and asks of it: cancellation, progress, and whether to wait for the device again.
// The installation process implements it; device access only passes it along.
#pragma once

#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"

class OperationProgress {
public:
    virtual ~OperationProgress() = default;
    // True once the installation has been cancelled.
    virtual bool isCancelled() = 0;
    // Shows the current step's text and how far it is (percent, and a second value that the
    // operations pass as 0).
    virtual void reportProgress(const CString& text, DWORD percent, DWORD detail) = 0;
    // Asks the user whether to keep trying to reach the device; true when nobody can be asked.
    virtual bool askResume() = 0;
};
