// The features chosen for installation, their pairing with the installed features, and the install
// plan computed from both.
#include "source/kx/core/bulletin/BulletinVersion.h"
#include "source/kx/core/bulletin/UpdateBulletin.h"
#include "source/kx/core/hal/HalInterface.h"
#include "source/kx/core/model/entries/Feature.h"
#include "source/kx/core/model/project/InstallData.h"
#include "source/kx/instlogic/controller/HalPathContext.h"
#include "source/kx/instlogic/controller/InstallerController.h"
#include "source/kx/instlogic/controller/WizardPages.h"
#include "source/kx/instlogic/engine/InstalledLog.h"
#include "source/kx/instlogic/update/UpdatePatcher.h"

namespace {

// The feature comparisons the plan uses against an installed twin.
constexpr int kCompareNewer = 1;
// Used when the installed version differs from the project's, that is, when installedVersionOrder_
// is not 0.
constexpr int kCompareAnyVersion = 2;

std::uint64_t sumRequiredSpace(const std::set<std::shared_ptr<Feature>>& features)
{
    std::uint64_t total = 0;
    for (const auto& feature : features)
        total += feature->getRequiredSpace();
    return total;
}

}  // namespace

bool InstallerController::selectFeature(const std::shared_ptr<Feature>& feature)
{
    // The feature goes in before its components are followed, so a feature that lists itself, or
    // two that list each other, end the walk.
    if (!feature || !selectedFeatures_.insert(feature).second)
        return false;
    // Components are listed by name and looked up in the project. A name that is not found is
    // skipped.
    for (int i = 0; i < feature->getComponentFeatureCount(); ++i) {
        const auto component = installData_->findNode(feature->getComponentFeature(i));
        if (component && !isFeatureSelected(component))
            selectFeature(component);
    }
    return true;
}

void InstallerController::deselectFeature(const std::shared_ptr<Feature>& feature)
{
    if (!feature)
        return;
    // The feature is erased before its components are followed, so features that list each other
    // do not recurse without end.
    selectedFeatures_.erase(feature);
    for (int i = 0; i < feature->getComponentFeatureCount(); ++i) {
        const auto component = installData_->findNode(feature->getComponentFeature(i));
        // Only components that are not visible go along with the feature. A visible one can be
        // deselected on its own, so it keeps its state.
        if (component && isFeatureSelected(component) && !isFeatureVisible(*component))
            deselectFeature(component);
    }
    // Components that other selected features still list come back.
    const std::vector<std::shared_ptr<Feature>> still(selectedFeatures_.begin(), selectedFeatures_.end());
    // The loop runs over a copy because selectFeature adds to selectedFeatures_. Suppose A and B
    // both list the hidden component C: deselecting A removes C above, and B brings it back here.
    // The components of C itself return through the recursion in selectFeature.
    for (const auto& selected : still) {
        for (int i = 0; i < selected->getComponentFeatureCount(); ++i) {
            const auto component = installData_->findNode(selected->getComponentFeature(i));
            if (component && !isFeatureSelected(component))
                selectFeature(component);
        }
    }
}

void InstallerController::prepareUninstall(bool wipe)
{
    wipeOldInstallation_ = wipe;
    // With nothing selected, computeInstallPlan puts each installed feature that has a project
    // twin into the removals and, outside the repair modes, installs nothing.
    selectedFeatures_.clear();
}

void InstallerController::selectInstalledFeatures()
{
    selectedFeatures_.clear();
    for (const auto& pair : installedIndex_->pairs()) {
        // The features go in directly and not through selectFeature, so the selection mirrors what
        // is installed and no component is added to it.
        selectedFeatures_.insert(pair.project);
        if (pair.installed->isFailed())
            ++failedFeatureCount_;
    }
    if (languageId_ != 0 && languageHook_)
        languageHook_(languageId_, languageName_);
}

std::shared_ptr<Feature> InstallerController::findInstalledFeature(const std::shared_ptr<Feature>& installed) const
{
    return installed ? installedIndex_->findProject(installed.get()) : nullptr;
}

