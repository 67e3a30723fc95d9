/*
 * Walks the feature tree once to set the default selection and fill two lists, the dependency
 * pairs and the platform-bound children of required features, which later carry each change to
 * other features. applyDefaults has to run before a change is made, since it clears and refills
 * both lists. A change enters through onFeatureChanged, spreads in setSelection along the pairs
 * found by collectClosure, and ends in the controller, which holds the selection; previewChanges
 * follows the same pairs without writing. The tree observer is optional, so the same walk serves
 * runs without a page. Space questions go to an InstallSpace made for each call.
 */
#include "source/kx/instlogic/pages/PageFeatureSelectionLogic.h"

#include <algorithm>

#include "source/kx/core/model/entries/Feature.h"
#include "source/kx/core/model/project/InstallData.h"
#include "source/kx/instlogic/archive/ItemMap.h"
#include "source/kx/instlogic/controller/InstallerController.h"
#include "source/kx/instlogic/controller/WizardPages.h"
#include "source/kx/instlogic/pages/FeatureTreeObserver.h"
#include "source/kx/instlogic/pages/InstallSpace.h"
#include "zellibs/zelutils/log/FailureReason.h"

namespace {

// Depth first with one shared list: the separator is added before an entry unless the list is
// still empty, so A with sub-feature B, followed by C, gives "A, B, C".
void appendFeaturePaths(const Feature& feature, CString& list)
{
    for (int i = 0; i < feature.getSubFeatureCount(); ++i) {
        const auto& sub = feature.getSubFeature(i);
        if (!list.IsEmpty())
            list += u", ";
        list += sub->getEntryPath();
        appendFeaturePaths(*sub, list);
    }
}

// The paths of the features below the root, parents before their sub-features.
CString listFeaturePaths(const std::shared_ptr<Feature>& root)
{
    CString list;
    if (root)
        appendFeaturePaths(*root, list);
    return list.IsEmpty() ? CString(u"none") : list;
}

}  // namespace

PageFeatureSelectionLogic::PageFeatureSelectionLogic(InstallerController& controller) : ObservedPageLogic(controller)
{
    // Set before the event, so that a script run by FEATSEL-ENTER can switch Next off again; in
    // the other order its choice would be overwritten.
    controller.setFeaturePageCanGoNext(true);
    controller.fireEvent(u"FEATSEL-ENTER");
}

bool PageFeatureSelectionLogic::canGoNext()
{
    return getController().getFeaturePageCanGoNext();
}

void PageFeatureSelectionLogic::onLeave()
{
    getController().fireEvent(u"FEATSEL-EXIT");
}

bool PageFeatureSelectionLogic::runUnattended()
{
    // Comes before the removal, which needs the dependency pairs built here to reach the features
    // that depend on the removed one.
    applyDefaults();
    InstallerController& controller = getController();
    const CString& path = controller.getOptions().uninstallFeature;
    if (!path.IsEmpty()) {
        const auto node = controller.getInstallData()->findNode(path);
        if (!node) {
            // A removal of nothing would end as a success that removed nothing.
            LogFailureReason(u"No feature to remove has the path %s; the features are: %s", path.GetString(),
                             listFeaturePaths(controller.getFeatureRoot()).GetString());
            return false;
        }
        onFeatureChanged(node, false);
    }
    // Stands last because the removal above may still change the selection. An unknown path has
    // returned before this point.
    collectRequiredRedistributables();
    return true;
}

void PageFeatureSelectionLogic::setObserver(PageObserver* observer)
{
    ObservedPageLogic::setObserver(observer);
    // The cast gives null for an observer of another type and for a cleared one; each call to the
    // tree observer is guarded by that null.
    treeObserver_ = dynamic_cast<FeatureTreeObserver*>(observer);
}

void PageFeatureSelectionLogic::applyDefaults()
{
    // The lists describe one build of the tree.
    requiredChildren_.clear();
    dependencies_.clear();
    if (treeObserver_)
        treeObserver_->beginUpdate();
    InstallerController& controller = getController();
    if (const auto root = controller.getFeatureRoot()) {
        // Has to be known before the walk: addFeature gives this feature no item, and setSelection
        // does not pass a parent's change down to it.
        if (const auto languages = controller.findAdditionalLanguagesFeature())
            languageFeature_ = languages->findSubFeatureByLocale(controller.getLanguageId());
        for (int i = 0; i < root->getSubFeatureCount(); ++i)
            addFeature(root, root, root->getSubFeature(i));
    }
    if (treeObserver_)
        treeObserver_->endUpdate();
}

