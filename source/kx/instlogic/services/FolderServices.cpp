/*
 * Builds the folder path where a program is installed, level by level under the device's installer
 * folder.
 */
#include "source/kx/instlogic/services/FolderServices.h"

#include "source/kx/core/hal/HalInterface.h"
#include "source/kx/core/hal/HalPaths.h"

CString FolderServices::composeInstallFolder(HalInterface& hal, bool merge, const CString& programId)
{
    CString folder;
    hal.getInstallerPath(folder);
    if (merge)
        folder = joinPath(folder, u"merge projects");
    return joinPath(folder, programId);
}