std::shared_ptr<Feature> InstallerController::findOrCreateFeaturePath(const CString& path)
{
    // The first segment names the feature root.
    std::shared_ptr<Feature> node = getFeatureRoot();
    if (!node) {
        node = Feature::create(u"Feature");
        installData_->getRoot()->addSubFeature(node);
    }
    // "Feature/Tools/Editor" starts at the slash at 7, then takes "Tools" and "Editor", making
    // each node that is not there yet. The first segment is not compared with the root's name, and
    // a path without a slash gives the root itself.
    int start = path.Find(u'/');
    while (start >= 0) {
        const int end = path.Find(u'/', start + 1);
        const CString name = end < 0 ? path.Mid(start + 1) : path.Mid(start + 1, end - start - 1);
        start = end;
        // Double slashes and a slash at the end give empty names, which make no node.
        if (name.IsEmpty())
            continue;
        auto sub = node->findSubFeature(name);
        if (!sub) {
            sub = Feature::create(name);
            node->addSubFeature(sub);
        }
        node = sub;
    }
    return node;
}

bool InstallerController::isFeatureVisible(const Feature& feature) const
{
    // A feature for some platforms only is judged by its parents. The walk ends below the
    // feature root, which is itself never shown.
    const auto featureRoot = getFeatureRoot();
    const Feature* root = featureRoot ? featureRoot.get() : installData_->getRoot().get();
    std::shared_ptr<const Feature> parent = feature.getParent();
    // With a mask for all platforms the walk begins at the feature itself, otherwise at its
    // parent, so the feature's own display mode does not count then.
    const Feature* node = feature.getPlatformMask() == PLATFORM_MASK_ALL ? &feature : parent.get();
    while (node != nullptr && node != root) {
        // One hidden node on the way up hides everything below it.
        if (node->getDisplayMode() == FEATURE_NOT_VISIBLE)
            return false;
        parent = node->getParent();  // held by the tree; kept alive here while it is looked at
        node = parent.get();
    }
    return true;
}

bool InstallerController::hasFeatureToChoose() const
{
    const auto root = getFeatureRoot();
    if (!root)
        return false;
    // Only the direct children of the root are looked at. One that is neither required nor hidden
    // is enough to leave the user a choice.
    for (int i = 0; i < root->getSubFeatureCount(); ++i) {
        const auto& sub = root->getSubFeature(i);
        if (sub->getPreselection() != FEATURE_REQUIRED && sub->getDisplayMode() != FEATURE_NOT_VISIBLE)
            return true;
    }
    return false;
}

void InstallerController::computeInstallPlan(std::set<std::shared_ptr<Feature>>& toInstall,
                                             std::set<std::shared_ptr<Feature>>& toUninstall)
{
    const int mode = getWizardMode();
    if (mode == WIZARD_MODE_REPAIR_BROKEN || mode == WIZARD_MODE_REPAIR) {
        // The repair modes ignore the selection and go by the installed log. A full repair takes
        // each installed feature, the repair of a broken installation only those whose install
        // state is not 0. Each one is both removed and installed again.
        for (int i = 0; i < installedLog_->getFeatureCount(); ++i) {
            const auto& installed = installedLog_->getFeature(i);
            auto project = findInstalledFeature(installed);
            // An installed feature without a twin in the project gets a node made from its entry
            // path, so that it too can be part of the plan. This adds to the project's tree.
            if (!project)
                project = findOrCreateFeaturePath(installed->getEntryPath());
            if (mode == WIZARD_MODE_REPAIR || installed->getInstallState() != 0) {
                UpdatePatcher::copyFeatureProperties(*project, *installed);
                toInstall.insert(project);
                toUninstall.insert(installed);
            }
        }
        return;
    }
    // When a single feature is to be uninstalled, nothing is added to the installations. Only the
    // removals below apply.
    if (options_.uninstallFeature.IsEmpty()) {
        const int comparison = revertToPreviousRevision_     ? FEATURE_CHANGE_ANY_DIGEST
                               : installedVersionOrder_ != 0 ? kCompareAnyVersion
                                                             : kCompareNewer;
        // An update run is never turned into a repair: a feature it finds incomplete (files
        // missing, registrations due) is installed again also when the update brings no newer one.
        const bool repairing = mode == WIZARD_MODE_UPDATE;
        for (const auto& selected : selectedFeatures_) {
            // A selected feature without an installed twin is simply installed. One with a twin is
            // replaced, so it enters both sets, if it has changed, if an update run finds it
            // incomplete or if any operation is pending. In all other cases it stays as it is and
            // enters neither set.
            const auto installed = installedIndex_->findInstalled(selected.get());
            if (!installed) {
                toInstall.insert(selected);
            } else if (isFeatureChanged(comparison, *installed, *selected) ||
                       (repairing && installed->getInstallState() != 0) || !pendingOperations_.empty()) {
                toInstall.insert(selected);
                toUninstall.insert(installed);
            }
        }
    }
    // Installed features whose project twin is no longer selected are removed.
    for (const auto& pair : installedIndex_->pairs()) {
        if (!isFeatureSelected(pair.project))
            toUninstall.insert(pair.installed);
    }
    // When the versions differ, installed features that the project does not know are removed too.
    // With the same version they stay.
    if (installedVersionOrder_ != 0) {
        for (int i = 0; i < installedLog_->getFeatureCount(); ++i) {
            const auto& installed = installedLog_->getFeature(i);
            if (!installedIndex_->findProject(installed.get()))
                toUninstall.insert(installed);
        }
    }
}

