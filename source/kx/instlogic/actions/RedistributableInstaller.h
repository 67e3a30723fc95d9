// Installs the redistributables that the selected features and the custom actions need on the
// target: learns them from the payload's description package, asks each one's check script
// whether it is already there, orders the rest by their dependencies and supersessions, fetches
// each package from the payload or by download, and runs its setup script on the input side.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "source/kx/instlogic/actions/RedistInfoReader.h"
#include "source/kx/instlogic/engine/PackageStageListener.h"

class FeaturePackages;
class HalInterface;
class InstallationListener;
class InstallerServices;

class RedistributableInstaller : public PackageStageListener {
public:
    // Results of installAll and of one package's setup.
    static constexpr int kDone = 0;
    static constexpr int kRestartNeeded = 1;
    static constexpr int kFailed = 2;
    static constexpr int kCancelled = 3;

    // The run is not owned and outlives the installer.
    explicit RedistributableInstaller(InstallerServices& run);
    virtual ~RedistributableInstaller();
    RedistributableInstaller(const RedistributableInstaller&) = delete;
    RedistributableInstaller& operator=(const RedistributableInstaller&) = delete;

    // Reads the redistributables of the payload and enters their archive packages in the item map.
    void registerArchivePackages();
    // Takes the project's downloadable redistributables in place of those whose digest changed.
    void registerDownloads();
    // Runs every check script; a redistributable whose script fails gets no result.
    void checkAll();
    // The redistributables the features to install and the custom actions need on the target,
    // each after its dependencies; their number.
    int collectRequired();
    bool isSatisfied(const CString& name) const;
    bool hasAnyToInstall() const;
    // False, with the message of the lowest negative code, when a check failed.
    bool checkErrors(CString& message) const;
    bool isAnyPackageMissing() const;
    bool allPackagesAvailable() const;
    // 0 all set up, 1 set up with a restart needed, 2 a package failed, 3 cancelled.
    int installAll(InstallationListener* listener);
    void cancel();

    const RedistributableMap& getInfos() const { return infos_; }
    const std::vector<CString>& getRequired() const { return required_; }

    // Package stage reports (download worker).
    void onDownloadStarted(const std::shared_ptr<PayloadEntry>& entry, const PackageDownload& package) override;
    void onDownloadProgress(std::uint64_t rate, std::uint64_t missing) override;
    void onPackageReady(const std::shared_ptr<PayloadEntry>& entry, const CString& path) override;
    void onPackageSkipped(const std::shared_ptr<PayloadEntry>& entry) override;
    void onAllPackagesDone() override;
    void onPackagesFailed() override;

private:
    struct CheckResult {
        std::int32_t code = 0;
        CString message;
    };

    bool loadRedistInfo(RedistributableMap& records);
    bool runCheckScript(const Redistributable& record, CheckResult& result);
    void addRequired(const CString& name, std::set<CString>& adding);
    int prepareInstallList();
    CString nextToInstall(InstallationListener* listener, int& code);
    bool waitForDownload(const Redistributable& record, const CString& url, std::uint64_t size,
                         InstallationListener* listener);
    int runSetup(const CString& name);
    bool stagingFolder(const CString& name, CString& folder);
    bool extractPackage(const Redistributable& record, const CString& folder);
    std::shared_ptr<Redistributable> find(const CString& name) const;

    InstallerServices& run_;
    std::shared_ptr<HalInterface> halIn_;
    std::unique_ptr<FeaturePackages> packages_;
    RedistributableMap infos_;
    std::vector<CString> required_;
    std::map<CString, CheckResult> results_;
    std::vector<CString> installList_;
    bool downloadDone_ = false;
    bool downloadFailed_ = false;
    std::atomic<bool> cancelled_ {false};
    std::mutex lock_;
    std::condition_variable signal_;
};

// Steps through the required redistributables in order.
class RequiredRedistIterator {
public:
    explicit RequiredRedistIterator(const RedistributableInstaller& installer) : installer_(installer) { }
    // False after the last name.
    bool next(CString& name);

private:
    const RedistributableInstaller& installer_;
    size_t index_ = 0;
};
