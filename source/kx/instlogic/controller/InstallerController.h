// The central object of one installer run: it holds the device accesses, the project, what is
// installed on the target, the question interface and the run's state, and answers the folder and
// token questions of the steps that work for it. The installation thread reads and sets the run
// state while the main thread shows the installation page; those fields are atomic.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "platform/base/CString.h"
#include "source/kx/core/model/PlatformId.h"
#include "source/kx/core/model/VersionNumber.h"
#include "source/kx/core/model/project/InstallerConfiguration.h"
#include "source/kx/core/model/properties/PropertySet.h"
#include "source/kx/instlogic/controller/AdminData.h"
#include "source/kx/instlogic/controller/InstalledFeatureIndex.h"
#include "source/kx/instlogic/controller/InstallerOptions.h"
#include "source/kx/instlogic/lua/HalAccessLuaWrapper.h"
#include "source/kx/instlogic/maintenance/InstalledProducts.h"
#include "source/kx/instlogic/services/InstallerServices.h"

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
class PayloadArchive;
class CustomActionRunner;
class RedistributableInstaller;
class ScriptProductTable;
class LanguageTemplate;
class MaintenanceOperation;
class PageLogic;
class PageSequence;
class PageSequenceHost;
class Requirement;
class UpdatePlan;

class InstallerController : public InstallerServices {
public:
    // Restore results.
    static constexpr int kRestoreNone = 0;
    static constexpr int kRestoreFailed = 1;
    static constexpr int kRestoreDone = 2;
    // The install results (kResult*) are the run services' own.

    // Makes the work folder on the input side (a failure shows later, where it is written to).
    InstallerController(std::shared_ptr<HalInterface> halIn, std::shared_ptr<HalInterface> halOut);
    virtual ~InstallerController();
    InstallerController(const InstallerController&) = delete;
    InstallerController& operator=(const InstallerController&) = delete;

    // Device accesses: the input side holds the installer and its payload, the output side is the
    // target. The administrator accesses are the same objects.
    std::shared_ptr<HalInterface> getHalIn() const override { return halIn_; }
    std::shared_ptr<HalInterface> getHalInAdmin() const override { return halInAdmin_; }
    std::shared_ptr<HalInterface> getHalOut() const override { return halOut_; }
    std::shared_ptr<HalInterface> getHalOutAdmin() const override { return halOutAdmin_; }

    // The project description; an empty project until one is loaded.
    const std::shared_ptr<InstallData>& getInstallData() const override { return installData_; }
    void setInstallData(std::shared_ptr<InstallData> project) { installData_ = std::move(project); }
    // What is installed at the target; an empty log until one is read.
    const std::shared_ptr<InstalledLog>& getInstalledLog() const override { return installedLog_; }
    void setInstalledLog(std::shared_ptr<InstalledLog> log) { installedLog_ = std::move(log); }
    // The target holds an "InstalledLog.xml" that could not be read (cut, empty, not a log): what is
    // installed there is unknown, which differs from nothing installed.
    bool isInstalledLogUnreadable() const override { return installedLogUnreadable_; }
    // "InstalledLog.xml" in the target installation folder as the device access names it.
    CString installedLogPath(HalInterface& hal) const override;
    // Token expansion on the output side; its base folder is the installation folder.
    HalPathContext& getPathContext() const override { return *pathContext_; }
    // Silent answers until the wizard sets its own.
    const std::shared_ptr<InstallerQuestions>& getQuestions() const override { return questions_; }
    void setQuestions(std::shared_ptr<InstallerQuestions> questions) { questions_ = std::move(questions); }

    // The per-run temporary folder on the input side: "<temp>\TARVENInstaller<process id>".
    const CString& getWorkFolder() const override { return workFolder_; }

    // Features chosen for installation, each once.
    std::set<std::shared_ptr<Feature>>& getSelectedFeatures() override { return selectedFeatures_; }
    bool isFeatureSelected(const std::shared_ptr<Feature>& feature) const override
    {
        return selectedFeatures_.count(feature) != 0;
    }

    PlatformId getTargetPlatform() const override { return targetPlatform_; }
    void setTargetPlatform(PlatformId platform) { targetPlatform_ = platform; }
    bool isDesktopTarget() const override
    {
        return targetPlatform_ == PLATFORM_WIN32 || targetPlatform_ == PLATFORM_WIN64;
    }
    bool isForAllUsers() const override { return forAllUsers_; }
    void setForAllUsers(bool value) override { forAllUsers_ = value; }
    // The project property DailyBuild is "Yes".
    bool isDailyBuild() const override;

