/*
 * Removes a program's Active Setup keys and works off the pending paths in its installed log. Both
 * entry points clear the current user's keys; finalizeRegistrations goes on to the machine-wide
 * part, which needs administrator rights. Without them it hands over to an elevated start through
 * the callback kept here under a mutex.
 */
#include "source/kx/instlogic/registration/PendingRegistrations.h"

#include <mutex>

#include "source/kx/core/hal/HalInterface.h"
#include "source/kx/core/hal/HalPaths.h"
#include "source/kx/core/hal/HalRegistry.h"
#include "source/kx/core/model/project/InstallData.h"
#include "source/kx/instlogic/engine/InstalledLog.h"
#include "zellibs/zelutils/log/Log.h"

namespace {

std::mutex starterLock;
ElevatedStarter elevatedStarter;

bool startElevated(const CString& program, const CString& parameters)
{
    // Copied under the lock and called after its release, so a slow start does not block
    // setElevatedStarter, and a starter that calls it cannot deadlock.
    ElevatedStarter starter;
    {
        std::lock_guard<std::mutex> lock(starterLock);
        starter = elevatedStarter;
    }
    if (!starter) {
        LogPrintf(u"No elevated start for %s", program.GetString());
        return false;
    }
    return starter(program, parameters);
}

void deleteActiveSetupKeys(DeviceServices& device, FeatureServices& features, HalRegKey root)
{
    const CString name = features.getInstallData()->getProperties().getProgramUuid();
    if (name.IsEmpty())
        return;  // the paths below would name every component's key
    HalInterface& hal = *device.getHalIn();
    for (const WCHAR* base : {u"Software\\Microsoft\\Active Setup\\Installed Components\\",
                              u"Software\\Wow6432Node\\Microsoft\\Active Setup\\Installed Components\\"}) {
        regDeleteKeyTree(hal, root, base + name, HAL_REG_VIEW_DEFAULT);
        // The same name with ">" in front is a separate key: for "{A}" both "{A}" and ">{A}" go,
        // under each of the two bases.
        regDeleteKeyTree(hal, root, base + (u">" + name), HAL_REG_VIEW_DEFAULT);
    }
}

// Takes the pending paths off the log one by one; false when one still waits for its move.
bool finishPendingPaths(DeviceServices& device, FeatureServices& features)
{
    InstalledLog& log = *features.getInstalledLog();
    HalInterface& hal = *device.getHalIn();
    // Index 0 is the next path each time, as the one before was removed. With A, B, C and an
    // existing "B.to_move", A leaves the log and B and C stay.
    while (log.getPendingPathCount() > 0) {
        const CString path = log.getPendingPath(0);
        if (hal.exists(path + u".to_move", nullptr)) {
            LogPrintf(u"Pending registration %s waits for its move", path.GetString());
            return false;
        }
        // A path still there needs no move on the device.
        log.removePendingPath(0);
    }
    return true;
}

}  // namespace

void setElevatedStarter(ElevatedStarter starter)
{
    std::lock_guard<std::mutex> lock(starterLock);
    elevatedStarter = std::move(starter);
}

void validateRegistrations(DeviceServices& device, FeatureServices& features)
{
    deleteActiveSetupKeys(device, features, HAL_HKEY_CURRENT_USER);
}

void finalizeRegistrations(DeviceServices& device, FolderServices& folders, FeatureServices& features)
{
    // Done before the rights check because the elevated process may run under another account,
    // whose HKEY_CURRENT_USER is a different one.
    deleteActiveSetupKeys(device, features, HAL_HKEY_CURRENT_USER);
    if (!device.isAdministrator()) {
        startElevated(joinPath(folders.getTargetInstallFolder(), u"setup.exe"), u"finalize_registrations");
        return;
    }
    if (finishPendingPaths(device, features))
        deleteActiveSetupKeys(device, features, HAL_HKEY_LOCAL_MACHINE);
    // Written even when a path still waits, so that those already taken off are not pending again
    // in the next run.
    const CString path = joinPath(folders.getTargetInstallFolder(), u"InstalledLog.xml");
    if (!writeInstalledLogFile(*features.getInstalledLog(), path))
        LogPrintf(u"%s was not written", path.GetString());
}
