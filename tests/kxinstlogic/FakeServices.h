// Small stand-ins for the run's services, for tests of one step: each holds plain values that a
// test sets, so that the test shows what the step reads of the run and needs no controller.
#pragma once

#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "source/kx/core/hal/HalPaths.h"
#include "source/kx/core/model/project/InstallerConfiguration.h"
#include "source/kx/instlogic/archive/PayloadArchive.h"
#include "source/kx/instlogic/services/DeviceServices.h"
#include "source/kx/instlogic/services/FeatureServices.h"
#include "source/kx/instlogic/services/FolderServices.h"

// One device access for both sides, a desktop target, an administrator and a work folder.
class FakeDevice : public DeviceServices {
public:
    // payload_ is built from the member hal_, not from the parameter, which has been moved from by
    // then. This works because hal_ is declared before payload_, and members are initialised in
    // the order of their declaration.
    explicit FakeDevice(std::shared_ptr<HalInterface> hal, CString workFolder = u"\\Temp\\work")
        : hal_(std::move(hal)), workFolder_(std::move(workFolder)), payload_(std::make_unique<PayloadArchive>(hal_))
    {
    }
    // Input and output, with or without administrator rights, share one device access, so a file
    // written through one getter is there for the others. A step that takes the wrong side is
    // therefore not caught by this fake.
    std::shared_ptr<HalInterface> getHalIn() const override { return hal_; }
    std::shared_ptr<HalInterface> getHalInAdmin() const override { return hal_; }
    std::shared_ptr<HalInterface> getHalOut() const override { return hal_; }
    std::shared_ptr<HalInterface> getHalOutAdmin() const override { return hal_; }
    PlatformId getTargetPlatform() const override { return targetPlatform; }
    bool isDesktopTarget() const override
    {
        return targetPlatform == PLATFORM_WIN32 || targetPlatform == PLATFORM_WIN64;
    }
    // Fixed, whatever targetPlatform says, so a test can let the target differ from the
    // installer's platform by setting targetPlatform alone.
    PlatformId getInstallerPlatformId() const override { return PLATFORM_WIN32; }
    const InstallerConfiguration& getInstallerInfo() const override { return installerInfo; }
    // Follows installerInfo and not getInstallerPlatformId(), so setting installerPlatform to 1
    // changes this answer while the platform id stays PLATFORM_WIN32.
    bool isControllerInstaller() const override { return installerInfo.installerPlatform == 1; }
    bool isDailyBuild() const override { return false; }
    bool isForAllUsers() const override { return forAllUsers; }
    // Writes the public field, so a test can read there what a step has chosen.
    void setForAllUsers(bool value) override { forAllUsers = value; }
    bool isAdministrator() const override { return administrator; }
    const CString& getWorkFolder() const override { return workFolder_; }
    // Closed until the test opens it.
    PayloadArchive& getPayloadArchive() const override { return *payload_; }

    // The getters read these fields at each call, so a change made between two steps counts from
    // the next call on.
    PlatformId targetPlatform = PLATFORM_WIN32;
    InstallerConfiguration installerInfo;
    bool forAllUsers = true;
    bool administrator = true;

private:
    // Must stay above payload_, whose construction uses it.
    std::shared_ptr<HalInterface> hal_;
    CString workFolder_;
    std::unique_ptr<PayloadArchive> payload_;
};

// Fails the test that reaches a part of the run the fake does not offer.
[[noreturn]] inline void notOfferedByFake(const char* what)
{
    // The throw lets getters that return a reference have no return statement. The message names
    // the part that was reached, as in "the item map is not offered by the fake run".
    throw std::logic_error(std::string(what) + " is not offered by the fake run");
}

// Folders set by the test; a text expands to itself when it holds no token, and not at all else.
class FakeFolders : public FolderServices {
public:
    HalPathContext& getPathContext() const override { notOfferedByFake("the path context"); }
    bool expandTokens(const CString& text, HalInterface&, CString& out) const override { return expand(text, out); }
    bool expandTokensOnHal(const CString& text, const HalPathContext&, HalInterface&, CString& out) const override
    {
        return expand(text, out);
    }
    CString solveHalFolder(bool, const CString& text) const override
    {
        CString out;
        // A failed expansion comes back as an empty path, which a caller can't tell from an empty
        // input text.
        return expand(text, out) ? out : CString();
    }
    CString getTargetInstallFolder() const override { return targetInstallFolder; }
    bool usesInputSideDeployment() const override { return false; }
    CString getDeploymentFolder() const override { return targetInstallFolder; }
    // Derived at each call, as is the log path below, so both follow a test that changes
    // targetInstallFolder.
    CString getPackagesFolder() const override { return joinPath(targetInstallFolder, u"Packages"); }
    CString installedLogPath(HalInterface&) const override
    {
        return joinPath(targetInstallFolder, u"InstalledLog.xml");
    }
    CString getProgramPath() const override { return programPath; }