    std::uint16_t getLanguageId() const override { return languageId_; }
    const CString& getLanguageName() const override { return languageName_; }
    // Makes the language current and selects its language features (see ControllerLanguages.cpp).
    void setLanguage(std::uint16_t id, const CString& name);

    // Run state, shared with the installation thread.
    int getInstallResult() const override { return installResult_; }
    void setInstallResult(int code) override { installResult_ = code; }
    // The run's installation failed (rolled back or not), or the full backup restored after it did
    // not come back whole; a cancelled one did not fail.
    bool hasInstallationFailed() const
    {
        const int result = installResult_;
        return result == kResultFailed || result == kResultRollbackFailed || result == kResultRolledBack ||
               restoreResult_ == kRestoreFailed;
    }
    bool isCancelRequested() const override { return cancelRequested_ != 0; }
    bool hasMadeChanges() const override { return madeChanges_; }
    void setMadeChanges(bool value) override { madeChanges_ = value; }
    bool isRebootRequired() const override { return rebootRequired_; }
    void setRebootRequired(bool value) override { rebootRequired_ = value; }
    // The user's answer to the skip question, reused for later failing features.
    bool getCopyFailed() const override { return copyFailed_; }
    void setCopyFailed(bool value) override { copyFailed_ = value; }
    // The user chose to wipe the old installation first.
    bool getDestinationChoice() const override { return wipeOldInstallation_; }
    void setDestinationChoice(bool value) { wipeOldInstallation_ = value; }

    // A full backup to restore after a successful installation, and how its restore went: 0 none,
    // 1 a file failed, 2 restored (only while nothing failed).
    bool getFullBackupMode() const override { return fullBackupRestore_; }
    void setFullBackupMode(bool value) { fullBackupRestore_ = value; }
    const CString& getFullBackupPath() const override { return fullBackupPath_; }
    void setFullBackupPath(const CString& path) { fullBackupPath_ = path; }
    int getRestoreResult() const { return restoreResult_; }
    void markRestoreFailed() override { restoreResult_ = kRestoreFailed; }
    void markRestoreDone() override
    {
        int none = kRestoreNone;
        restoreResult_.compare_exchange_strong(none, kRestoreDone);
    }

    // --- Full backup (create_backup): the settings file on the input side, the archive on the
    // output side. ---
    const CString& getBackupSettingsPath() const override { return backupSettingsPath_; }
    const CString& getBackupArchivePath() const override { return backupArchivePath_; }
    void setBackupPaths(const CString& settingsPath, const CString& archivePath)
    {
        backupSettingsPath_ = settingsPath;
        backupArchivePath_ = archivePath;
    }
    // The application was started with create_backup.
    bool isBackupRequested() const override { return !backupSettingsPath_.IsEmpty(); }
    // --- end of full backup ---

    // Tokens of a text expanded for a device access with the project, the for-all-users choice and
    // a path context's base folder (the controller's own context for expandTokens). False when a
    // token cannot be expanded.
    bool expandTokens(const CString& text, HalInterface& hal, CString& out) const override;
    bool expandTokensOnHal(const CString& text, const HalPathContext& context, HalInterface& hal,
                           CString& out) const override;
    // The folder tokens of a path expanded on the input side (flag set) or the output side; empty
    // text when the expansion fails.
    CString solveHalFolder(bool inputSide, const CString& text) const override;

    // The program's installation folder on the target.
    CString getTargetInstallFolder() const override;

