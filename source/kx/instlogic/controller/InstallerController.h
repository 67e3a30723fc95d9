// The central object of one installer run: it holds the device accesses, the project, what is
// installed on the target, the question interface and the run's state, and answers the folder and
// token questions of the steps that work for it. The installation thread reads and sets the run
// state while the main thread shows the installation page; those fields are atomic.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "platform/base/CString.h"
#include "source/kx/core/model/PlatformId.h"
#include "source/kx/core/model/project/InstallerConfiguration.h"

class Feature;
class HalInterface;
class HalPathContext;
class InstallData;
class InstalledLog;
class InstallerQuestions;
class BulletinVersion;
class Downloader;
class UpdateBulletin;
class ItemMap;
class PackageCache;
class UpdatePlan;

class InstallerController {
public:
    // Restore results.
    static constexpr int kRestoreNone = 0;
    static constexpr int kRestoreFailed = 1;
    static constexpr int kRestoreDone = 2;
    // Install results.
    static constexpr int kResultSuccess = 0;
    static constexpr int kResultFailed = 1;
    static constexpr int kResultNothingChanged = 2;
    static constexpr int kResultCancelled = 3;
    static constexpr int kResultRollbackFailed = 4;
    static constexpr int kResultRolledBack = 5;

    // Makes the work folder on the input side (a failure shows later, where it is written to).
    InstallerController(std::shared_ptr<HalInterface> halIn, std::shared_ptr<HalInterface> halOut);
    virtual ~InstallerController();
    InstallerController(const InstallerController&) = delete;
    InstallerController& operator=(const InstallerController&) = delete;

    // Device accesses: the input side holds the installer and its payload, the output side is the
    // target. The administrator accesses are the same objects.
    std::shared_ptr<HalInterface> getHalIn() const { return halIn_; }
    std::shared_ptr<HalInterface> getHalInAdmin() const { return halInAdmin_; }
    std::shared_ptr<HalInterface> getHalOut() const { return halOut_; }
    std::shared_ptr<HalInterface> getHalOutAdmin() const { return halOutAdmin_; }

    // The project description; an empty project until one is loaded.
    const std::shared_ptr<InstallData>& getInstallData() const { return installData_; }
    void setInstallData(std::shared_ptr<InstallData> project) { installData_ = std::move(project); }
    // What is installed at the target; an empty log until one is read.
    const std::shared_ptr<InstalledLog>& getInstalledLog() const { return installedLog_; }
    void setInstalledLog(std::shared_ptr<InstalledLog> log) { installedLog_ = std::move(log); }
    // Token expansion on the output side; its base folder is the installation folder.
    HalPathContext& getPathContext() const { return *pathContext_; }
    // Silent answers until the wizard sets its own.
    const std::shared_ptr<InstallerQuestions>& getQuestions() const { return questions_; }
    void setQuestions(std::shared_ptr<InstallerQuestions> questions) { questions_ = std::move(questions); }

    // The per-run temporary folder on the input side: "<temp>\TARVENInstaller<process id>".
    const CString& getWorkFolder() const { return workFolder_; }

    // Features chosen for installation, each once.
    std::set<std::shared_ptr<Feature>>& getSelectedFeatures() { return selectedFeatures_; }
    bool isFeatureSelected(const std::shared_ptr<Feature>& feature) const
    {
        return selectedFeatures_.count(feature) != 0;
    }

    PlatformId getTargetPlatform() const { return targetPlatform_; }
    void setTargetPlatform(PlatformId platform) { targetPlatform_ = platform; }
    bool isDesktopTarget() const { return targetPlatform_ == PLATFORM_WIN32 || targetPlatform_ == PLATFORM_WIN64; }
    bool isForAllUsers() const { return forAllUsers_; }
    void setForAllUsers(bool value) { forAllUsers_ = value; }
    // The project property DailyBuild is "Yes".
    bool isDailyBuild() const;

    std::uint16_t getLanguageId() const { return languageId_; }
    const CString& getLanguageName() const { return languageName_; }
    void setLanguage(std::uint16_t id, const CString& name)
    {
        languageId_ = id;
        languageName_ = name;
    }

