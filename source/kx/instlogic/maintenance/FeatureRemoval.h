// Takes installed features off the target: their shortcuts, their files (deleted, or set aside
// when an update may have to put them back), the folders no other installed feature uses, and
// their record in the installed log. The files and folders are those the installed log recorded.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>

#include "platform/base/CString.h"
#include "source/kx/instlogic/maintenance/FileRemovalPolicy.h"
#include "source/kx/instlogic/maintenance/RemovalContext.h"
#include "source/kx/instlogic/services/DeviceServices.h"
#include "source/kx/instlogic/services/FeatureServices.h"
#include "source/kx/instlogic/services/FolderServices.h"
#include "source/kx/instlogic/services/Offers.h"
#include "source/kx/instlogic/services/RunServices.h"

class AppClosingContext;
class Feature;
class FeatureRemovalServices;
class FileEntryBase;
class HalInterface;
class InstallationListener;

// The device path of a content-tree entry of the installed log, its top-level folder token expanded
// on the device access; empty when that token cannot be expanded.
CString installedEntryDevicePath(const FolderServices& folders, HalInterface& hal, const FileEntryBase& entry);

class FeatureRemoval : private RemovalContext {
public:
    // The run's device accesses, folders, project and state; `cancelled` answers whether the run
    // was cancelled; the listener may be absent.
    FeatureRemoval(DeviceServices& device, FolderServices& folders, FeatureServices& features, RunServices& run,
                   InstallationListener* listener, std::function<bool()> cancelled, FeatureRemovalServices& services);
    template <Offers<DeviceServices, FolderServices, FeatureServices, RunServices> Run>
    FeatureRemoval(Run& run, InstallationListener* listener, std::function<bool()> cancelled,
                   FeatureRemovalServices& services)
        : FeatureRemoval(run, run, run, run, listener, std::move(cancelled), services)
    {
    }

    // The policy of each feature; without one every file is deleted.
    void setPolicies(FileRemovalPolicies policyFor) { policyFor_ = std::move(policyFor); }
    // Ended after each removed feature.
    void setClosingContext(AppClosingContext* context) { closing_ = context; }

    // Removes the features in set order until the run is cancelled; with `keepLog` they stay in
    // the installed log. True when the set was not empty (and the run not cancelled before).
    bool run(const std::set<std::shared_ptr<Feature>>& features, bool keepLog);
    // True once the removal of a feature's registry values or file associations did not reach the
    // registry store: they stay there.
    bool registryKept() const { return registryKept_; }

    // The device path of a content-tree entry of the installed log; empty when its top-level
    // folder token cannot be expanded.
    CString devicePathOf(const FileEntryBase& entry) const;

private:
    void countFolders();
    void countFolder(const FileEntryBase& folder);
    void removeShortcuts(const std::shared_ptr<Feature>& feature);
    void removeFeatureFiles(const Feature& feature, const FileRemovalPolicy& policy);
    void removeFolderFiles(const std::shared_ptr<FileEntryBase>& folder, const CString& path,
                           const FileRemovalPolicy& policy);
    void removeFile(const std::shared_ptr<FileEntryBase>& file, const CString& path, const FileRemovalPolicy& policy);
    // The folder loses one owner; true when it had no other.
    bool releaseFolder(const CString& path);

    FeatureRemovalServices& services_;
    FileRemovalPolicies policyFor_;
    AppClosingContext* closing_ = nullptr;
    std::map<CString, std::uint32_t> folderOwners_;
    std::uint64_t filesDone_ = 0;
    bool registryKept_ = false;
};