    // ---- Downloads, package cache and the installer's own update ----
    // The one download queue of the run.
    Downloader& getDownloader() const override { return *downloader_; }
    // Where downloaded packages go; a NoPackageCache until another is set.
    PackageCache& getPackageCache() const override { return *packageCache_; }
    void setPackageCache(std::unique_ptr<PackageCache> cache);
    // Where each entry's package can be had from.
    ItemMap& getItemMap() const override { return *itemMap_; }
    // The wizard's mode (WIZARD_MODE_*); the newer-installer mode makes the run fetch the installer.
    int getWizardMode() const override { return wizardMode_; }
    void setWizardMode(int mode) { wizardMode_ = mode; }
    // The newer installer to fetch: its address, its size and where it goes.
    const CString& getSelfUpdateUrl() const override { return selfUpdateUrl_; }
    std::uint32_t getSelfUpdateSize() const override { return selfUpdateSize_; }
    const CString& getSelfUpdatePath() const override { return selfUpdatePath_; }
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
    const std::shared_ptr<UpdateBulletin>& getUpdateBulletin() const override { return bulletin_; }
    void setUpdateBulletin(std::shared_ptr<UpdateBulletin> bulletin) override { bulletin_ = std::move(bulletin); }
    const InstallerConfiguration& getInstallerInfo() const override { return installerInfo_; }
    void setInstallerInfo(const InstallerConfiguration& info) { installerInfo_ = info; }
    // The first later version of the bulletin with an installer for this installer and target:
    // the version, the index of its best installer and whether that one matches exactly. False
    // without a bulletin of several versions or without such a version.
    bool getNewVersionInfo(std::shared_ptr<BulletinVersion>& version, int& index, bool& exact) const override;
    // The file name and size of that installer.
    bool getNewInstallerNameAndSize(CString& name, std::uint64_t& size) const;
    // Switches the run to fetching that installer to the path and then starting it (the wizard
    // mode of the controller and of the page sequence); nothing when none is offered.
    void prepareInstallerUpdate(const CString& path);
    // The report "update_info.xml" in memory, and written into the folder on the output side.
    void buildUpdateInfoXml(bool addUpdateManager, std::vector<std::uint8_t>& bytes) const;
    bool writeUpdateInfo(bool addUpdateManager, const CString& folder) const;

    // Language files lying beside the installer: every file of the folder "update" that a
    // language template names is added to its language feature, and the last file of the folder
    // "custom" with the main template's extension becomes a language of its own (or the custom
    // language). The package of each is that one file.
    void scanUpdateFolder();
    void useCustomLanguage();
    // The name the custom language file is installed under.
    void getCustomLanguageFileName(CString& name) const override;
    // The installer's own folder, where "update" and "custom" lie.
    CString getInstallerFolder() const;

    // Pictures of the payload written into the work folder for the user interface: the background
    // theme's variants, the welcome banner of a screen kind and the slideshow banners, each at the
    // display scale closest to the device's.
    // The payload the installer was started with: always present, closed until one is opened. The
    // pictures and the CAB uninstallers take their entries from it. A null archive is ignored.
    void setPayloadArchive(std::shared_ptr<PayloadArchive> archive)
    {
        if (archive)
            payloadArchive_ = std::move(archive);
    }
    PayloadArchive& getPayloadArchive() const override { return *payloadArchive_; }
    int getDisplayScale() const { return displayScale_; }
    void setDisplayScale(int scale) { displayScale_ = scale; }
    // False when a theme file cannot be written; the toolkit's images folder is then left alone.
    bool extractTheme();
    void prepareWelcomeBanners();
    void prepareBannerList();
    // The welcome banner's file for the screen kind; empty when the payload has none.
    CString getWelcomeBanner(int screenKind);
    // Writes the picture at its chosen scale as `fileName` in the work folder. False, with an
    // empty path, when no scale was chosen for it, the entry cannot be decoded, the name leaves
    // the work folder or the file cannot be written.
    bool extractBanner(const CString& picture, const CString& fileName, CString& path);
    // ---- end of downloads ----

    // --- Members of the copy and installation process ---
    // The installer runs with administrator rights (always on the device).
    bool isAdministrator() const override { return administrator_; }
    void setAdministrator(bool value) { administrator_ = value; }
    // --- end of the copy and installation process's members ---