    // Run state, shared with the installation thread.
    int getInstallResult() const { return installResult_; }
    void setInstallResult(int code) { installResult_ = code; }
    bool isCancelRequested() const { return cancelRequested_ != 0; }
    bool hasMadeChanges() const { return madeChanges_; }
    void setMadeChanges(bool value) { madeChanges_ = value; }
    bool isRebootRequired() const { return rebootRequired_; }
    void setRebootRequired(bool value) { rebootRequired_ = value; }
    // The user's answer to the skip question, reused for later failing features.
    bool getCopyFailed() const { return copyFailed_; }
    void setCopyFailed(bool value) { copyFailed_ = value; }
    // The user chose to wipe the old installation first.
    bool getDestinationChoice() const { return wipeOldInstallation_; }
    void setDestinationChoice(bool value) { wipeOldInstallation_ = value; }

    // A full backup to restore after a successful installation, and how its restore went: 0 none,
    // 1 a file failed, 2 restored (only while nothing failed).
    bool getFullBackupMode() const { return fullBackupRestore_; }
    void setFullBackupMode(bool value) { fullBackupRestore_ = value; }
    const CString& getFullBackupPath() const { return fullBackupPath_; }
    void setFullBackupPath(const CString& path) { fullBackupPath_ = path; }
    int getRestoreResult() const { return restoreResult_; }
    void markRestoreFailed() { restoreResult_ = kRestoreFailed; }
    void markRestoreDone()
    {
        int none = kRestoreNone;
        restoreResult_.compare_exchange_strong(none, kRestoreDone);
    }

    // --- Full backup (create_backup): the settings file on the input side, the archive on the
    // output side. ---
    const CString& getBackupSettingsPath() const { return backupSettingsPath_; }
    const CString& getBackupArchivePath() const { return backupArchivePath_; }
    void setBackupPaths(const CString& settingsPath, const CString& archivePath)
    {
        backupSettingsPath_ = settingsPath;
        backupArchivePath_ = archivePath;
    }
    // --- end of full backup ---

    // Tokens of a text expanded for a device access with the project, the for-all-users choice and
    // a path context's base folder (the controller's own context for expandTokens). False when a
    // token cannot be expanded.
    bool expandTokens(const CString& text, HalInterface& hal, CString& out) const;
    bool expandTokensOnHal(const CString& text, const HalPathContext& context, HalInterface& hal, CString& out) const;
    // The folder tokens of a path expanded on the input side (flag set) or the output side; empty
    // text when the expansion fails.
    CString solveHalFolder(bool inputSide, const CString& text) const;

    // The device's installer folder, then "merge projects" when merging, then the program id.
    static CString composeInstallFolder(HalInterface& hal, bool merge, const CString& programId);
    // The program's installation folder on the target.
    CString getTargetInstallFolder() const;

    // ---- Downloads, package cache and the installer's own update ----
    // The one download queue of the run.
    Downloader& getDownloader() const { return *downloader_; }
    // Where downloaded packages go; a NoPackageCache until another is set.
    PackageCache& getPackageCache() const { return *packageCache_; }
    void setPackageCache(std::unique_ptr<PackageCache> cache);
    // Where each entry's package can be had from.
    ItemMap& getItemMap() const { return *itemMap_; }
    // The wizard's mode (WIZARD_MODE_*); the newer-installer mode makes the run fetch the installer.
    int getWizardMode() const { return wizardMode_; }
    void setWizardMode(int mode) { wizardMode_ = mode; }
    // The newer installer to fetch: its address, its size and where it goes.
    const CString& getSelfUpdateUrl() const { return selfUpdateUrl_; }
    std::uint32_t getSelfUpdateSize() const { return selfUpdateSize_; }
    const CString& getSelfUpdatePath() const { return selfUpdatePath_; }
    void setSelfUpdate(const CString& url, std::uint32_t size, const CString& path)
    {
        selfUpdateUrl_ = url;
        selfUpdateSize_ = size;
        selfUpdatePath_ = path;
    }
    // The three values above, as the package stage reads them.
    void getInstallerUpdateDownload(CString& url, std::uint32_t& size, CString& path) const;
    // A StorageRating of the input-side folder for an installer copy of `size` bytes.
    int rateStorage(const CString& folder, std::uint64_t size) const;
    // The best folder for the copy among the device's candidates, with its rating; true when it
    // is suitable.
    bool chooseInstallerLocation(std::uint64_t size, CString& folder, int& rating) const;
    // Starts the installer copy; false, and the launch marked failed, when it cannot be started.
    bool launchInstallerCopy();
    bool hasCopyLaunchFailed() const { return copyLaunchFailed_; }

