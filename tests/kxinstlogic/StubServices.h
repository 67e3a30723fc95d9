// A run whose every service answers by failing the test, for tests of one step that offers only
// what the step reads: a test derives from it and overrides those few, so that a call to any other
// shows as an error naming it.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>

#include "source/kx/instlogic/services/InstallerServices.h"

// Turns each query or command of the run into a std::logic_error that names the function called.
// The overrides keep no state: each hands its own name to unexpected, which builds the message and
// throws, so control leaves the step and reaches the test, where GoogleTest reports an uncaught
// exception as a failure. A derived class replaces the functions its step needs and owns the data
// behind them. Nothing ties a setter to its getter, so a step that writes a value and reads it
// back needs both overridden over one member. A step that itself catches std::exception would
// swallow the error.
class StubServices : public InstallerServices {
public:
    // Does not go through unexpected like the rest: a destructor is noexcept by default, so a
    // throw here would end the whole test program.
    virtual ~StubServices() = default;

    // DeviceServices
    std::shared_ptr<HalInterface> getHalIn() const override { unexpected("getHalIn"); }
    // Throws on its own and does not fall back to getHalIn, so a test that overrides only the
    // plain getter still fails when its step asks for the admin one.
    std::shared_ptr<HalInterface> getHalInAdmin() const override { unexpected("getHalInAdmin"); }
    std::shared_ptr<HalInterface> getHalOut() const override { unexpected("getHalOut"); }
    std::shared_ptr<HalInterface> getHalOutAdmin() const override { unexpected("getHalOutAdmin"); }
    PlatformId getTargetPlatform() const override { unexpected("getTargetPlatform"); }
    bool isDesktopTarget() const override { unexpected("isDesktopTarget"); }
    PlatformId getInstallerPlatformId() const override { unexpected("getInstallerPlatformId"); }
    // No configuration object is needed here because the throw comes before any reference is
    // bound. An override must return a member or something else that outlives the call, since a
    // reference to a local would dangle.
    const InstallerConfiguration& getInstallerInfo() const override { unexpected("getInstallerInfo"); }
    bool isControllerInstaller() const override { unexpected("isControllerInstaller"); }
    bool isDailyBuild() const override { unexpected("isDailyBuild"); }
    bool isForAllUsers() const override { unexpected("isForAllUsers"); }
    // The value is dropped: after an override of this setter alone, isForAllUsers still throws.
    void setForAllUsers(bool) override { unexpected("setForAllUsers"); }
    bool isAdministrator() const override { unexpected("isAdministrator"); }
    const CString& getWorkFolder() const override { unexpected("getWorkFolder"); }
    // A const function that gives out a modifiable object: inside an override the members are
    // const, so the test must hold the archive through a pointer or reference, or as a mutable
    // member.
    PayloadArchive& getPayloadArchive() const override { unexpected("getPayloadArchive"); }
    // FolderServices
    HalPathContext& getPathContext() const override { unexpected("getPathContext"); }
    // The throw comes before the output string is touched, so the caller's CString keeps its old
    // content. An override has two answers to give, the bool and the string.
    bool expandTokens(const CString&, HalInterface&, CString&) const override { unexpected("expandTokens"); }
    bool expandTokensOnHal(const CString&, const HalPathContext&, HalInterface&, CString&) const override { unexpected("expandTokensOnHal"); }
    CString solveHalFolder(bool, const CString&) const override { unexpected("solveHalFolder"); }
    CString getTargetInstallFolder() const override { unexpected("getTargetInstallFolder"); }
    bool usesInputSideDeployment() const override { unexpected("usesInputSideDeployment"); }
    CString getDeploymentFolder() const override { unexpected("getDeploymentFolder"); }
    CString getPackagesFolder() const override { unexpected("getPackagesFolder"); }
    CString installedLogPath(HalInterface&) const override { unexpected("installedLogPath"); }
    CString getProgramPath() const override { unexpected("getProgramPath"); }
    // FeatureServices
    const std::shared_ptr<InstallData>& getInstallData() const override { unexpected("getInstallData"); }
    std::shared_ptr<Feature> getFeatureRoot() const override { unexpected("getFeatureRoot"); }
    CString getProgramName() const override { unexpected("getProgramName"); }
    // Returns a reference to the pointer itself, so even an override that answers with no log
    // needs a shared_ptr member to refer to; returning nullptr directly would bind the reference
    // to a temporary.
    const std::shared_ptr<InstalledLog>& getInstalledLog() const override { unexpected("getInstalledLog"); }
    bool isInstalledLogUnreadable() const override { unexpected("isInstalledLogUnreadable"); }
    bool readInstalledLog(const std::shared_ptr<HalInterface>&, InstalledLog&) const override { unexpected("readInstalledLog"); }
    int getInstalledVersionOrder() const override { unexpected("getInstalledVersionOrder"); }
    bool isInstallerChanged() const override { unexpected("isInstallerChanged"); }
    // The step gets the set itself and can insert or erase through it. An override should return a
    // member set, which the test can then inspect after the step.
    std::set<std::shared_ptr<Feature>>& getSelectedFeatures() override { unexpected("getSelectedFeatures"); }
    bool isFeatureSelected(const std::shared_ptr<Feature>&) const override { unexpected("isFeatureSelected"); }
    bool hasFeatureToChoose() const override { unexpected("hasFeatureToChoose"); }
    // Both sets have the same type, so the compiler cannot notice an override that mixes them up;
    // keep their order as the interface declares it.
    void computeInstallPlan(std::set<std::shared_ptr<Feature>>&, std::set<std::shared_ptr<Feature>>&) override { unexpected("computeInstallPlan"); }
    std::uint64_t getRequiredSpace(bool) override { unexpected("getRequiredSpace"); }
    std::shared_ptr<UpdatePlan> getUpdatePlan() const override { unexpected("getUpdatePlan"); }
    void setUpdatePlan(const std::shared_ptr<UpdatePlan>&) override { unexpected("setUpdatePlan"); }
    ItemMap& getItemMap() const override { unexpected("getItemMap"); }
    Downloader& getDownloader() const override { unexpected("getDownloader"); }
    PackageCache& getPackageCache() const override { unexpected("getPackageCache"); }
    bool isUsingOnlineFeatures() const override { unexpected("isUsingOnlineFeatures"); }
    const std::shared_ptr<UpdateBulletin>& getUpdateBulletin() const override { unexpected("getUpdateBulletin"); }
    void setUpdateBulletin(std::shared_ptr<UpdateBulletin>) override { unexpected("setUpdateBulletin"); }
    bool getNewVersionInfo(std::shared_ptr<BulletinVersion>&, int&, bool&) const override { unexpected("getNewVersionInfo"); }
    const CString& getSelfUpdateUrl() const override { unexpected("getSelfUpdateUrl"); }
    std::uint32_t getSelfUpdateSize() const override { unexpected("getSelfUpdateSize"); }
    const CString& getSelfUpdatePath() const override { unexpected("getSelfUpdatePath"); }
    std::vector<std::shared_ptr<MaintenanceOperation>>& getRemovalOperations() override { unexpected("getRemovalOperations"); }
    void queueProductActions() override { unexpected("queueProductActions"); }
    bool areOtherRunsAtWork() const override { unexpected("areOtherRunsAtWork"); }
    void applyFeatureSelectionDefaults() override { unexpected("applyFeatureSelectionDefaults"); }
    // RunServices
    bool isCancelRequested() const override { unexpected("isCancelRequested"); }
    int getInstallResult() const override { unexpected("getInstallResult"); }
    void setInstallResult(int) override { unexpected("setInstallResult"); }
    bool hasMadeChanges() const override { unexpected("hasMadeChanges"); }
    void setMadeChanges(bool) override { unexpected("setMadeChanges"); }
    bool isRebootRequired() const override { unexpected("isRebootRequired"); }
    void setRebootRequired(bool) override { unexpected("setRebootRequired"); }
    bool getCopyFailed() const override { unexpected("getCopyFailed"); }
    void setCopyFailed(bool) override { unexpected("setCopyFailed"); }
    bool getDestinationChoice() const override { unexpected("getDestinationChoice"); }
    bool getFullBackupMode() const override { unexpected("getFullBackupMode"); }
    const CString& getFullBackupPath() const override { unexpected("getFullBackupPath"); }
    void markRestoreFailed() override { unexpected("markRestoreFailed"); }
    void markRestoreDone() override { unexpected("markRestoreDone"); }
    bool isBackupRequested() const override { unexpected("isBackupRequested"); }
    const CString& getBackupSettingsPath() const override { unexpected("getBackupSettingsPath"); }
    const CString& getBackupArchivePath() const override { unexpected("getBackupArchivePath"); }
    int getWizardMode() const override { unexpected("getWizardMode"); }
    const InstallerOptions& getOptions() const override { unexpected("getOptions"); }
    AdminData& getAdminData() const override { unexpected("getAdminData"); }
    void storeAdministrativeData() override { unexpected("storeAdministrativeData"); }
    const std::shared_ptr<InstallerQuestions>& getQuestions() const override { unexpected("getQuestions"); }
    // The throw leaves the step at this call, so what the step does after firing an event is not
    // reached until a test overrides this.
    bool fireEvent(const CString&) override { unexpected("fireEvent"); }
    CustomActionRunner& getCustomActionRunner() override { unexpected("getCustomActionRunner"); }
    RedistributableInstaller& getRedistributableInstaller() override { unexpected("getRedistributableInstaller"); }
    std::int32_t getRedistLastError() const override { unexpected("getRedistLastError"); }
    void setRedistLastError(std::int32_t) override { unexpected("setRedistLastError"); }
    void setFeaturePageCanGoNext(bool) override { unexpected("setFeaturePageCanGoNext"); }
    void setLaunchProgramOverride(const CString&, const CString&) override { unexpected("setLaunchProgramOverride"); }
    // A plain pointer, so an override may answer with null where the reference getters around it
    // need a real object.
    ScriptProductTable* getScriptProducts() override { unexpected("getScriptProducts"); }
    // An atomic cannot be copied, so an override returns a reference to its own flag, which must
    // outlive whoever polls it. A test of cancelling has to override cancelScripts as well and let
    // it set that same flag.
    const std::atomic<bool>& getScriptCancelFlag() const override { unexpected("getScriptCancelFlag"); }
    void cancelScripts() override { unexpected("cancelScripts"); }
    // LanguageServices
    std::uint16_t getLanguageId() const override { unexpected("getLanguageId"); }
    const CString& getLanguageName() const override { unexpected("getLanguageName"); }
    void getCustomLanguageFileName(CString&) const override { unexpected("getCustomLanguageFileName"); }

private:
    // The noreturn mark lets the non-void overrides end without a return statement and without a
    // compiler warning. Being static, it can be called from const and non-const overrides alike.
    [[noreturn]] static void unexpected(const char* name)
    {
        // A step that calls getWorkFolder without an override gives "the step asked the run for
        // getWorkFolder". The name is a literal typed at each call, so renaming a service means
        // changing its string too.
        throw std::logic_error(std::string("the step asked the run for ") + name);
    }
};
