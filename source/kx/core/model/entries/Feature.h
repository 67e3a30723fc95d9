// A node of the project's feature tree: a folder-like payload entry with a parent and sub-features,
// user-interface attributes, run-time state, and what it installs besides files: shortcuts,
// environment variables, file associations, scripts, a registry tree and IIS settings. Names of
// sub-features are unique under one parent without regard to case.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "source/kx/core/model/components/EnvironmentVariable.h"
#include "source/kx/core/model/components/FeatureScript.h"
#include "source/kx/core/model/components/FileAssociation.h"
#include "source/kx/core/model/components/IisSettings.h"
#include "source/kx/core/model/components/Shortcut.h"
#include "source/kx/core/model/entries/Folder.h"
#include "source/kx/core/model/registry/RegistryRoot.h"

// Preselection.
constexpr int FEATURE_NOT_PRESELECTED = 0;
constexpr int FEATURE_PRESELECTED = 1;
constexpr int FEATURE_REQUIRED = 2;
// Display mode. A new feature is collapsed; one read without a mode is expanded.
constexpr int FEATURE_EXPANDED = 0;
constexpr int FEATURE_COLLAPSED = 1;
constexpr int FEATURE_NOT_VISIBLE = 2;

class Feature : public Folder {
public:
    // A feature with an empty content tree folder "<TARGETDIR>", an empty registry root and empty
    // IIS settings.
    static std::shared_ptr<Feature> create(const CString& name = CString());

    PayloadEntryKind getEntryKind() const override { return PayloadEntryKind::Feature; }
    // False for an empty text and for the name of a sibling (without regard to case); the name of
    // this feature in another case is accepted and leaves the name as it is.
    bool setName(const CString& name) override;
    // The names from the tree's top down to this feature, joined with "/"; empty names (the
    // tree root) are left out.
    CString getEntryPath() const override;
    size_t getEntryPathLength() const override;
    // Registry, shortcuts, environment variables, file associations, scripts or files to register,
    // else the content tree's answer. IIS settings are not looked at.
    bool hasContent() const override;

    std::shared_ptr<Feature> getParent() const { return parent_.lock(); }
    std::shared_ptr<Feature> getSelf() { return std::static_pointer_cast<Feature>(shared_from_this()); }

    const CString& getDescription() const { return description_; }
    void setDescription(const CString& description) { description_ = description; }
    int getPreselection() const { return preselection_; }
    void setPreselection(int preselection) { preselection_ = preselection; }
    int getDisplayMode() const { return displayMode_; }
    void setDisplayMode(int mode) { displayMode_ = mode; }
    bool isInstallAsAdmin() const { return installAsAdmin_; }
    void setInstallAsAdmin(bool admin) { installAsAdmin_ = admin; }
    std::uint16_t getLocaleId() const { return localeId_; }
    bool hasLocaleId() const { return localeId_ != 0; }
    void setLocaleId(std::uint16_t localeId) { localeId_ = localeId; }
    int getSelectionState() const { return selectionState_; }
    void setSelectionState(int state) { selectionState_ = state; }
    std::uint8_t getInstallState() const { return installState_; }
    void setInstallState(std::uint8_t state) { installState_ = state; }
    bool isFailed() const { return failed_; }
    void setFailed(bool failed) { failed_ = failed; }
    bool isSkippable() const { return skippable_; }
    void setSkippable(bool skippable) { skippable_ = skippable; }
    bool getStoreFileTimes() const { return storeFileTimes_; }
    void setStoreFileTimes(bool store) { storeFileTimes_ = store; }
    std::uint32_t getTotalFiles() const { return totalFiles_; }
    void setTotalFiles(std::uint32_t count) { totalFiles_ = count; }
    std::uint64_t getEquivalentRequiredSpace() const { return equivalentRequiredSpace_; }
    void setEquivalentRequiredSpace(std::uint64_t bytes) { equivalentRequiredSpace_ = bytes; }

    // Sub-features, in insertion order.
    int getSubFeatureCount() const { return static_cast<int>(subFeatures_.size()); }
    const std::shared_ptr<Feature>& getSubFeature(int index) const
    {
        return subFeatures_.at(static_cast<size_t>(index));
    }
    // False for an empty name or one a sub-feature has (without regard to case); else appended,
    // with this feature as its parent.
    bool addSubFeature(const std::shared_ptr<Feature>& sub);
    // False when the sub-feature has no parent, its parent's name is empty, or it is not in the
    // list (identity); else removed. Its parent stays set.
    bool removeSubFeature(const std::shared_ptr<Feature>& sub);
    // First sub-feature of that name without regard to case; empty when none.
    std::shared_ptr<Feature> findSubFeature(const CString& name) const;
    // First sub-feature with exactly that language; empty when none.
    std::shared_ptr<Feature> findSubFeatureByLocale(std::uint16_t localeId) const;
    // The sub-feature of that language, else the first with the best localeMatchScore; empty only
    // when there are no sub-features.
    std::shared_ptr<Feature> findSubFeatureForLocale(std::uint16_t localeId) const;
    void clearSubFeatures() { subFeatures_.clear(); }

