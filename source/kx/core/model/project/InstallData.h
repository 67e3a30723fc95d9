// The in-memory form of one project description ("data.xml"): the installer variables and
// properties (ProjectData), the node tree of features and extra data, the supported platforms with
// their property overrides and requirements, language templates, custom actions and pages with
// their sequences, banners, build configurations and included projects.
//
// The node tree: a root without name holding "Feature" (the product's features) and "ExtraData"
// (holding "EULA" and "Redist"). Node names and paths compare without regard to case. Lookups
// never fail loudly: a missing node, action, page or platform gives an empty reference or -1.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "source/kx/core/model/entries/CustomAction.h"
#include "source/kx/core/model/entries/Feature.h"
#include "source/kx/core/model/languages/LanguageTemplate.h"
#include "source/kx/core/model/pages/CustomPage.h"
#include "source/kx/core/model/project/BannerElement.h"
#include "source/kx/core/model/project/InstallerConfiguration.h"
#include "source/kx/core/model/project/SupportedPlatform.h"
#include "source/kx/core/model/variables/ProjectData.h"

class InstallData : public ProjectData, public std::enable_shared_from_this<InstallData> {
public:
    ~InstallData() override;
    InstallData(const InstallData&) = delete;
    InstallData& operator=(const InstallData&) = delete;

    // Takes the other project's file path, banner interval, platform records (merged into these),
    // property entries (its parent set's own entries, then its own, validated, so its values win
    // and the defaults become own entries here) and variables (copies in place of these). The
    // tree, the lists and the sequences stay. Returns the number of variables copied.
    virtual int copySettingsFrom(const InstallData& other);
    // Whether "data.xml" is written with the platforms, banners and build configurations.
    virtual bool writesBuildSections() const = 0;

    // The tree.
    const std::shared_ptr<Feature>& getRoot() const { return root_; }
    std::shared_ptr<Feature> getFeatureRoot() const { return root_->findSubFeature(u"Feature"); }
    std::shared_ptr<Feature> getExtraDataRoot() const { return root_->findSubFeature(u"ExtraData"); }
    std::shared_ptr<Feature> getEulaNode() const;
    // The node at a "/"-separated path of names below the root ("Feature/Program/Help"); empty for
    // an empty path, an empty piece or a name not found.
    std::shared_ptr<Feature> findNode(const CString& path) const;

    // Included projects ("IncludeFile"), in order.
    int getIncludeCount() const { return static_cast<int>(includes_.size()); }
    const std::shared_ptr<InstallData>& getInclude(int index) const { return includes_.at(static_cast<size_t>(index)); }
    void addInclude(const std::shared_ptr<InstallData>& project);

    int getLanguageTemplateCount() const { return static_cast<int>(languageTemplates_.size()); }
    const std::shared_ptr<LanguageTemplate>& getLanguageTemplate(int index) const
    {
        return languageTemplates_.at(static_cast<size_t>(index));
    }
    void addLanguageTemplate(const std::shared_ptr<LanguageTemplate>& languageTemplate);
    // The templates of this project, then of each included project, the first of each feature
    // name (without regard to case).
    std::vector<std::shared_ptr<LanguageTemplate>> collectLanguageTemplates() const;
    // Of the collected templates: none, the only one, the first marked main, or else the first.
    std::shared_ptr<LanguageTemplate> getMainLanguageTemplate() const;
    // The node "Feature/<main template's feature>"; empty when there is none.
    std::shared_ptr<Feature> getLanguageFeature() const;

    int getCustomActionCount() const { return static_cast<int>(customActions_.size()); }
    const std::shared_ptr<CustomAction>& getCustomAction(int index) const
    {
        return customActions_.at(static_cast<size_t>(index));
    }
    void addCustomAction(const std::shared_ptr<CustomAction>& action);
    // First action of that name without regard to case; empty when none.
    std::shared_ptr<CustomAction> findCustomAction(const CString& name) const;

    int getCustomPageCount() const { return static_cast<int>(customPages_.size()); }
    const std::shared_ptr<CustomPage>& getCustomPage(int index) const
    {
        return customPages_.at(static_cast<size_t>(index));
    }
    void addCustomPage(const std::shared_ptr<CustomPage>& page);
    std::shared_ptr<CustomPage> findCustomPage(const CString& name) const;

    int getBannerCount() const { return static_cast<int>(banners_.size()); }
    const std::shared_ptr<BannerElement>& getBanner(int index) const { return banners_.at(static_cast<size_t>(index)); }
    void addBanner(const std::shared_ptr<BannerElement>& banner);
    // Milliseconds each welcome banner is shown.
    std::uint32_t getBannerInterval() const { return bannerInterval_; }
    void setBannerInterval(std::uint32_t milliseconds) { bannerInterval_ = milliseconds; }

    int getBuildConfigurationCount() const { return static_cast<int>(buildConfigurations_.size()); }
    const std::shared_ptr<InstallerConfiguration>& getBuildConfiguration(int index) const
    {
        return buildConfigurations_.at(static_cast<size_t>(index));
    }
    void addBuildConfiguration(const std::shared_ptr<InstallerConfiguration>& configuration);

    int getPlatformCount() const { return static_cast<int>(platforms_.size()); }
    const std::shared_ptr<SupportedPlatform>& getPlatform(int index) const
    {
        return platforms_.at(static_cast<size_t>(index));
    }
    // Index of the record of that platform; -1 when none.
    int findPlatformIndex(PlatformId platform) const;
    // The record of that platform, made (with no overrides, falling back to the project's
    // properties, and no requirements) and appended when there is none.
    std::shared_ptr<SupportedPlatform> getOrCreatePlatform(PlatformId platform);

    const CString& getProjectFilePath() const { return projectFilePath_; }
    void setProjectFilePath(const CString& path) { projectFilePath_ = path; }
    // The folder part of the project file path.
    CString getProjectFolder() const;

    const CString& getCustomActionsSequence() const { return customActionsSequence_; }
    void setCustomActionsSequence(const CString& sequence) { customActionsSequence_ = sequence; }
    const CString& getCustomPagesSequence() const { return customPagesSequence_; }
    void setCustomPagesSequence(const CString& sequence) { customPagesSequence_ = sequence; }
    // The actions of one section of the actions sequence (SequenceText.h); true when there is one.
    bool getActionSequence(const CString& name, std::vector<CString>& actions) const;
    // The pages of one section of the pages sequence; their number.
    int getPageSequence(const CString& name, std::vector<CString>& pages) const;
    // Appends the actions of every section; true when the list is not empty afterwards.
    bool getAllSequencedActions(std::vector<CString>& actions) const;

protected:
    InstallData();

private:
    CString projectFilePath_;
    std::vector<std::shared_ptr<InstallData>> includes_;
    std::shared_ptr<Feature> root_;
    std::vector<std::shared_ptr<LanguageTemplate>> languageTemplates_;
    std::vector<std::shared_ptr<CustomAction>> customActions_;
    std::vector<std::shared_ptr<CustomPage>> customPages_;
    CString customActionsSequence_;
    CString customPagesSequence_;
    std::vector<std::shared_ptr<SupportedPlatform>> platforms_;
    std::vector<std::shared_ptr<InstallerConfiguration>> buildConfigurations_;
    std::vector<std::shared_ptr<BannerElement>> banners_;
    std::uint32_t bannerInterval_ = 15000;
};
