// The steps of an installation run that other parts of the installer carry out: events, the
// install plan and package stage, removals, redistributables, installer copies, registration,
// scripts, backups and the rollback. The run calls them in its order; each default stands for a
// run without that part (nothing to do, success), so that a plain copy installs on its own.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "platform/base/CString.h"
#include "source/kx/instlogic/maintenance/FileRemovalPolicy.h"

class Feature;
class FullBackupRestore;
class FullBackupWriter;
class InstallationListener;
struct LockingProcess;
class InstallationProcess;
class InstallerServices;

class InstallationSteps {
public:
    virtual ~InstallationSteps() = default;

    // Named script events ("INSTALL-BEGIN", ...); failures are not reported.
    virtual void fireEvent(const CString& name);
    // The features to install and to remove; by default the selected features.
    virtual void computeInstallPlan(std::set<std::shared_ptr<Feature>>& toInstall,
                                    std::set<std::shared_ptr<Feature>>& toUninstall);
    virtual bool redistributablesAvailable();
    // Package stage: features whose packages must be downloaded first, moved out of `toCopy`;
    // whether any are pending, the server's answer that it has them all, their downloads, which
    // report to the stage's owner (set by the run before the plan is made), and the stage's end,
    // which waits until every started download has reported.
    virtual std::uint32_t collectDownloads(std::set<std::shared_ptr<Feature>>& toCopy);
    virtual bool hasPackages();
    virtual bool checkPackages();
    virtual void startDownloads(InstallationListener* listener);
    virtual void cancelDownloads();
    void setPackageStageOwner(class PackageStageListener* owner) { packageOwner_ = owner; }
    void releasePackageStage();
    // Removal: programs still running in the destination, pending removal operations, the wipe,
    // the removal of deselected features (true when one was removed) and of the whole program.
    virtual bool isProgramRunning();
    virtual bool hasRemovalOperations();
    virtual bool runRemovalOperations();
    virtual void wipeDestination();
    virtual bool uninstallFeatures();
    // False when the removal operations failed: the run then fails; otherwise the end is reported.
    virtual bool uninstallProgram();
    // The run the removal steps report to: its cancel state and its listener (may be absent).
    void setRemovalRun(class InstallationProcess* process, InstallationListener* listener)
    {
        removalProcess_ = process;
        removalListener_ = listener;
    }
    // Removes the features (the installed log keeps them with `keepLog`, as a rollback needs);
    // true when the set was not empty. Their files go as the policies say, deleted without them.
    bool removeFeatures(const std::set<std::shared_ptr<Feature>>& features, bool keepLog);
    // True once a removal of features left registry values that the registry store did not let
    // go: the run does not end as a success.
    bool registryRemovalsLost() const { return registryRemovalsLost_; }
    void setRemovalPolicies(FileRemovalPolicies policies) { removalPolicies_ = std::move(policies); }
    // 1 reboot needed, 2 and 3 failed, anything else goes on.
    virtual int installRedistributables(InstallationListener* listener);
    virtual void cancelRedistributables();
    // The maintenance installer on the target (before the copy, keeping the old one for a rollback);
    // false when it could not be written, the old one staying.
    virtual bool placeInstallers(InstallationProcess& process, bool beforeCopy);
    // Update plan and rollback.
    virtual bool rollbackAllowed();
    virtual void rollback(InstallationProcess& process);
    // Registration and the files written after the copy. A repair takes its features'
    // registrations away before their copy and writes them at the end: it records them as due
    // first, and the registration clears that record once it has written them. A registration
    // whose registry changes did not reach the registry store records its features as due (the
    // next run installs them again) and gives false, with the store's cause as the run's failure.
    void recordRegistrationDue();
    virtual bool registerInstallation();
    virtual bool writeInstalledLog();
    virtual bool writeProjectData();
    virtual void finishInstallation();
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
    virtual bool runScript(const CString& script);
    // Backups: the full backup of the device (its result code) and its restore after the run.
    virtual int createFullBackup(InstallationListener* listener);
    virtual void restoreFullBackup(InstallationListener* listener);
    virtual void cancelBackups();
    // Closing the programs that hold a file; true when they were closed.
    virtual bool closeLockingApps(const std::vector<LockingProcess>& processes);

    // Set by the run before the first step: the run's services, from which each step takes those
    // it calls, and the installation process.
    void setServices(InstallerServices* services) { services_ = services; }
    void setProcess(class InstallationProcess* process) { process_ = process; }

protected:
    InstallerServices* services_ = nullptr;
    // Removal steps.
    class InstallationProcess* removalProcess_ = nullptr;
    InstallationListener* removalListener_ = nullptr;
    std::shared_ptr<class AppClosingContext> closingContext_;
    FileRemovalPolicies removalPolicies_;
    class InstallationProcess* process_ = nullptr;
    // The package stage of the run (see collectDownloads).
    class PackageStageListener* packageOwner_ = nullptr;
    std::shared_ptr<class FeaturePackages> packageStage_;

private:
    void updateRegistrationDue(const std::vector<std::shared_ptr<Feature>>& features, bool written);

    // The backup writer or restore of the running step, for a cancel from another thread.
    std::mutex backupLock_;
    std::shared_ptr<FullBackupWriter> backupWriter_;
    std::shared_ptr<FullBackupRestore> backupRestore_;
    bool backupsCancelled_ = false;
    bool registryRemovalsLost_ = false;
};