// Visits a feature before its sub-features. Each early return leaves out the item, the dependency
// pairs and the whole branch below the feature.
void PageFeatureSelectionLogic::addFeature(const std::shared_ptr<Feature>& root, const std::shared_ptr<Feature>& parent,
                                           const std::shared_ptr<Feature>& feature)
{
    if (feature == languageFeature_)
        return;
    InstallerController& controller = getController();
    if (feature->getDisplayMode() == FEATURE_NOT_VISIBLE) {
        // A hidden feature has no item the user could tick, so a required one is selected here and
        // any other is left as it is.
        if (feature->getPreselection() == FEATURE_REQUIRED)
            onFeatureChanged(feature, true);
        return;
    }
    if (feature->getPlatformMask() != PLATFORM_MASK_ALL) {
        // A platform variant under a required feature has no item: it comes with its parent.
        if (parent != root && parent->getPreselection() == FEATURE_REQUIRED) {
            requiredChildren_.push_back(feature);
            // The parent was handled before its sub-features were walked, when this child was not
            // yet in requiredChildren_, so it is brought along here. Later changes of the parent
            // find it in the list.
            if (controller.isFeatureSelected(parent))
                onFeatureChanged(feature, true);
            return;
        }
        // One common bit is enough: a mask of 6 (binary 110) fits a target of 2, but a target of 1
        // gives 0 and the branch is left out.
        if ((feature->getPlatformMask() & controller.getTargetPlatformMask()) == 0)
            return;
    }
    const int mode = controller.getWizardMode();
    const bool newInstall = mode == WIZARD_MODE_NEW_INSTALL || mode == WIZARD_MODE_CHANGE_DEVICE_INSTALL;
    bool checked = false;
    // A required feature is selected in every wizard mode, a preselected one in the two
    // new-install modes alone. Otherwise the item shows what the controller already has selected,
    // so a maintenance run does not bring back what the user left out.
    if (feature->getPreselection() == FEATURE_REQUIRED ||
        (newInstall && feature->getPreselection() == FEATURE_PRESELECTED)) {
        checked = true;
        onFeatureChanged(feature, true);
    } else {
        checked = controller.isFeatureSelected(feature);
    }
    if (treeObserver_)
        treeObserver_->addFeatureItem(parent == root ? nullptr : parent, feature, checked);
    addDependencies(feature);
    for (int i = 0; i < feature->getSubFeatureCount(); ++i)
        addFeature(root, feature, feature->getSubFeature(i));
    // Called after the sub-features, so the start and end calls nest like brackets and the
    // children are in place when the item is shown expanded or collapsed.
    if (treeObserver_)
        treeObserver_->endFeatureItem(feature, feature->getDisplayMode() != FEATURE_COLLAPSED);
}

// Stores direct pairs; chains are followed in collectClosure. A component that is not found or not
// visible makes no pair, so a change is neither carried to it nor previewed for it.
void PageFeatureSelectionLogic::addDependencies(const std::shared_ptr<Feature>& feature)
{
    InstallerController& controller = getController();
    for (int i = 0; i < feature->getComponentFeatureCount(); ++i) {
        const auto component = controller.getInstallData()->findNode(feature->getComponentFeature(i));
        if (component && controller.isFeatureVisible(*component))
            dependencies_.emplace_back(feature, component);
    }
}

void PageFeatureSelectionLogic::collectClosure(const std::shared_ptr<Feature>& feature, bool selecting,
                                               std::vector<std::shared_ptr<Feature>>& members) const
{
    // A work list instead of recursion: each member is added once and then followed.
    std::vector<std::shared_ptr<Feature>> pending {feature};
    while (!pending.empty()) {
        const auto current = pending.back();
        pending.pop_back();
        // With the pairs (A, B) and (B, C), selecting A finds B and then C, while clearing C finds
        // B and then A.
        for (const auto& [dependent, component] : dependencies_) {
            const std::shared_ptr<Feature>* other = nullptr;
            if (selecting && dependent == current)
                other = &component;
            else if (!selecting && component == current)
                other = &dependent;
            // Skipping what was already found ends cycles: with (A, B) and (B, A), selecting A
            // yields B and stops.
            if (other == nullptr || *other == feature ||
                std::find(members.begin(), members.end(), *other) != members.end())
                continue;
            members.push_back(*other);
            pending.push_back(*other);
        }
    }
}

void PageFeatureSelectionLogic::setSelection(const std::shared_ptr<Feature>& feature, bool selected,
                                             FeatureSet& handled)
{
    InstallerController& controller = getController();
    // Entered before any recursion, so a dependency that leads back to this feature meets the
    // check below instead of starting over.
    handled.insert(feature);
    std::vector<std::shared_ptr<Feature>> members;
    collectClosure(feature, selected, members);
    for (const auto& member : members) {
        // A member already in the wanted state is left alone, together with its own sub-features.
        if (handled.count(member) != 0 || controller.isFeatureSelected(member) == selected)
            continue;
        setSelection(member, selected, handled);
        if (treeObserver_)
            treeObserver_->selectionChanged(member, selected);
    }
    if (selected)
        controller.selectFeature(feature);
    else
        controller.deselectFeature(feature);
    // Copied: a change below may not alter the list, but it is walked while changes run.
    const auto requiredChildren = requiredChildren_;
    for (const auto& child : requiredChildren) {
        if (child->getParent() == feature)
            setSelection(child, selected, handled);
    }
    const ItemMap& items = controller.getItemMap();
    for (int i = 0; i < feature->getSubFeatureCount(); ++i) {
        const auto& sub = feature->getSubFeature(i);
        if (sub == languageFeature_)
            continue;
        // Clearing goes down to every sub-feature but the language feature; selecting takes along
        // those with an entry in the item map, so ticking a parent does not select a sub-feature
        // that has no package source.
        if (!selected || items.contains(*sub))
            setSelection(sub, selected, handled);
    }
}

