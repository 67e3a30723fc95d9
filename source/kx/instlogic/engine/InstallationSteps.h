// The steps of an installation run that other parts of the installer carry out: events, the
// install plan and package stage, removals, redistributables, installer copies, registration,
// scripts, backups and the rollback. The run calls them in its order; each default stands for a
// run without that part (nothing to do, success), so that a plain copy installs on its own.
#pragma once

#include <cstdint>
#include <memory>
#include <set>

#include "platform/base/CString.h"

class Feature;
class InstallationListener;
class InstallationProcess;

class InstallationSteps {
public:
    virtual ~InstallationSteps() = default;

    // Named script events ("INSTALL-BEGIN", ...); failures are not reported.
    virtual void fireEvent(const CString& name) { (void)name; }
    // The features to install and to remove; by default the selected features.
    virtual void computeInstallPlan(std::set<std::shared_ptr<Feature>>& toInstall,
                                    std::set<std::shared_ptr<Feature>>& toUninstall);
    virtual bool redistributablesAvailable() { return true; }
    // Package stage: features whose packages must be downloaded first, moved out of `toCopy`.
    virtual std::uint32_t collectDownloads(std::set<std::shared_ptr<Feature>>& toCopy)
    {
        (void)toCopy;
        return 0;
    }
    virtual bool hasPackages() { return false; }
    virtual bool checkPackages() { return true; }
    virtual void startDownloads(InstallationListener* listener) { (void)listener; }
    virtual void cancelDownloads() { }
    // Removal: programs still running in the destination, pending removal operations, the wipe,
    // the removal of deselected features (true when one was removed) and of the whole program.
    virtual bool isProgramRunning() { return false; }
    virtual bool hasRemovalOperations() { return false; }
    virtual bool runRemovalOperations() { return true; }
    virtual void wipeDestination() { }
    virtual bool uninstallFeatures() { return false; }
    virtual void uninstallProgram() { }
    // 1 reboot needed, 2 and 3 failed, anything else goes on.
    virtual int installRedistributables(InstallationListener* listener)
    {
        (void)listener;
        return 0;
    }
    virtual void cancelRedistributables() { }
    // The maintenance installer on the target (before the copy, keeping the old one for a rollback);
    // false when it could not be written, the old one staying.
    virtual bool placeInstallers(InstallationProcess& process, bool beforeCopy);
    // Update plan and rollback.
    virtual bool rollbackAllowed();
    virtual void rollback(InstallationProcess& process);
    // Registration and the files written after the copy.
    virtual void registerInstallation() { }
    virtual bool writeInstalledLog();
    virtual void writeProjectData() { }
    virtual void finishInstallation() { }
    virtual void endOfRun() { }
    // The online update data's scripts of a feature; false when it has no entry.
    virtual bool findUpdateScripts(const Feature& feature, int& kind, CString& install, CString& uninstall)
    {
        (void)feature;
        (void)kind;
        (void)install;
        (void)uninstall;
        return false;
    }
    // Runs the function "exec" of a script text; false when it cannot be loaded or fails.
    virtual bool runScript(const CString& script)
    {
        (void)script;
        return true;
    }
    // Backups: the full backup of the device (its result code) and its restore after the run.
    virtual int createFullBackup(InstallationListener* listener)
    {
        (void)listener;
        return 0;
    }
    virtual void restoreFullBackup(InstallationListener* listener) { (void)listener; }
    virtual void cancelBackups() { }
    // Closing the programs that hold a file; true when they were closed.
    virtual bool closeLockingApps() { return false; }

    // Set by the run before the first step.
    void setController(class InstallerController* controller) { controller_ = controller; }

protected:
    class InstallerController* controller_ = nullptr;
};