    // ---- scripting ----
    // The runner of custom actions and the redistributable installer of the run, made on first use.
    CustomActionRunner& getCustomActionRunner() override;
    RedistributableInstaller& getRedistributableInstaller() override;
    std::int32_t getRedistLastError() const override { return redistLastError_; }
    void setRedistLastError(std::int32_t code) override { redistLastError_ = code; }
    bool getFeaturePageCanGoNext() const { return featurePageCanGoNext_; }
    void setFeaturePageCanGoNext(bool value) override { featurePageCanGoNext_ = value; }
    // What scripts ask to start at the end of the run instead of the program (first text read by
    // the end page, second the program).
    void setLaunchProgramOverride(const CString& first, const CString& program) override
    {
        launchOverrideFirst_ = first;
        launchOverrideProgram_ = program;
    }
    const CString& getLaunchOverrideFirst() const { return launchOverrideFirst_; }
    const CString& getLaunchOverrideProgram() const { return launchOverrideProgram_; }
    // Other installed products as scripts open them: the run's installed products, unless another
    // table was set.
    ScriptProductTable* getScriptProducts() override;
    void setScriptProducts(std::shared_ptr<ScriptProductTable> products) { scriptProducts_ = std::move(products); }
    // Scripts that the installation thread runs stop once the run is cancelled.
    const std::atomic<bool>& getScriptCancelFlag() const override { return scriptsCancelled_; }
    void cancelScripts() override { scriptsCancelled_ = true; }
    // ---- end of scripting ----
    // ---- spine ----
    // The run of that command line; the constructor above takes the default options.
    InstallerController(const InstallerOptions& options, std::shared_ptr<HalInterface> halIn,
                        std::shared_ptr<HalInterface> halOut);
    const InstallerOptions& getOptions() const override { return options_; }
    // The payload, read through the input side.
    PayloadArchive& getArchive() const { return *payloadArchive_; }
    // 4 (Win32) for a PC installer, else the platform of the input side's device; 1201 when it is
    // not known.
    PlatformId getInstallerPlatformId() const override;

    // Opens the payload (the program's own when the path is empty) and reads the project, the
    // installer configuration and the merge projects from it. False with the archive's code or
    // kLoad*: 200 an entry missing, 201 a check mismatch, 202 a project that does not read or a
    // rejected merge project, 207 a configuration that does not read.
    bool loadProject(const CString& archivePath, int& code);
    static constexpr int kLoadBadConfiguration = 207;
    // Reads every "MergeProjectData_<program>" entry; false at the first one that does not read
    // or names another program.
    bool mergeProjectData();
    // Records, for every feature and extra-data node, the payload entry that holds its package.
    void buildItemMap();
    // Reads the requirement descriptions and check scripts of the "ExtraData/ReqInfo" entry.
    void loadRequirements();
    // "<program> Installer", translated; the short program name on small screens when asked.
    CString getCaption(bool shortName) const;
    // The project's program name.
    CString getProgramName() const override;
    const std::map<CString, std::shared_ptr<Requirement>>& getRequirements() const { return requirements_; }
    // The project data of each merged project, in payload order.
    const std::vector<std::shared_ptr<InstallData>>& getMergedProjects() const { return mergedProjects_; }
    // The project's properties as loaded, before any wizard mode changed them.
    const PropertySet& getSavedProperties() const { return *savedProperties_; }
    bool isLoadedFromResourceFile() const { return loadedFromResourceFile_; }
    // The project's "Feature" node; empty without project data.
    std::shared_ptr<Feature> getFeatureRoot() const override;

    // Selection: a feature with the features it lists as components (each once, so a feature that
    // lists itself or a pair that list each other ends); true when the feature itself was added.
    bool selectFeature(const std::shared_ptr<Feature>& feature);
    // Removes the feature and its hidden components; components other selected features list
    // stay selected.
    void deselectFeature(const std::shared_ptr<Feature>& feature);
    void prepareUninstall(bool wipe);
    // The selection becomes the project features paired with installed ones; failed installed
    // features are counted. The current language is applied again through the language hook.
    void selectInstalledFeatures();
    // Installed features paired with their project features.
    InstalledFeatureIndex& getInstalledIndex() { return *installedIndex_; }
    const InstalledFeatureIndex& getInstalledIndex() const { return *installedIndex_; }
    std::shared_ptr<Feature> findInstalledFeature(const std::shared_ptr<Feature>& installed) const;
    // The project node of a "Feature/Group/Name" path, made where missing.
    std::shared_ptr<Feature> findOrCreateFeaturePath(const CString& path);
    bool isFeatureVisible(const Feature& feature) const;
    // Some top-level feature is neither required nor hidden.
    bool hasFeatureToChoose() const override;
    // Project features to install, installed features to remove.
    void computeInstallPlan(std::set<std::shared_ptr<Feature>>& toInstall,
                            std::set<std::shared_ptr<Feature>>& toUninstall) override;
    // The bytes the plan installs; net: less what it removes (never below 0).
    std::uint64_t getRequiredSpace(bool net) override;
    VersionNumber getHighestKnownVersion(bool withBulletin) const;
    // The program to start after the wizard; empty for none.
    CString getLaunchApplication() const;
    int getFailedFeatureCount() const { return failedFeatureCount_; }
    // -1, 0 or 1: the installed program against the project's minimum version.
    int getInstalledVersionOrder() const override { return installedVersionOrder_; }
    void setInstalledVersionOrder(int order) { installedVersionOrder_ = order; }
    bool isRevertToPreviousRevision() const { return revertToPreviousRevision_; }
    void setRevertToPreviousRevision(bool value) { revertToPreviousRevision_ = value; }
    bool isUsingOnlineFeatures() const override { return useOnlineFeatures_; }
    void setUseOnlineFeatures(bool value) { useOnlineFeatures_ = value; }
    // The log of another program found at the target folder; null without one.
    const std::shared_ptr<InstalledLog>& getForeignLog() const { return foreignLog_; }
    void setForeignLog(std::shared_ptr<InstalledLog> log) { foreignLog_ = std::move(log); }
    // Maintenance operations to run before installing (their count decides reinstalls).
    std::vector<std::shared_ptr<MaintenanceOperation>>& getPendingOperations() { return pendingOperations_; }
    // Applies a language again after the selection was rebuilt; nothing until one is installed.
    void setLanguageHook(std::function<void(std::uint16_t, const CString&)> hook) { languageHook_ = std::move(hook); }