    CString targetInstallFolder = u"\\Program Files\\App";
    CString programPath = u"\\Temp\\setup.exe";

private:
    static bool expand(const CString& text, CString& out)
    {
        // Find gives an index, and 0 counts as found: "<A>\b" is refused just as "a<b" is, closed
        // bracket or not. On refusal out keeps what it held before.
        if (text.Find(u'<') >= 0)
            return false;
        out = text;
        return true;
    }
};

// A project, an installed log, a selection, a plan and removal operations that the test sets; no
// downloads, nothing installed at the target unless the test says so.
class FakeFeatures : public FeatureServices {
public:
    const std::shared_ptr<InstallData>& getInstallData() const override { return project; }
    std::shared_ptr<Feature> getFeatureRoot() const override { return nullptr; }
    CString getProgramName() const override { return CString(); }
    const std::shared_ptr<InstalledLog>& getInstalledLog() const override { return installedLog; }
    bool isInstalledLogUnreadable() const override { return false; }
    // Reports failure and leaves the caller's log untouched, even when installedLog is set.
    bool readInstalledLog(const std::shared_ptr<HalInterface>&, InstalledLog&) const override { return false; }
    int getInstalledVersionOrder() const override { return 0; }
    bool isInstallerChanged() const override { return false; }
    // Hands out the set itself, so what a step adds or removes shows in selected, in
    // isFeatureSelected and in the next computed plan.
    std::set<std::shared_ptr<Feature>>& getSelectedFeatures() override { return selected; }
    bool isFeatureSelected(const std::shared_ptr<Feature>& feature) const override
    {
        // The set compares pointers, so a second Feature object with the same content does not
        // count as selected.
        return selected.count(feature) != 0;
    }
    bool hasFeatureToChoose() const override { return false; }
    void computeInstallPlan(std::set<std::shared_ptr<Feature>>& toInstall,
                            std::set<std::shared_ptr<Feature>>& toUninstall) override
    {
        // Both sets are replaced, not added to. With A and B selected, toInstall ends as A and B
        // and toUninstall as empty, and installedLog plays no part.
        toInstall = selected;
        toUninstall.clear();
    }
    std::uint64_t getRequiredSpace(bool) override { return 0; }
    std::shared_ptr<UpdatePlan> getUpdatePlan() const override { return plan; }
    void setUpdatePlan(const std::shared_ptr<UpdatePlan>& value) override { plan = value; }
    ItemMap& getItemMap() const override { notOfferedByFake("the item map"); }
    Downloader& getDownloader() const override { notOfferedByFake("the downloader"); }
    PackageCache& getPackageCache() const override { notOfferedByFake("the package cache"); }
    bool isUsingOnlineFeatures() const override { return false; }
    const std::shared_ptr<UpdateBulletin>& getUpdateBulletin() const override { return bulletin; }
    void setUpdateBulletin(std::shared_ptr<UpdateBulletin> value) override { bulletin = std::move(value); }
    // The output arguments are left as the caller set them.
    bool getNewVersionInfo(std::shared_ptr<BulletinVersion>&, int&, bool&) const override { return false; }
    const CString& getSelfUpdateUrl() const override { return none_; }
    std::uint32_t getSelfUpdateSize() const override { return 0; }
    const CString& getSelfUpdatePath() const override { return none_; }
    std::vector<std::shared_ptr<MaintenanceOperation>>& getRemovalOperations() override { return removalOperations; }
    // Adds nothing, so removalOperations holds just what the test or the step under test put
    // there.
    void queueProductActions() override { }
    bool areOtherRunsAtWork() const override { return false; }
    // Throws where queueProductActions quietly does nothing, so a step that reaches this call
    // can't pass unnoticed.
    void applyFeatureSelectionDefaults() override { notOfferedByFake("the feature page's defaults"); }

    std::shared_ptr<InstallData> project;
    std::shared_ptr<InstalledLog> installedLog;
    std::set<std::shared_ptr<Feature>> selected;
    std::shared_ptr<UpdatePlan> plan;
    std::shared_ptr<UpdateBulletin> bulletin;
    std::vector<std::shared_ptr<MaintenanceOperation>> removalOperations;

private:
    // A member because the getters for the self-update address and path return references, which
    // must stay valid after the call.
    CString none_;
};
