// The removal steps of an installation run that work on the whole installation folder: the check
// for a program still running there, the wipe before a clean installation, the removal
// operations for earlier installations, and the removal of the whole program.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/base/CString.h"
#include "source/kx/instlogic/maintenance/RemovalContext.h"
#include "source/kx/instlogic/services/DeviceServices.h"
#include "source/kx/instlogic/services/FeatureServices.h"
#include "source/kx/instlogic/services/FolderServices.h"
#include "source/kx/instlogic/services/Offers.h"
#include "source/kx/instlogic/services/RunServices.h"

class FeatureRemoval;
class FeatureRemovalServices;
class HalInterface;
class InstallationListener;
struct InstallerOptions;

class ProgramRemoval : private RemovalContext {
public:
    // The run's device accesses, folders, project and state; `cancelled` answers whether the run
    // was cancelled; the listener may be absent.
    ProgramRemoval(DeviceServices& device, FolderServices& folders, FeatureServices& features, RunServices& run,
                   InstallationListener* listener, std::function<bool()> cancelled);
    template <Offers<DeviceServices, FolderServices, FeatureServices, RunServices> Run>
    ProgramRemoval(Run& run, InstallationListener* listener, std::function<bool()> cancelled)
        : ProgramRemoval(run, run, run, run, listener, std::move(cancelled))
    {
    }

    // True when an ".exe" of the destination tree cannot be opened for writing and the user does
    // not get it closed (the listener is asked whether to look again). Never with update_silently.
    bool isProgramRunning();
    // Empties the destination and the project's extra folders, when the user chose it and the
    // project allows it.
    void wipeDestination();
    bool hasRemovalOperations() const;
    // Runs the run's removal operations in order, offering to force one that failed before
    // anything of it was removed; false when one failed or was stopped.
    bool runRemovalOperations();
    // Runs the uninstall operation of the program's own CAB registration, whatever its result.
    void removeProgramOperation();
    // Deletes the files of the installation folder (the deployment folder with formobile) but the
    // installed log, and its languages and its packages.
    void removeInstallationFiles();
    // Deletes the installed log, then the installation folder, its languages and packages folders
    // and its parent when they are empty.
    void removeInstalledLog();
    void removeEmptyInstallationFolders();
    // The whole program: false when the removal operations failed (nothing reported yet);
    // otherwise the end has been reported to the listener.
    // `totalBytes` is the run's byte total, reported as copied at the end.
    bool uninstallProgram(FeatureRemoval& features, FeatureRemovalServices& services, std::uint64_t totalBytes);

    // Removes the folder and then its parents while they are empty; stops at the first folder that
    // stays.
    static void removeEmptyFoldersUpward(HalInterface& hal, const CString& folder);

private:
    bool searchRunningProgram(const CString& folder);
    const InstallerOptions& options() const;
    CString installationFilesFolder() const;
};