    // The update bulletin of the run (null without one) and this installer's own configuration.
    const std::shared_ptr<UpdateBulletin>& getUpdateBulletin() const { return bulletin_; }
    void setUpdateBulletin(std::shared_ptr<UpdateBulletin> bulletin) { bulletin_ = std::move(bulletin); }
    const InstallerConfiguration& getInstallerInfo() const { return installerInfo_; }
    void setInstallerInfo(const InstallerConfiguration& info) { installerInfo_ = info; }
    // The first later version of the bulletin with an installer for this installer and target:
    // the version, the index of its best installer and whether that one matches exactly. False
    // without a bulletin of several versions or without such a version.
    bool getNewVersionInfo(std::shared_ptr<BulletinVersion>& version, int& index, bool& exact) const;
    // The file name and size of that installer.
    bool getNewInstallerNameAndSize(CString& name, std::uint64_t& size) const;
    // Switches the run to fetching that installer to the path; nothing when none is offered.
    void prepareInstallerUpdate(const CString& path);
    // The report "update_info.xml" in memory, and written into the folder on the output side.
    void buildUpdateInfoXml(bool addUpdateManager, std::vector<std::uint8_t>& bytes) const;
    bool writeUpdateInfo(bool addUpdateManager, const CString& folder) const;
    // ---- end of downloads ----

    // --- Members of the copy and installation process ---
    // The installer runs with administrator rights (always on the device).
    bool isAdministrator() const { return administrator_; }
    void setAdministrator(bool value) { administrator_ = value; }
    // --- end of the copy and installation process's members ---

    // ---- update plan and rollback ----
    // The installer runs on the device it installs to; files it could only download again are then
    // never moved aside, so such an update runs without rollback.
    bool isOnDevice() const { return onDevice_; }
    void setOnDevice(bool value) { onDevice_ = value; }
    // The running installation's update plan (empty outside a run): the feature removal takes each
    // feature's removal policy from it.
    std::shared_ptr<UpdatePlan> getUpdatePlan() const { return updatePlan_.lock(); }
    void setUpdatePlan(const std::shared_ptr<UpdatePlan>& plan) { updatePlan_ = plan; }
    // ---- end of update plan and rollback ----

private:
    std::shared_ptr<HalInterface> halIn_;
    std::shared_ptr<HalInterface> halInAdmin_;
    std::shared_ptr<HalInterface> halOut_;
    std::shared_ptr<HalInterface> halOutAdmin_;
    std::shared_ptr<InstallData> installData_;
    std::shared_ptr<InstalledLog> installedLog_;
    std::unique_ptr<HalPathContext> pathContext_;
    std::shared_ptr<InstallerQuestions> questions_;
    std::set<std::shared_ptr<Feature>> selectedFeatures_;
    PlatformId targetPlatform_ = 9;  // not detected yet
    std::uint16_t languageId_ = 0;
    CString languageName_;
    std::atomic<int> installResult_ {kResultSuccess};
    std::atomic<int> cancelRequested_ {0};
    bool wipeOldInstallation_ = false;
    bool forAllUsers_ = true;
    std::atomic<bool> rebootRequired_ {false};
    std::atomic<bool> madeChanges_ {false};
    std::atomic<bool> copyFailed_ {false};
    bool fullBackupRestore_ = false;
    CString fullBackupPath_;
    std::atomic<int> restoreResult_ {kRestoreNone};
    CString workFolder_;
    // --- Full backup ---
    CString backupSettingsPath_;
    CString backupArchivePath_;
    // --- end of full backup ---

    // ---- Downloads, package cache and the installer's own update ----
    std::unique_ptr<ItemMap> itemMap_;
    std::unique_ptr<PackageCache> packageCache_;
    std::unique_ptr<Downloader> downloader_;  // last, so that it stops before the rest goes
    std::atomic<int> wizardMode_ {0};
    CString selfUpdateUrl_;
    std::uint32_t selfUpdateSize_ = 0;
    CString selfUpdatePath_;
    std::atomic<bool> copyLaunchFailed_ {false};
    std::shared_ptr<UpdateBulletin> bulletin_;
    InstallerConfiguration installerInfo_;
    // ---- end of downloads ----
    // Copy and installation process.
    bool administrator_ = true;
    // ---- update plan and rollback ----
    bool onDevice_ = false;
    std::weak_ptr<UpdatePlan> updatePlan_;
    // ---- end of update plan and rollback ----
};