    // Pages: the sequence of the run and the logic of the page now shown (null before the first
    // switch). switchPage leaves the current logic and makes the one of the page id; an id outside
    // 1 to 22 is reported and changes nothing.
    PageSequence& getPageSequence() const { return *pageSequence_; }
    PageLogic* getCurrentPage() const { return currentPage_.logic.get(); }
    void switchPage(int pageId);
    // Whether the features to install need redistributables installed; false until the
    // redistributable installer answers it.
    void setRedistributablesHook(std::function<bool()> hook) { redistributablesHook_ = std::move(hook); }
    bool hasRedistributablesToInstall() const { return redistributablesHook_ && redistributablesHook_(); }

    // Relaunching: the options of this run as a command line after the prefix. With the empty
    // installer, it names the process to wait for and the file to replace. Values are quoted, so
    // that the line reads back to the same options.
    CString buildRelaunchCommandLine(bool withEmptyInstaller, HANDLE handle, const CString& path,
                                     const CString& prefix) const;
    // For a newer installer that replaces this one; false when this program's path is not known.
    bool getNewInstallerCommandLine(HANDLE handle, CString& line) const;
    CString getRelaunchCommandLine(const CString& prefix) const;
    // Whether the station's launcher is to be told that the installer has finished.
    bool notifyStationLauncher() const;
    static void notifyLauncher();
    // Asks the installed setup program which uninstallation it supports (1 to 3).
    void queryMinVersionForUninstall();
    int getUninstallLevel() const { return uninstallLevel_; }
    // A copy of the installer was started to continue the run.
    bool hasLaunchedCopy() const { return launchedCopy_; }
    void setLaunchedCopy(bool value) { launchedCopy_ = value; }

    // The installer configuration: a web installer (InstallerType 1), a controller installer
    // (InstallerPlat 1).
    bool isWebInstaller() const { return installerInfo_.installerType == 1; }
    bool isControllerInstaller() const override { return installerInfo_.installerPlatform == 1; }
    // The target's bit once it is known, else the platforms both the configuration and the
    // project allow.
    PlatformMask getTargetPlatformMask() const;
    CString getTargetPlatformName() const;
    // The deployment lives on the input side for a mobile target or a PC installer of a device
    // program: "<input installer folder>\<ProgramUuid>-forMobile". Otherwise it is the target
    // install folder.
    bool usesInputSideDeployment() const override;
    CString getDeploymentFolder() const override;
    CString getPackagesFolder() const override;
    CString getDeploymentRollbackFolder() const;
    CString getRollbackFolder() const;
    // With the installed version equal to the project's minimum: whether an installed feature is
    // incomplete, and whether every installed feature has a package source.
    void scanInstalledFeatures();
    bool hasIncompleteFeatures() const { return incompleteFeatures_; }
    bool areInstalledFeaturesAvailable() const { return allInstalledAvailable_; }
    bool isTethered() const { return tethered_; }
    void setTethered(bool value) { tethered_ = value; }
    bool isOffline() const { return offline_; }
    void setOffline(bool value) { offline_ = value; }
    std::uint64_t getExistingInstallSize() const { return existingInstallSize_; }
    void setExistingInstallSize(std::uint64_t bytes) { existingInstallSize_ = bytes; }

