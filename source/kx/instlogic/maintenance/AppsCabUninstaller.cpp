/*
 * Removes a CAB installation in two ways: run() starts the device's own remover and monitors it,
 * while force() deletes the traces directly.
 */
#include "source/kx/instlogic/maintenance/AppsCabUninstaller.h"

#include "source/kx/instlogic/maintenance/CabPaths.h"

AppsCabUninstaller::AppsCabUninstaller(std::shared_ptr<HalInterface> hal, const CString& provider,
                                       const CString& programName, const CString& unloadPath,
                                       std::vector<CString> files)
    : CabUninstaller(std::move(hal), provider, programName, std::move(files)), unloadPath_(unloadPath)
{
}

int AppsCabUninstaller::run(const MaintenanceRun&, OperationProgress* progress)
{
    removedCount_ = 0;
    if (!waitForDevice(progress))
        return kStopped;
    // The tool gets provider and program name as one text joined by a blank, such as "Maker
    // Program".
    if (!startTool(u"unload.exe", getProvider() + u" " + getProgramName()))
        return kFailed;
    return monitorCabUninstall(progress, unloadPath_);
}

int AppsCabUninstaller::force(const MaintenanceRun&, OperationProgress*)
{
    // Results of the deletions are not looked at, so kForced does not prove that everything is
    // gone.
    deleteListedFiles();
    hal().deleteFile(unloadPath_);
    hal().regDeleteKey(HAL_HKEY_LOCAL_MACHINE, getCabAppsKey(getProvider(), getProgramName()), HAL_REG_VIEW_DEFAULT);
    return kForced;
}