    // Names of component features: sorted (exact text order), unique, never empty.
    int getComponentFeatureCount() const { return static_cast<int>(componentFeatures_.size()); }
    const CString& getComponentFeature(int index) const { return componentFeatures_.at(static_cast<size_t>(index)); }
    void addComponentFeature(const CString& name);
    void clearComponentFeatures() { componentFeatures_.clear(); }

    int getShortcutCount() const { return static_cast<int>(shortcuts_.size()); }
    const std::shared_ptr<Shortcut>& getShortcut(int index) const { return shortcuts_.at(static_cast<size_t>(index)); }
    // False for a shortcut without a name.
    bool addShortcut(const std::shared_ptr<Shortcut>& shortcut);
    void clearShortcuts() { shortcuts_.clear(); }

    int countEnvironmentVariables() const { return static_cast<int>(environmentVariables_.size()); }
    const std::shared_ptr<EnvironmentVariable>& getEnvironmentVariable(int index) const
    {
        return environmentVariables_.at(static_cast<size_t>(index));
    }
    void addEnvironmentVariable(const std::shared_ptr<EnvironmentVariable>& variable);
    void clearEnvironmentVariables() { environmentVariables_.clear(); }

    int getFileAssociationCount() const { return static_cast<int>(fileAssociations_.size()); }
    const std::shared_ptr<FileAssociation>& getFileAssociation(int index) const
    {
        return fileAssociations_.at(static_cast<size_t>(index));
    }
    void addFileAssociation(const std::shared_ptr<FileAssociation>& association);
    void clearFileAssociations() { fileAssociations_.clear(); }

    int getScriptCount() const { return static_cast<int>(scripts_.size()); }
    const std::shared_ptr<FeatureScript>& getScript(int index) const { return scripts_.at(static_cast<size_t>(index)); }
    void addScript(const std::shared_ptr<FeatureScript>& script);
    void clearScripts() { scripts_.clear(); }

    const std::shared_ptr<RegistryRoot>& getRegistry() const { return registry_; }
    // One of the four hives has content.
    bool hasRegistryContent() const { return registry_->hasContent(); }
    IisSettings& getIisSettings() { return *iisSettings_; }
    const IisSettings& getIisSettings() const { return *iisSettings_; }

    // A file anywhere in the content tree is to be registered after copying (flag 8).
    bool hasFilesToRegister() const;

    // A copy of the entry fields, the tree, the attributes, the component names, clones of the
    // component records, a deep copy of the registry and IIS settings sharing the same pools and
    // sites. Run-time state, totals and the parent are not copied. With `deep` every sub-feature
    // is cloned and added the same way; otherwise the clone has none. Without `withContent` the
    // clone's tree starts empty: a content tree may hold many thousands of files.
    std::shared_ptr<Feature> clone(bool deep, bool withContent = true) const;

private:
    Feature();

    std::weak_ptr<Feature> parent_;
    std::vector<std::shared_ptr<Feature>> subFeatures_;
    CString description_;
    int preselection_ = FEATURE_NOT_PRESELECTED;
    int displayMode_ = FEATURE_COLLAPSED;
    bool installAsAdmin_ = false;
    std::uint16_t localeId_ = 0;
    int selectionState_ = 0;
    std::uint8_t installState_ = 0;
    bool failed_ = false;
    bool skippable_ = false;
    bool storeFileTimes_ = true;
    std::vector<CString> componentFeatures_;
    std::vector<std::shared_ptr<Shortcut>> shortcuts_;
    std::vector<std::shared_ptr<EnvironmentVariable>> environmentVariables_;
    std::vector<std::shared_ptr<FileAssociation>> fileAssociations_;
    std::shared_ptr<RegistryRoot> registry_;
    std::vector<std::shared_ptr<FeatureScript>> scripts_;
    std::unique_ptr<IisSettings> iisSettings_;
    std::uint32_t totalFiles_ = 0;
    std::uint64_t equivalentRequiredSpace_ = 0;
};

// How well a sub-feature of language `candidate` suits a wanted language: of the same primary
// language (low 10 bits), 6 for its first sub-language, 5 for a neutral one (below 1024), else 4;
// of another, 3 for English (United States, 1033), 2 for no language (0), else 1.
int localeMatchScore(std::uint16_t candidate, std::uint16_t wanted);

// "Expanded", "Collapsed", "Not visible" ("Expanded" for any other value); reading gives 0 for
// any other text, which is why a feature read without a mode is expanded. Exact comparison.
CString featureDisplayModeName(int mode);
int featureDisplayModeFromName(const CString& name);
// "Not preselected", "Default", "Required" ("Not preselected" for any other value); reading also
// takes "Unattended only" as 1, and gives 0 for any other text. Exact comparison.
CString featurePreselectionName(int preselection);
int featurePreselectionFromName(const CString& name);