    // The licence: the sub-feature of "ExtraData/EULA" for the current language.
    std::shared_ptr<Feature> findEula() const;
    bool hasEula() const { return findEula() != nullptr; }
    const std::shared_ptr<Feature>& getAcceptedEula() const { return acceptedEula_; }
    void setAcceptedEula(std::shared_ptr<Feature> eula) { acceptedEula_ = std::move(eula); }
    // The licence the installed program accepted; null when none is recorded.
    std::shared_ptr<Feature> getInstalledEula() const;
    // Both present, the same name (case aside), locale and digest.
    static bool isSameEula(const std::shared_ptr<Feature>& a, const std::shared_ptr<Feature>& b);
    bool isEulaAlreadyAccepted() const { return isSameEula(getInstalledEula(), findEula()); }
    // The current licence counts as accepted when the installed program accepted the same one.
    void adoptInstalledEula();
    // ---- end of spine ----
    // ---- Installed products and removal ----
    // The other products that the scripts opened, with the actions asked of them.
    InstalledProducts& getInstalledProducts() { return installedProducts_; }
    // The start options that the removal steps look at (update_silently, uninstall_mode, formobile).
    const InstallerOptions& getStartOptions() const { return options_; }
    void setStartOptions(const InstallerOptions& options) { options_ = options; }
    // Jobs run before the installation: earlier installations and features of other products to
    // remove, in order.
    std::vector<std::shared_ptr<MaintenanceOperation>>& getRemovalOperations() override { return pendingOperations_; }
    const std::vector<std::shared_ptr<MaintenanceOperation>>& getRemovalOperations() const
    {
        return pendingOperations_;
    }
    // Appends one operation for every action the scripts asked of other installed products, in
    // product and action order.
    void prepareRun();
    // ---- end of installed products and removal ----
    // ---- update plan and rollback ----
    // The installer runs on the device it installs to; files it could only download again are then
    // never moved aside, so such an update runs without rollback.
    bool isOnDevice() const { return onDevice_; }
    void setOnDevice(bool value) { onDevice_ = value; }
    // The running installation's update plan (empty outside a run): the feature removal takes each
    // feature's removal policy from it.
    std::shared_ptr<UpdatePlan> getUpdatePlan() const override { return updatePlan_.lock(); }
    void setUpdatePlan(const std::shared_ptr<UpdatePlan>& plan) override { updatePlan_ = plan; }
    // The feature page's defaults, applied by a temporary page logic (PageLogicFactory.cpp).
    void applyFeatureSelectionDefaults() override;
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
    bool otherRunsAtWork_ = false;  // a work folder of another running process was there at the start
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
    std::shared_ptr<PayloadArchive> payloadArchive_;
    int displayScale_ = 100;
    std::map<CString, int> bannerScales_;  // picture name -> chosen scale
    // ---- end of downloads ----
    // Copy and installation process.
    bool administrator_ = true;

    // ---- scripting ----
    ScriptDeviceRegistration scriptDevices_ {halIn_.get(), halOut_.get()};
    std::mutex scriptingLock_;
    std::shared_ptr<CustomActionRunner> customActions_;
    std::shared_ptr<RedistributableInstaller> redistributables_;
    std::atomic<std::int32_t> redistLastError_ {0};
    std::atomic<bool> featurePageCanGoNext_ {true};
    CString launchOverrideFirst_;
    CString launchOverrideProgram_;
    std::shared_ptr<ScriptProductTable> scriptProducts_;
    std::atomic<bool> scriptsCancelled_ {false};
    // ---- end of scripting ----
    // ---- spine ----
    void createSpineMembers();
    void createPageMembers();
    bool readProject(int& code);

