/*
 * Turns a product handle into a name and the name into an install folder, then starts the
 * setup.exe there with the feature at the end of the command line. The result of that run is
 * passed on unchanged.
 */
#include "source/kx/instlogic/maintenance/UninstallFeatureOperation.h"

#include "source/kx/core/hal/HalPaths.h"
#include "source/kx/instlogic/maintenance/SetupProgramRun.h"

UninstallFeatureOperation::UninstallFeatureOperation(const InstalledProductNames& products, int productHandle,
                                                     int actionCode, const CString& feature)
    : products_(products), productHandle_(productHandle), actionCode_(actionCode), feature_(feature)
{
}

int UninstallFeatureOperation::run(const MaintenanceRun& run, OperationProgress* progress)
{
    const CString name = products_.getName(productHandle_);
    // The folder is composed from the name, so without one nothing is started.
    if (name.IsEmpty())
        return kFailed;
    HalInterface& hal = *run.device.getHalOut();
    // Another product is found by its own name, never under "merge projects".
    const CString program = joinPath(FolderServices::composeInstallFolder(hal, false, name), u"setup.exe");
    return runSetupProgram(hal, program, u"dont_check_unique_instance uninstall_feature " + feature_, progress);
}
