/*
 * Starts the setup.exe of the target install folder with a fixed command line and returns the
 * result of waiting for it, kStopped after a cancel included.
 */
#include "source/kx/instlogic/maintenance/UninstallProgramOperation.h"

#include "source/kx/core/hal/HalPaths.h"
#include "source/kx/instlogic/maintenance/SetupProgramRun.h"

int UninstallProgramOperation::run(const MaintenanceRun& run, OperationProgress* progress)
{
    const CString program = joinPath(run.folders.getTargetInstallFolder(), u"setup.exe");
    return runSetupProgram(*run.device.getHalOut(), program, u"uninstall_mode dont_check_unique_instance no_welcome",
                           progress);
}
