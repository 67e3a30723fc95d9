/*
 * Puts a marker file and an uninstaller CAB on the device, hands the CAB to wceload.exe and then
 * leaves the watching to monitorCabUninstall(). The marker must exist before the tool starts,
 * because its disappearance is the sign that the work is finished.
 */
#include "source/kx/instlogic/maintenance/WceloadCabUninstaller.h"

#include "source/kx/core/hal/HalFileHelpers.h"
#include "source/kx/core/model/project/InstallData.h"
#include "source/kx/instlogic/archive/PayloadArchive.h"
#include "source/kx/instlogic/maintenance/CabPaths.h"

namespace {

bool createEmptyFile(HalInterface& hal, const CString& path)
{
    const HalFileHandle file = hal.openForWrite(path);
    return file != HAL_NO_FILE && hal.closeFile(file);
}

}  // namespace

CString WceloadCabUninstaller::uninstallerEntryName(const DeviceServices& device, const FeatureServices& features,
                                                    const CString& provider, const CString& programName)
{
    // Both names must match the project's; without a project the entry is a Legacy one. Matching
    // names on PLATFORM_WM6 give "SignedCabUninstallerNew".
    const std::shared_ptr<InstallData>& project = features.getInstallData();
    const bool own = project && provider == project->getProperties().getCabProvider() &&
                     programName == project->getProperties().getCabProgramName();
    CString name = device.getTargetPlatform() == PLATFORM_WM6 ? u"SignedCabUninstaller" : u"CabUninstaller";
    name += own ? u"New" : u"Legacy";
    return name;
}

int WceloadCabUninstaller::run(const MaintenanceRun& run, OperationProgress* progress)
{
    removedCount_ = 0;
    if (!waitForDevice(progress))
        return kStopped;
    const CString marker = getCabDoneMarkerPath(hal());
    // The folder comes first, since the marker is created inside it.
    if (!createDirectoryRec(hal(), getCabRemovalFolder(hal())) || !createEmptyFile(hal(), marker))
        return kFailed;
    std::vector<std::uint8_t> cab;
    PayloadArchive& archive = run.device.getPayloadArchive();
    const CString cabPath = getUninstallerCabPath(hal());
    if (!archive.extractToBuffer(uninstallerEntryName(run.device, run.features, getProvider(), getProgramName()), cab))
        return kFailed;
    if (!writeWholeFile(sharedHal(), cab, cabPath))
        return kFailed;
    // The quotes keep a path with spaces together as one argument.
    if (!startTool(u"wceload.exe", u"/noui \"" + cabPath + u"\""))
        return kFailed;
    return monitorCabUninstall(progress, marker);
}

int WceloadCabUninstaller::force(const MaintenanceRun&, OperationProgress*)
{
    // The result is kForced however many of the files could be deleted.
    deleteListedFiles();
    return kForced;
}
