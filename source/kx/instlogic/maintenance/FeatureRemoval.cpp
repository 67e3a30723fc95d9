/*
 * Removes a set of features in phases. Folder owners are counted from the installed log first,
 * then every feature's policy begins, then all removal scripts and unregistrations run, and only
 * after that do shortcuts, files, registry values and log records go, feature by feature. The walk
 * through a content tree asks the services whether a file may go and the owner counts whether a
 * folder may, while the policy decides how a file is taken away. Cancelling is polled between
 * features and between tree entries.
 */
#include "source/kx/instlogic/maintenance/FeatureRemoval.h"

#include "source/kx/core/hal/HalInterface.h"
#include "source/kx/core/hal/HalPaths.h"
#include "source/kx/core/model/content/FileList.h"
#include "source/kx/core/model/content/ItemPath.h"
#include "source/kx/core/model/entries/Feature.h"
#include "source/kx/instlogic/controller/WizardPages.h"
#include "source/kx/instlogic/engine/InstallationListener.h"
#include "source/kx/instlogic/engine/InstalledLog.h"
#include "source/kx/instlogic/maintenance/AppClosingContext.h"
#include "source/kx/instlogic/maintenance/FeatureRemovalServices.h"
#include "zellibs/zelutils/log/Log.h"

FeatureRemoval::FeatureRemoval(DeviceServices& device, FolderServices& folders, FeatureServices& features,
                               RunServices& run, InstallationListener* listener, std::function<bool()> cancelled,
                               FeatureRemovalServices& services)
    : RemovalContext(device, folders, features, run, listener, std::move(cancelled)), services_(services)
{
}

bool FeatureRemoval::run(const std::set<std::shared_ptr<Feature>>& features, bool keepLog)
{
    // Cancelled this early, nothing has begun: no policy, script or listener call has been made.
    if (cancelled_())
        return false;
    // Must come before the loop below, which takes features out of the log: the counts have to
    // include the features being removed, as each gives up its own share in releaseFolder.
    countFolders();
    if (listener_ != nullptr) {
        std::uint64_t total = 0;
        for (const auto& feature : features)
            total += static_cast<std::uint64_t>(feature->countFilesRecursive());
        listener_->begin(total);
    }
    // Keyed by raw pointer, which holds because the caller's set keeps the features alive for the
    // whole run. A feature without a policy keeps the empty default.
    std::map<const Feature*, FileRemovalPolicy> policies;
    for (const auto& feature : features) {
        FileRemovalPolicy& policy = policies[feature.get()];
        if (policyFor_)
            policy = policyFor_(feature);
        if (policy.begin)
            policy.begin();
    }
    // Scripts and unregistration run for the whole set before any file goes, so a script or
    // registered file of one feature can still rely on the files of another.
    for (const auto& feature : features)
        services_.runRemovalScripts(*feature);
    for (const auto& feature : features)
        services_.unregisterFiles(*feature);
    const auto& log = features_.getInstalledLog();
    for (const auto& feature : features) {
        if (cancelled_())
            break;
        removeShortcuts(feature);
        removeFeatureFiles(*feature, policies[feature.get()]);
        services_.runUpdateScript(*feature);
        // Kept in a variable so that the file associations are removed as well when the registry
        // removal fails; a plain "or" of the two failures could skip the second call.
        const bool registryRemoved = services_.removeRegistry(*feature->getRegistry());
        if (!services_.removeFileAssociations(*feature) || !registryRemoved)
            registryKept_ = true;
        if (!keepLog && log)
            log->removeFeature(feature);
        run_.setMadeChanges(true);
        if (closing_ != nullptr)
            closing_->end();
    }
    // Reached after a cancelled loop too, so each begin of the listener is matched by an end.
    if (listener_ != nullptr)
        listener_->end();
    return !features.empty();
}

void FeatureRemoval::countFolders()
{
    // Starts afresh on each run, since releaseFolder has used up the previous counts.
    folderOwners_.clear();
    const auto& log = features_.getInstalledLog();
    if (!log)
        return;
    for (int i = 0; i < log->getFeatureCount(); ++i) {
        const auto& tree = log->getFeature(i)->getContentTree();
        for (int j = 0; j < tree->getChildCount(); ++j)
            countFolder(*tree->getChild(j));
    }
}

void FeatureRemoval::countFolder(const FileEntryBase& folder)
{
    if (folder.isFile())
        return;
    // One count per feature whose tree holds the folder. The key has to be spelled like the path
    // that removeFolderFiles builds, or the shared folder would look unowned there.
    ++folderOwners_[devicePathOf(folder)];
    for (int i = 0; i < folder.getChildCount(); ++i)
        countFolder(*folder.getChild(i));
}

