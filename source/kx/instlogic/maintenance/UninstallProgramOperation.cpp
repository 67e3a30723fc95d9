#include "source/kx/instlogic/maintenance/UninstallProgramOperation.h"

#include "source/kx/core/hal/HalPaths.h"
#include "source/kx/instlogic/controller/InstallerController.h"
#include "source/kx/instlogic/maintenance/SetupProgramRun.h"

int UninstallProgramOperation::run(InstallerController& controller, OperationProgress* progress)
{
    const CString program = joinPath(controller.getTargetInstallFolder(), u"setup.exe");
    return runSetupProgram(*controller.getHalOut(), program, u"uninstall_mode dont_check_unique_instance no_welcome",
                           progress);
}
