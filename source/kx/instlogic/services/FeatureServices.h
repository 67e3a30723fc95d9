// What the installation steps see of the run's project and plan: the project data, what is
// installed at the target, the selected features and the plan made of them, where each package
// comes from, and the jobs queued before the installation. The controller implements it; a step's
// test gives its own.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "platform/base/CString.h"

class BulletinVersion;
class Downloader;
class Feature;
class HalInterface;
class InstallData;
class InstalledLog;
class ItemMap;
class MaintenanceOperation;
class PackageCache;
class UpdateBulletin;
class UpdatePlan;

class FeatureServices {
public:
    // The project description and its "Feature" node (empty without project data).
    virtual const std::shared_ptr<InstallData>& getInstallData() const = 0;
    virtual std::shared_ptr<Feature> getFeatureRoot() const = 0;
    virtual CString getProgramName() const = 0;
    // What is installed at the target; "InstalledLog.xml" there could not be read.
    virtual const std::shared_ptr<InstalledLog>& getInstalledLog() const = 0;
    virtual bool isInstalledLogUnreadable() const = 0;
    // Reads an installed log through a device access; false when it cannot be read.
    virtual bool readInstalledLog(const std::shared_ptr<HalInterface>& hal, InstalledLog& log) const = 0;
    // The installed program against the project's minimum version (-1, 0 or 1), and whether its
    // log was written by an older installer or one of another build kind.
    virtual int getInstalledVersionOrder() const = 0;
    virtual bool isInstallerChanged() const = 0;

    // Features chosen for installation, each once.
    virtual std::set<std::shared_ptr<Feature>>& getSelectedFeatures() = 0;
    virtual bool isFeatureSelected(const std::shared_ptr<Feature>& feature) const = 0;
    // Some top-level feature is neither required nor hidden.
    virtual bool hasFeatureToChoose() const = 0;
    // Project features to install, installed features to remove.
    virtual void computeInstallPlan(std::set<std::shared_ptr<Feature>>& toInstall,
                                    std::set<std::shared_ptr<Feature>>& toUninstall) = 0;
    // The bytes the plan installs; net: less what it removes (never below 0).
    virtual std::uint64_t getRequiredSpace(bool net) = 0;
    // The running installation's update plan (empty outside a run).
    virtual std::shared_ptr<UpdatePlan> getUpdatePlan() const = 0;
    virtual void setUpdatePlan(const std::shared_ptr<UpdatePlan>& plan) = 0;

    // Where each entry's package can be had from, the download queue and the downloaded packages.
    virtual ItemMap& getItemMap() const = 0;
    virtual Downloader& getDownloader() const = 0;
    virtual PackageCache& getPackageCache() const = 0;
    // The features of the bulletin are offered for download.
    virtual bool isUsingOnlineFeatures() const = 0;
    // The update bulletin of the run (null without one).
    virtual const std::shared_ptr<UpdateBulletin>& getUpdateBulletin() const = 0;
    virtual void setUpdateBulletin(std::shared_ptr<UpdateBulletin> bulletin) = 0;
    // The first later version of the bulletin with an installer for this installer and target.
    virtual bool getNewVersionInfo(std::shared_ptr<BulletinVersion>& version, int& index, bool& exact) const = 0;
    // The newer installer to fetch: its address, its size and where it goes.
    virtual const CString& getSelfUpdateUrl() const = 0;
    virtual std::uint32_t getSelfUpdateSize() const = 0;
    virtual const CString& getSelfUpdatePath() const = 0;

    // Jobs run before the installation, in order; queueProductActions appends one for every action
    // the scripts asked of other installed products.
    virtual std::vector<std::shared_ptr<MaintenanceOperation>>& getRemovalOperations() = 0;
    virtual void queueProductActions() = 0;
    // A work folder of another running process was there at the start: its journals are its own.
    virtual bool areOtherRunsAtWork() const = 0;
    // Selects the feature page's defaults without showing the page, as a run that skips it installs.
    virtual void applyFeatureSelectionDefaults() = 0;

protected:
    ~FeatureServices() = default;
};