void PageFeatureSelectionLogic::onFeatureChanged(const std::shared_ptr<Feature>& feature, bool selected)
{
    if (!feature)
        return;
    // A new set for each change, and one event after the whole walk, however many features it
    // reached.
    FeatureSet handled;
    setSelection(feature, selected, handled);
    getController().fireEvent(u"FEATSEL-CHANGE");
}

void PageFeatureSelectionLogic::previewChanges(const std::shared_ptr<Feature>& feature, bool selected,
                                               std::vector<std::shared_ptr<Feature>>& changes) const
{
    if (!feature)
        return;
    // Lists what the dependency pairs reach and leaves out sub-features and required children,
    // which change as well. Results are appended to the caller's list. It has to be asked before
    // the change: afterwards these features already have the wanted state.
    std::vector<std::shared_ptr<Feature>> members;
    collectClosure(feature, selected, members);
    for (const auto& member : members) {
        if (getController().isFeatureSelected(member) != selected)
            changes.push_back(member);
    }
}

bool PageFeatureSelectionLogic::getItemInfo(const std::shared_ptr<Feature>& feature, CString& description,
                                            bool& notAvailable, bool& online, bool& needsAdministrator) const
{
    if (!feature) {
        description.Empty();
        notAvailable = true;
        online = false;
        needsAdministrator = false;
        return false;
    }
    description = feature->getDescription();
    notAvailable = !isFeatureAvailable(*feature);
    online = hasOnlinePackage(*feature);
    needsAdministrator = feature->isInstallAsAdmin() && !getController().isAdministrator();
    return needsAdministrator;
}

bool PageFeatureSelectionLogic::isFeatureAvailable(const Feature& feature) const
{
    // A project description carries no packed sizes: a feature without sub-features that brings
    // files needs its package as much as one whose size is known. Without a source (a maintenance
    // copy holds no packages, and a bulletin may offer none) the installation could only fail. An
    // installed feature needs none to be kept or removed.
    const bool bringsFiles = feature.getCompressedSize() != 0 ||
                             (feature.getSubFeatureCount() == 0 && feature.getRequiredSpace() != 0);
    if (bringsFiles) {
        const InstallerController& controller = getController();
        // A feature with files of its own is judged by itself; its sub-features are not asked.
        return controller.getItemMap().contains(feature) || controller.getInstalledIndex().findInstalled(&feature);
    }
    if (feature.getSubFeatureCount() == 0)
        return true;
    for (int i = 0; i < feature.getSubFeatureCount(); ++i) {
        if (isFeatureAvailable(*feature.getSubFeature(i)))
            return true;
    }
    return false;
}

bool PageFeatureSelectionLogic::hasOnlinePackage(const Feature& feature) const
{
    std::vector<ItemRecord> records;
    // The first record decides, so a download listed behind another kind of source does not count.
    // findAll is asked before front(), which must not be called on an empty list.
    if (feature.getCompressedSize() != 0 && getController().getItemMap().findAll(feature, records) &&
        records.front().kind == ITEM_DOWNLOAD)
        return true;
    for (int i = 0; i < feature.getSubFeatureCount(); ++i) {
        if (hasOnlinePackage(*feature.getSubFeature(i)))
            return true;
    }
    return false;
}

std::uint64_t PageFeatureSelectionLogic::getRequiredSpace() const
{
    return InstallSpace(getController()).getRequiredSpace();
}

bool PageFeatureSelectionLogic::hasFailedFeatures() const
{
    return getController().getFailedFeatureCount() != 0;
}

std::uint64_t PageFeatureSelectionLogic::getAvailableSpace() const
{
    return InstallSpace(getController()).getAvailableSpace();
}

void PageFeatureSelectionLogic::getStorageName(CString& name) const
{
    InstallSpace(getController()).getStorageName(name);
}

bool PageFeatureSelectionLogic::hasEnoughSpace() const
{
    return InstallSpace(getController()).hasEnoughSpace();
}

std::uint64_t PageFeatureSelectionLogic::getMissingSpace() const
{
    return InstallSpace(getController()).getMissingSpace();
}

bool PageFeatureSelectionLogic::checkSpace() const
{
    return InstallSpace(getController()).checkSpace();
}

bool PageFeatureSelectionLogic::checkSpaceBeforeFeatures() const
{
    return InstallSpace(getController()).checkSpaceBeforeFeatures();
}

void applyFeatureSelectionDefaults(InstallerController& controller)
{
    // The selection outlives the temporary because the controller holds it. Constructing the
    // temporary also allows Next and fires FEATSEL-ENTER, as on a shown page.
    PageFeatureSelectionLogic(controller).applyDefaults();
}
