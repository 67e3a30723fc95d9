// What the installation steps read and set of the run's state: cancellation, the results the end
// of the run reports, the user's earlier answers, the full backup, the wizard's mode and start
// options, the question interface and the runners of scripts and redistributables. The controller
// implements it; a step's test gives its own. The installation thread calls it while the main
// thread shows the installation page: the state it reads and sets is atomic.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "platform/base/CString.h"

class AdminData;
class CustomActionRunner;
class InstallerQuestions;
class RedistributableInstaller;
class ScriptProductTable;
struct InstallerOptions;

class RunServices {
public:
    // The stop flag that the steps poll; once true no new step starts.
    virtual bool isCancelRequested() const = 0;
    // The install result (kResult* below).
    virtual int getInstallResult() const = 0;
    virtual void setInstallResult(int code) = 0;
    virtual bool hasMadeChanges() const = 0;
    virtual void setMadeChanges(bool value) = 0;
    virtual bool isRebootRequired() const = 0;
    virtual void setRebootRequired(bool value) = 0;
    // The user's answer to the skip question, reused for later failing features.
    virtual bool getCopyFailed() const = 0;
    virtual void setCopyFailed(bool value) = 0;
    // The user chose to wipe the old installation first.
    virtual bool getDestinationChoice() const = 0;

    // A full backup to restore after a successful installation, and how its restore went.
    virtual bool getFullBackupMode() const = 0;
    virtual const CString& getFullBackupPath() const = 0;
    virtual void markRestoreFailed() = 0;
    virtual void markRestoreDone() = 0;
    // The full backup to write (create_backup): the settings file and the archive.
    virtual bool isBackupRequested() const = 0;
    virtual const CString& getBackupSettingsPath() const = 0;
    virtual const CString& getBackupArchivePath() const = 0;

    // The wizard's mode (WIZARD_MODE_*) and the options the installer was started with.
    virtual int getWizardMode() const = 0;
    virtual const InstallerOptions& getOptions() const = 0;
    // The administrative data of the run, and the current choices stored into it.
    virtual AdminData& getAdminData() const = 0;
    virtual void storeAdministrativeData() = 0;
    // How the steps ask the user.
    virtual const std::shared_ptr<InstallerQuestions>& getQuestions() const = 0;

    // The custom actions bound to a named event; failures are not reported to the caller.
    virtual bool fireEvent(const CString& name) = 0;
    // The runner of custom actions and the redistributable installer of the run.
    virtual CustomActionRunner& getCustomActionRunner() = 0;
    virtual RedistributableInstaller& getRedistributableInstaller() = 0;
    // What scripts set: the last redistributable error, whether the feature page may go on, and
    // the program to start at the end of the run with its arguments.
    virtual std::int32_t getRedistLastError() const = 0;
    virtual void setRedistLastError(std::int32_t code) = 0;
    virtual void setFeaturePageCanGoNext(bool value) = 0;
    virtual void setLaunchProgramOverride(const CString& first, const CString& program) = 0;
    // Other installed products as scripts open them.
    virtual ScriptProductTable* getScriptProducts() = 0;
    // Scripts that the installation thread runs stop once the run is cancelled.
    virtual const std::atomic<bool>& getScriptCancelFlag() const = 0;
    virtual void cancelScripts() = 0;

    // Install results.
    static constexpr int kResultSuccess = 0;
    static constexpr int kResultFailed = 1;
    static constexpr int kResultNothingChanged = 2;
    static constexpr int kResultCancelled = 3;
    static constexpr int kResultRollbackFailed = 4;
    static constexpr int kResultRolledBack = 5;

protected:
    ~RunServices() = default;
};
