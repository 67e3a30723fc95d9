/*
 * Turns the target platform into a removal mechanism and builds the matching uninstaller. The
 * search for an earlier installation takes the project's mobile CAB names, derives the place where
 * the device would record them, and goes on only if that place exists with the expected kind. The
 * file list is then read from what was found there and handed to the uninstaller. The program's
 * own uninstaller skips the search and is built from the project's current CAB names alone.
 * Nothing is removed here; callers receive an object to run.
 */
#include "source/kx/instlogic/maintenance/EarlierCabInstallation.h"

#include "source/kx/core/hal/HalFindEnumerator.h"
#include "source/kx/core/hal/HalPaths.h"
#include "source/kx/core/model/project/InstallData.h"
#include "source/kx/instlogic/maintenance/AppsCabUninstaller.h"
#include "source/kx/instlogic/maintenance/CabFileLists.h"
#include "source/kx/instlogic/maintenance/CabPaths.h"
#include "source/kx/instlogic/maintenance/WceloadCabUninstaller.h"
#include "zellibs/zelutils/fs/FilePathPieces.h"

namespace {

enum class CabMechanism { None, AppMgr, Unload };

// The platforms are listed one by one, and one that is not listed gets None, with which both
// public entry points answer false. A new device platform needs its case here before its
// installations are looked for.
CabMechanism mechanismOf(PlatformId platform)
{
    switch (platform) {
    case PLATFORM_WM6:
        return CabMechanism::AppMgr;
    case PLATFORM_HA1JW1:
    case PLATFORM_VR500K:
    case PLATFORM_K7WINCE:
    case PLATFORM_QLWB:
    case PLATFORM_MX71:
    case PLATFORM_QLWC:
        return CabMechanism::Unload;
    default:
        return CabMechanism::None;
    }
}

// The names an earlier release was installed under; false when there are none to look for.
bool earlierCabNames(const FeatureServices& features, bool compareWithCurrent, CString& provider, CString& programName)
{
    const std::shared_ptr<InstallData>& project = features.getInstallData();
    if (!project)
        return false;
    const PropertySet& properties = project->getProperties();
    provider = properties.getMobileCabProvider();
    programName = properties.getMobileCabProgramName();
    // Both names are needed, as an installation is recorded under the pair.
    if (provider.IsEmpty() || programName.IsEmpty())
        return false;
    // One differing name is enough to make it an earlier installation. If both pairs are "Acme"
    // and "Player", the result is false with compareWithCurrent and true without it.
    return !compareWithCurrent || provider != properties.getCabProvider() ||
           programName != properties.getCabProgramName();
}

// The earlier installation's names and where the device keeps it (`pathOf` the names), when that
// place exists and is a folder or a file as asked.
bool locateEarlier(HalInterface& hal, const FeatureServices& features, bool compareWithCurrent,
                   CString (*pathOf)(HalInterface&, const CString&, const CString&), bool wantFolder, CString& provider,
                   CString& programName, CString& path)
{
    // The name parameters may already be filled when this answers false, so callers use them only
    // after true.
    if (!earlierCabNames(features, compareWithCurrent, provider, programName))
        return false;
    path = pathOf(hal, provider, programName);
    bool isFolder = false;
    // The kind must match too: a folder that happens to bear the ".unload" name is not taken for
    // an installation, nor is a plain file in place of the AppMgr folder.
    return hal.exists(path, &isFolder) && isFolder == wantFolder;
}

}  // namespace

std::shared_ptr<CabUninstaller> findUnloadInstallation(const std::shared_ptr<HalInterface>& hal,
                                                       const FeatureServices& features, bool compareWithCurrent)
{
    CString provider, programName, unloadPath;
    if (!locateEarlier(*hal, features, compareWithCurrent, getUnloadFilePath, false, provider, programName, unloadPath))
        return nullptr;
    // The unload path goes along with the file list, since the uninstaller needs the path itself
    // and not just what was read from it.
    return std::make_shared<AppsCabUninstaller>(hal, provider, programName, unloadPath,
                                                readUnloadFileList(hal, unloadPath));
}

std::shared_ptr<CabUninstaller> findAppMgrInstallation(const std::shared_ptr<HalInterface>& hal,
                                                       const FeatureServices& features, bool compareWithCurrent)
{
    CString provider, programName, folder;
    if (!locateEarlier(*hal, features, compareWithCurrent, getAppMgrFolder, true, provider, programName, folder))
        return nullptr;
    std::vector<CString> files;
    std::shared_ptr<HalFindEnumerator> entry;
    // Each remaining entry is read as a provisioning document, and all of them add to the same
    // list. Sub-folders and DLLs are passed over, the extension being compared without regard to
    // case. A folder without documents still yields an uninstaller, with an empty file list.
    for (bool found = hal->findFirst(folder, entry); found; found = entry->next()) {
        CString name;
        entry->getName(name);
        if (entry->isDirectory() || getExtension(name).CompareNoCase(u"dll") == 0)
            continue;
        readProvisioningFileList(hal, joinPath(folder, name), files);
    }
    return std::make_shared<WceloadCabUninstaller>(hal, provider, programName, std::move(files));
}

bool findEarlierCabInstallation(const std::shared_ptr<HalInterface>& hal, const DeviceServices& device,
                                const FeatureServices& features, bool compareWithCurrent,
                                std::vector<std::shared_ptr<MaintenanceOperation>>& operations)
{
    // Cleared before the search, so that a false result leaves an empty list and not the
    // operations of a previous call. A true result leaves exactly one.
    operations.clear();
    std::shared_ptr<CabUninstaller> uninstaller;
    switch (mechanismOf(device.getTargetPlatform())) {
    case CabMechanism::AppMgr:
        uninstaller = findAppMgrInstallation(hal, features, compareWithCurrent);
        break;
    case CabMechanism::Unload:
        uninstaller = findUnloadInstallation(hal, features, compareWithCurrent);
        break;
    case CabMechanism::None:
        break;
    }
    if (!uninstaller)
        return false;
    operations.push_back(uninstaller);
    return true;
}

bool makeOwnCabUninstaller(const std::shared_ptr<HalInterface>& hal, const DeviceServices& device,
                           const FeatureServices& features, std::shared_ptr<CabUninstaller>& uninstaller)
{
    // Reset first so that the return without a project also leaves the caller with null.
    uninstaller.reset();
    const std::shared_ptr<InstallData>& project = features.getInstallData();
    if (!project)
        return false;
    const CString provider = project->getProperties().getCabProvider();
    const CString programName = project->getProperties().getCabProgramName();
    switch (mechanismOf(device.getTargetPlatform())) {
    case CabMechanism::AppMgr:
        // No check is made that the installation exists on the device. The empty file list means
        // there are no samples, so such an uninstaller has no program folder to describe and its
        // progress stays at 0.
        uninstaller = std::make_shared<WceloadCabUninstaller>(hal, provider, programName, std::vector<CString>());
        break;
    case CabMechanism::Unload:
        // The unload path is computed from the current names and is not tested for existence,
        // unlike in findUnloadInstallation.
        uninstaller = std::make_shared<AppsCabUninstaller>(
                hal, provider, programName, getUnloadFilePath(*hal, provider, programName), std::vector<CString>());
        break;
    case CabMechanism::None:
        break;
    }
    return uninstaller != nullptr;
}
