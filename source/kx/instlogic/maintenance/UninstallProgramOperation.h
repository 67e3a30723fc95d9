// Removes another program installed in the target installation folder by starting its own
// "setup.exe" in the uninstall mode, before this program is installed there.
#pragma once

#include "source/kx/instlogic/maintenance/MaintenanceOperation.h"

class UninstallProgramOperation : public MaintenanceOperation {
public:
    // kFailed when the program cannot be started.
    int run(const MaintenanceRun& run, OperationProgress* progress) override;
};
