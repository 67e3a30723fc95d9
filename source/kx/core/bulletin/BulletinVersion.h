// One version of the product as the update bulletin lists it: its downloadable features, the
// full installers per platform, the languages of its features, its installer variables and user
// folders, and the merge projects it carries.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "source/kx/core/bulletin/BulletinRecords.h"
#include "source/kx/core/model/VersionNumber.h"
#include "source/kx/core/model/variables/VariableTable.h"

class BulletinVersion {
public:
    BulletinVersion(VersionNumber version, VersionNumber revision);

    const VersionNumber& getVersion() const { return version_; }
    // Empty when the bulletin gives none.
    const VersionNumber& getRevision() const { return revision_; }
    const CString& getReleaseNotes() const { return releaseNotes_; }
    void setReleaseNotes(const CString& notes) { releaseNotes_ = notes; }

    int getFeatureCount() const { return static_cast<int>(features_.size()); }
    const std::shared_ptr<Feature>& getFeature(int index) const { return features_.at(static_cast<size_t>(index)); }
    std::vector<std::shared_ptr<Feature>>& features() { return features_; }
    // By name, ascending, comparing exactly (capitals before small letters); stable.
    void sortFeatures();

    int getFullInstallerCount() const { return static_cast<int>(fullInstallers_.size()); }
    const BulletinFullInstaller& getFullInstaller(int index) const
    {
        return fullInstallers_.at(static_cast<size_t>(index));
    }
    void addFullInstaller(const BulletinFullInstaller& installer) { fullInstallers_.push_back(installer); }
    // The full installer that suits an installer of `installerPlatform` and `installerType` on
    // the target platform `targetPlatform`. Only entries whose target mask holds the target's bit
    // count (every bit for the group All, and an id without a bit lets every entry count). The
    // first entry with the same platform and type wins at once; otherwise the first of the best:
    // same platform, then same type, then any. `exact` is true for the first two kinds. False,
    // with index 0, when no entry counts.
    bool findInstaller(std::int32_t installerPlatform, std::int32_t installerType, PlatformId targetPlatform,
                       int& index, bool& exact) const;

    // The languages of the version's features: ascending, each once.
    int getLanguageIdCount() const { return static_cast<int>(languageIds_.size()); }
    std::uint16_t getLanguageId(int index) const { return languageIds_.at(static_cast<size_t>(index)); }
    void setLanguageIds(std::vector<std::uint16_t> ids) { languageIds_ = std::move(ids); }

    int getInstallerVariableCount() const { return installerVariables_->count(); }
    const std::shared_ptr<InstallerVariable>& getInstallerVariable(int index) const
    {
        return installerVariables_->at(index);
    }
    void addInstallerVariable(std::shared_ptr<InstallerVariable> variable);
    const std::shared_ptr<VariableTable>& getInstallerVariables() const { return installerVariables_; }

    int getMergeProjectCount() const { return static_cast<int>(mergeProjects_.size()); }
    const std::shared_ptr<BulletinMergeProject>& getMergeProject(int index) const
    {
        return mergeProjects_.at(static_cast<size_t>(index));
    }
    void addMergeProject(std::shared_ptr<BulletinMergeProject> project);

private:
    VersionNumber version_;
    VersionNumber revision_;
    CString releaseNotes_;
    std::vector<std::shared_ptr<Feature>> features_;
    std::vector<BulletinFullInstaller> fullInstallers_;
    std::vector<std::uint16_t> languageIds_;
    std::shared_ptr<VariableTable> installerVariables_;
    std::vector<std::shared_ptr<BulletinMergeProject>> mergeProjects_;
};