void FeatureRemoval::removeShortcuts(const std::shared_ptr<Feature>& feature)
{
    const bool allUsers = device_.isForAllUsers();
    const int mode = run_.getWizardMode();
    const auto& log = features_.getInstalledLog();
    const bool installed = log && log->findFeature(feature->getName()) != nullptr;
    for (int i = 0; i < feature->getShortcutCount(); ++i) {
        const Shortcut& shortcut = *feature->getShortcut(i);
        // The two preparatory calls are made outside the repair modes, and then only for a feature
        // that is missing from the log or no longer selected. A selected, logged feature just has
        // its shortcut removed.
        if (mode != WIZARD_MODE_REPAIR_BROKEN && mode != WIZARD_MODE_REPAIR &&
            (!installed || !features_.isFeatureSelected(feature))) {
            hal_->beforeShortcutRemoval1(shortcut, allUsers);
            hal_->beforeShortcutRemoval2(shortcut, allUsers);
        }
        hal_->removeShortcut(shortcut, allUsers);
    }
}

void FeatureRemoval::removeFeatureFiles(const Feature& feature, const FileRemovalPolicy& policy)
{
    const auto& tree = feature.getContentTree();
    for (int i = 0; i < tree->getChildCount() && !cancelled_(); ++i) {
        const auto child = tree->getChild(i);
        const CString path = devicePathOf(*child);
        // An empty path means the folder token could not be expanded; going on would build the
        // paths of its children from nothing.
        if (path.IsEmpty())
            continue;
        if (child->isFile())
            removeFile(child, path, policy);
        else
            removeFolderFiles(child, path, policy);
    }
}

// The folder itself stays; its sub-folders go once they are emptied and no other feature uses them.
void FeatureRemoval::removeFolderFiles(const std::shared_ptr<FileEntryBase>& folder, const CString& path,
                                       const FileRemovalPolicy& policy)
{
    services_.enterFolder(path);
    if (policy.enterFolder)
        policy.enterFolder(folder, path);
    for (int i = 0; i < folder->getChildCount() && !cancelled_(); ++i) {
        const auto child = folder->getChild(i);
        const CString childPath = joinPath(path, child->getName());
        if (child->isFile()) {
            removeFile(child, childPath, policy);
            continue;
        }
        // Depth first: the sub-folder has to be emptied before its own removal is tried below.
        removeFolderFiles(child, childPath, policy);
        // The order matters: releaseFolder must run even when the policy keeps the folder, because
        // it gives up this feature's share. For a folder of two features, the first pass lowers
        // the count from 2 to 1 and the folder stays; the second finds 1 and may remove it. A
        // failed removal is only logged.
        if (releaseFolder(childPath) && !(policy.keepFolder && policy.keepFolder(childPath)) &&
            !hal_->removeDirectory(childPath))
            LogPrintf(u"Folder %s stays (error %u)", childPath.GetString(),
                      static_cast<unsigned>(hal_->getLastError()));
    }
}

void FeatureRemoval::removeFile(const std::shared_ptr<FileEntryBase>& file, const CString& path,
                                const FileRemovalPolicy& policy)
{
    // A false answer keeps the file without an error, and the policy is not asked.
    if (services_.releaseFile(path)) {
        const bool removed = policy.removeFile ? policy.removeFile(file, path) : hal_->deleteFile(path);
        if (!removed)
            LogPrintf(u"File %s stays (error %u)", path.GetString(), static_cast<unsigned>(hal_->getLastError()));
    }
    // Files that were kept or could not be deleted are reported as well, because the total given
    // to begin counts every file of the features.
    if (listener_ != nullptr)
        listener_->onFile(path, ++filesDone_);
}

// A folder that the installed log does not know (a feature of this very run) has no other owner.
bool FeatureRemoval::releaseFolder(const CString& path)
{
    // An unknown path is inserted with the count 0 and so falls through to the answer true.
    std::uint32_t& owners = folderOwners_[path];
    if (owners > 1) {
        --owners;
        return false;
    }
    owners = 0;
    return true;
}

CString FeatureRemoval::devicePathOf(const FileEntryBase& entry) const
{
    return installedEntryDevicePath(folders_, *hal_, entry);
}

CString installedEntryDevicePath(const FolderServices& folders, HalInterface& hal, const FileEntryBase& entry)
{
    // The top part settles where the path is rooted, the part below is appended to it. A top
    // starting with "<" is a token to expand, one starting with a slash is used as it is, and a
    // bare "Storage" becomes "\Storage".
    const auto [top, below] = splitItemPath(entry);
    CString folder = top;
    if (top.Left(1) == u"<") {
        if (!folders.expandTokens(top, hal, folder)) {
            LogPrintf(u"Folder %s cannot be expanded", top.GetString());
            // Empty text is the failure signal that removeFeatureFiles tests for.
            return CString();
        }
    } else if (top.Left(1) != u"\\" && top.Left(1) != u"/") {
        folder = CString(u"\\") + top;
    }
    if (below.IsEmpty())
        return folder;
    CString rest = below;
    // Entries below the top may use forward slashes: "app/a.txt" is joined as "app\a.txt".
    rest.Replace(u'/', u'\\');
    return joinPath(folder, rest);
}