    InstallerOptions options_;
    std::map<CString, std::shared_ptr<Requirement>> requirements_;
    std::vector<std::shared_ptr<InstallData>> mergedProjects_;
    std::unique_ptr<PropertySet> savedProperties_;
    std::unique_ptr<InstalledFeatureIndex> installedIndex_;
    std::shared_ptr<InstalledLog> foreignLog_;
    std::vector<std::shared_ptr<MaintenanceOperation>> pendingOperations_;
    std::function<void(std::uint16_t, const CString&)> languageHook_ = [this](std::uint16_t id, const CString& name) {
        setLanguage(id, name);
    };
    std::function<bool()> redistributablesHook_;
    int uninstallLevel_ = 1;
    bool launchedCopy_ = false;
    std::uint64_t existingInstallSize_ = 0;
    bool tethered_ = false;
    bool incompleteFeatures_ = false;
    bool installedLogUnreadable_ = false;
    bool allInstalledAvailable_ = false;
    bool offline_ = false;
    // Removes the work folder when the controller goes, after the current page has left.
    struct WorkFolderRemoval {
        std::shared_ptr<HalInterface> hal;
        CString folder;
        ~WorkFolderRemoval();
    };
    WorkFolderRemoval workFolderRemoval_;
    std::shared_ptr<Feature> acceptedEula_;
    // The page logic now shown; it leaves before the controller's other members go.
    struct CurrentPage {
        std::unique_ptr<PageLogic> logic;
        CurrentPage();
        CurrentPage(const CurrentPage&) = delete;
        CurrentPage& operator=(const CurrentPage&) = delete;
        ~CurrentPage();
    };
    std::shared_ptr<PageSequenceHost> pageHost_;  // these two owned here alone
    std::shared_ptr<PageSequence> pageSequence_;
    CurrentPage currentPage_;
    int installedVersionOrder_ = 0;
    int failedFeatureCount_ = 0;
    bool useOnlineFeatures_ = true;
    bool revertToPreviousRevision_ = false;
    bool loadedFromResourceFile_ = false;
    // ---- end of spine ----

    // ---- init ----
public:
    // Services of the installer's other parts that languages, initialisation, the wizard-mode
    // decision and the administrative data call; the application and the engine install them.
    // An empty one stands for a run without that part (nothing to do).
    struct InitHooks {
        // Chooses the welcome banners and extracts the installation page's banners; adds the
        // language packages lying beside the program.
        std::function<void()> prepareBanners;
        std::function<void()> addLanguagePackages;
        // The redistributable installer: load the payload's descriptions, refresh them from an
        // applied bulletin, run every check.
        std::function<void()> loadRedistributables;
        std::function<void()> refreshRedistributables;
        std::function<void()> runRedistributableChecks;
        // Lists the redistributables that the selected features and the custom actions need.
        std::function<void()> collectRedistributables;
        // A fresh maintenance operation, prepared when `prepare` is set.
        std::function<void(bool prepare)> resetMaintenanceOperation;
        // Puts the removal of an earlier device installation into the pending operations; true
        // when one was found.
        std::function<bool(int flag)> findEarlierDeviceInstallation;
        // Puts the removal of the other program found at the target into the pending operations.
        std::function<void()> planForeignRemoval;
        // Applies the feature selection page's defaults (a temporary page logic).
        std::function<void()> applyFeatureSelectionDefaults;
        // Registers the features of the bulletin's first version as downloads.
        std::function<void()> addBulletinDownloads;
        // Accepts the kept bulletin's bytes as the run's bulletin; false when they do not parse.
        std::function<bool(const std::vector<std::uint8_t>& bytes)> acceptBulletin;
        // The custom actions bound to a named event.
        std::function<bool(const CString& name)> runEvent;
    };
    InitHooks& getInitHooks() { return initHooks_; }

    // The installer program's device path; its folder holds translation files and, for a program
    // named "setup", the installed log. The running module unless set.
    CString getProgramPath() const override;
    void setProgramPath(const CString& path) { programPath_ = path; }

    // Languages.
    std::uint16_t chooseDefaultLanguage() const;
    void getLanguageFeatures(std::vector<std::shared_ptr<Feature>>& features) const;
    std::shared_ptr<Feature> findAdditionalLanguagesFeature() const;
    std::shared_ptr<LanguageTemplate> findLanguageTemplate(const std::shared_ptr<Feature>& feature) const;
    void buildLanguageTemplateIndex();
    void buildAdditionalLanguages();
    void restoreInstalledLanguage();
    // Once the target is known and before anyone chooses a language: the language of this program
    // installed there becomes current, so that the first page offers it and speaks it. The later
    // load of the installed state then keeps the language chosen meanwhile.
    void takeInstalledLanguage();
    void scanTranslationFiles();
    bool applyTranslationFile(std::uint16_t languageId);
    const std::set<std::uint16_t>& getTranslationLcids() const { return translationLcids_; }
    bool hasForcedTranslation() const { return forcedTranslation_; }

