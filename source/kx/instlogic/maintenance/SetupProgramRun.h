// Starting an installed program's own "setup.exe" for a removal, and waiting for it.
#pragma once

#include "platform/base/CString.h"
#include "source/kx/core/hal/HalInterface.h"

// Starts the program with the command line through the device access and waits until it ends:
// MaintenanceOperation::kDone once it started, whatever its exit code (the program reports its
// own failures to the user); kFailed when it cannot be started; kStopped when the progress says
// the installation was cancelled (checked every `waitStepMs`; the program is left running).
constexpr DWORD kSetupWaitStepMs = 3000;
int runSetupProgram(HalInterface& hal, const CString& program, const CString& commandLine, OperationProgress* progress,
                    DWORD waitStepMs = kSetupWaitStepMs);