std::uint64_t InstallerController::getRequiredSpace(bool net)
{
    std::set<std::shared_ptr<Feature>> toInstall;
    std::set<std::shared_ptr<Feature>> toUninstall;
    // The plan is computed anew on each call. In the repair modes this can add nodes to the
    // project's tree, so the call is not a pure query.
    computeInstallPlan(toInstall, toUninstall);
    const std::uint64_t added = sumRequiredSpace(toInstall);
    if (!net)
        return added;
    std::uint64_t freed = sumRequiredSpace(toUninstall);
    // The features of the foreign log count as freed space as well, on top of those the plan
    // removes.
    if (foreignLog_) {
        for (int i = 0; i < foreignLog_->getFeatureCount(); ++i)
            freed += foreignLog_->getFeature(i)->getRequiredSpace();
    }
    // Adding 300 and freeing 120 gives 180. Adding 100 and freeing 120 gives 0, because the
    // unsigned difference would otherwise wrap to a huge number.
    return added > freed ? added - freed : 0;
}

VersionNumber InstallerController::getHighestKnownVersion(bool withBulletin) const
{
    // The project's own revision is the starting point, and the other sources can only raise it.
    VersionNumber version = installData_->getProperties().getRevisionNumber();
    const auto takeGreater = [&version](const VersionNumber& other) {
        if (compareVersions(other, version) > 0)
            version = other;
    };
    // The installed revision counts only when the version order is 0 and no return to an earlier
    // revision is under way. A revert would otherwise be measured against the very revision it
    // leaves.
    if (installedVersionOrder_ == 0 && !revertToPreviousRevision_)
        takeGreater(installedLog_->getRevisionNumber());
    // The bulletin counts only when online features are in use and it lists at least one version.
    // Only its first entry is read.
    if (withBulletin && useOnlineFeatures_ && bulletin_ && bulletin_->getVersionCount() > 0)
        takeGreater(bulletin_->getVersion(0)->getVersion());
    return version;
}

CString InstallerController::getLaunchApplication() const
{
    const CString launch = installData_->getProperties().getLaunchApp();
    if (launch == u"<None>")
        return CString();
    CString token;
    CString rest;
    // The setting must begin with a folder token in angle brackets with something between them,
    // hence a length above 2. Any other form goes on to the shortcuts below.
    if (HalPathContext::splitFolderToken(launch, token, rest) && token.GetLength() > 2 && token[0] == u'<' &&
        token[token.GetLength() - 1] == u'>') {
        CString path;
        pathContext_->resolve(path, token, rest);
        // The path is used only if it resolves and the file exists on the target. Otherwise the
        // installed features' shortcuts decide.
        if (!path.IsEmpty() && halOut_->exists(path, nullptr))
            return path;
    }
    // Within each feature a shortcut outside the programs menu is preferred, and one that points
    // to an .exe file comes second. The features are taken in log order, so a second choice in the
    // first feature wins over a first choice in the next.
    for (int i = 0; i < installedLog_->getFeatureCount(); ++i) {
        const auto& feature = installedLog_->getFeature(i);
        for (int s = 0; s < feature->getShortcutCount(); ++s) {
            if (feature->getShortcut(s)->getLinkPos() != SHORTCUT_MENU_PROGRAMS)
                return feature->getShortcut(s)->getLinkedTo();
        }
        for (int s = 0; s < feature->getShortcutCount(); ++s) {
            const CString& target = feature->getShortcut(s)->getLinkedTo();
            if (target.GetLength() >= 4 && target.Mid(target.GetLength() - 4) == u".exe")
                return target;
        }
    }
    // Empty means that there is nothing to launch, the same answer as for the setting "<None>".
    return CString();
}