    // Initialisation, the installed state and the wizard mode.
    static constexpr int kInitProgramWithoutLog = 208;
    bool initialize(int& errorCode);
    bool loadInstalledStateAndSettings();
    bool loadInstalledState();
    bool readInstalledLog(const std::shared_ptr<HalInterface>& hal, InstalledLog& log) const override;
    void checkInstalledFiles();
    void buildInstalledIndex();
    void pruneFeaturesForTarget();
    void startUninstall();
    void decideWizardMode(bool applyBulletin);

    bool isInstalledStateLoaded() const { return installedStateLoaded_; }
    bool isInstallerChanged() const override { return installerChanged_; }
    // A work folder of another running process was there at the start: its journals are its own.
    bool areOtherRunsAtWork() const override { return otherRunsAtWork_; }
    const std::vector<CString>& getMissingFiles() const { return missingFiles_; }
    // Features taken out of the project for another platform, with their parents.
    const std::vector<std::pair<std::shared_ptr<Feature>, std::shared_ptr<Feature>>>& getRemovedFeatures() const
    {
        return removedFeatures_;
    }

    // Administrative data and the kept bulletin.
    AdminData& getAdminData() const override { return *adminData_; }
    void storeAdministrativeData() override;
    bool saveForElevatedRelaunch();
    bool restoreAdministrativeData();
    void applyAdministrativeData();
    int checkOwnership(CString& owner) const;
    bool saveLastBulletin() const;
    void loadLastBulletin();
    void deleteLastBulletin() const;
    void applyBulletinBytes(const std::vector<std::uint8_t>& bytes);
    const std::vector<std::uint8_t>& getBulletinBytes() const { return bulletinBytes_; }

    // Moving between pages and the run without windows.
    bool goNext();
    bool goBack();
    bool fireEvent(const CString& name) override;
    static int runSilent(const std::shared_ptr<InstallerController>& controller);

private:
    // Sets the controller's and the page sequence's wizard mode.
    void applyWizardMode(int mode);
    int chooseWizardMode();
    // Forgets an accepted licence no longer selected; adopts the installed one when it is the
    // current language's.
    void refreshAcceptedEula();
    void restorePlatformProperties();
    // The project properties the command line sets, over whatever the project says.
    void applyCommandLineProperties();
    // The current page allows the move (a DBGCHK report without one) and the sequence makes it.
    bool movePage(bool forward);

    // The log's language current, with a language feature for it when the project has none.
    void restoreLanguageOf(const InstalledLog& log);

    InitHooks initHooks_;
    CString programPath_;
    std::vector<std::pair<std::shared_ptr<Feature>, std::shared_ptr<LanguageTemplate>>> languageTemplates_;
    std::set<std::uint16_t> translationLcids_;
    bool forcedTranslation_ = false;
    bool installedStateLoaded_ = false;
    bool installedLanguageTaken_ = false;
    bool installerChanged_ = false;
    std::vector<std::pair<std::shared_ptr<Feature>, std::shared_ptr<Feature>>> removedFeatures_;
    std::vector<CString> missingFiles_;
    std::vector<std::uint8_t> bulletinBytes_;
    std::unique_ptr<AdminData> adminData_ = std::make_unique<AdminData>(halIn_);
    // ---- end of init ----
    // ---- Installed products and removal ----
    InstalledProducts installedProducts_ {*this};
    // ---- end of installed products and removal ----
    // ---- update plan and rollback ----
    bool onDevice_ = false;
    std::weak_ptr<UpdatePlan> updatePlan_;
    // ---- end of update plan and rollback ----
    // ---- update check ----
public:
    // The run's bulletin has at least one version.
    bool hasUpdateBulletin() const;
    // The options allow updates, the project has a live-update location, and a replayed
    // configuration did not run offline.
    bool canCheckForUpdates() const;
    // Updates can be checked and the system connects through a proxy.
    bool isConnectedViaProxy() const;
    // Once the target answered: its installed state and settings, then the wizard mode, with or
    // without the bulletin.
    void prepareForTarget(bool withBulletin);
    // ---- end of update check ----
    // ---- run maintenance ----
public:
    // Appends one removal operation for every action queued on an installed product (the product,
    // the action and its text), in product and action order; the installation calls it first.
    void queueProductActions() override;
    // A fresh package cache of this device in place of the old one, logged with its type and
    // download folder.
    void resetMaintenanceOperation();
    // The installed program's log was written by an older installer or one of another build kind
    // (found by the wizard-mode decision).
    void setInstallerChanged(bool value) { installerChanged_ = value; }
    // ---- end of run maintenance ----
};
