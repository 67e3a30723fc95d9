// The feature selection page: turns the project's feature tree into the page's items with their
// default selection, keeps the features that need each other selected together when the user
// ticks or clears one, and answers the page's availability and space questions. The selection
// itself is the controller's. Destination pages and the installation make it briefly to apply the
// default selection where the page is not shown.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "platform/base/CString.h"
#include "source/kx/instlogic/controller/ObservedPageLogic.h"

class Feature;
class FeatureTreeObserver;

class PageFeatureSelectionLogic : public ObservedPageLogic {
public:
    // Allows Next (scripts may switch it off) and fires "FEATSEL-ENTER".
    explicit PageFeatureSelectionLogic(InstallerController& controller);

    bool canGoNext() override;
    bool canGoBack() override { return true; }
    // Fires "FEATSEL-EXIT".
    void onLeave() override;
    // The default selection, less the feature the option uninstall_feature names; the
    // redistributables the selection needs are collected.
    bool runUnattended() override;

    // A FeatureTreeObserver also receives the tree; any other observer only the base's calls.
    void setObserver(PageObserver* observer) override;

    // Builds the tree's items and the default selection.
    void applyDefaults();
    // The user ticked or cleared a feature: it changes with what it needs (ticked) or what needs
    // it (cleared), then "FEATSEL-CHANGE" is fired.
    void onFeatureChanged(const std::shared_ptr<Feature>& feature, bool selected);
    // The features that would change with it, for the page to ask before it applies the change.
    void previewChanges(const std::shared_ptr<Feature>& feature, bool selected,
                        std::vector<std::shared_ptr<Feature>>& changes) const;

    // The item's description and flags; answers whether installing it needs administrator rights
    // the installer does not have.
    bool getItemInfo(const std::shared_ptr<Feature>& feature, CString& description, bool& notAvailable, bool& online,
                     bool& needsAdministrator) const;
    // A feature that brings files has a source for its package or is installed already; a group
    // has an available sub-feature or none.
    bool isFeatureAvailable(const Feature& feature) const;
    // The feature's package, or one of a sub-feature's, is only to be had by download.
    bool hasOnlinePackage(const Feature& feature) const;

    // The space the selection needs against the storage of the installation folder (see
    // InstallSpace).
    std::uint64_t getRequiredSpace() const;
    bool hasFailedFeatures() const;
    std::uint64_t getAvailableSpace() const;
    void getStorageName(CString& name) const;
    bool hasEnoughSpace() const;
    std::uint64_t getMissingSpace() const;
    bool checkSpace() const;
    bool checkSpaceBeforeFeatures() const;

private:
    using FeatureSet = std::set<std::shared_ptr<Feature>>;

    void addFeature(const std::shared_ptr<Feature>& root, const std::shared_ptr<Feature>& parent,
                    const std::shared_ptr<Feature>& feature);
    void addDependencies(const std::shared_ptr<Feature>& feature);
    // Features reached through the dependency pairs: what the feature needs when selecting, what
    // needs it when clearing; in the order found, the feature itself not among them.
    void collectClosure(const std::shared_ptr<Feature>& feature, bool selecting,
                        std::vector<std::shared_ptr<Feature>>& members) const;
    // `handled` holds the features this change has reached: each is changed once, so features
    // that list themselves or each other end the walk.
    void setSelection(const std::shared_ptr<Feature>& feature, bool selected, FeatureSet& handled);

    FeatureTreeObserver* treeObserver_ = nullptr;
    std::vector<std::shared_ptr<Feature>> requiredChildren_;
    std::vector<std::pair<std::shared_ptr<Feature>, std::shared_ptr<Feature>>> dependencies_;  // dependent, component
    std::shared_ptr<Feature> languageFeature_;
};

// Applies the feature page's default selection with a logic that lives only for it, for runs in
// which the page is not shown.
void applyFeatureSelectionDefaults(InstallerController& controller);
