/*
 * Saves the controller's installed log as InstalledLog.xml in the path context's base folder and
 * passes on the writer's result.
 */
#include "source/kx/instlogic/engine/InstallationSteps.h"

#include "source/kx/core/hal/HalPaths.h"
#include "source/kx/instlogic/controller/HalPathContext.h"
#include "source/kx/instlogic/controller/InstallerController.h"
#include "source/kx/instlogic/engine/InstalledLog.h"

bool InstallationSteps::writeInstalledLog()
{
    // The null test must come first, since the log is reached through the controller; without
    // either, nothing is written.
    if (controller_ == nullptr || !controller_->getInstalledLog())
        return false;
    const CString path = joinPath(controller_->getPathContext().getBaseFolder(), u"InstalledLog.xml");
    return writeInstalledLogFile(*controller_->getInstalledLog(), path);
}
