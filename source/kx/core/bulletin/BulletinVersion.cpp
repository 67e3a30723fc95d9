/*
 * Fills and searches one version of the bulletin. Features are appended from outside through
 * features() and sorted on request, while installers stay in the order they were added, which
 * findInstaller uses to settle ties.
 */
#include "source/kx/core/bulletin/BulletinVersion.h"

#include <algorithm>

// The variable table is created here because the accessors dereference it without a null check.
BulletinVersion::BulletinVersion(VersionNumber version, VersionNumber revision)
    : version_(std::move(version)),
      revision_(std::move(revision)),
      installerVariables_(std::make_shared<VariableTable>())
{
}

void BulletinVersion::sortFeatures()
{
    std::stable_sort(features_.begin(), features_.end(),
                     [](const std::shared_ptr<Feature>& a, const std::shared_ptr<Feature>& b) {
                         return a->getName() < b->getName();
                     });
}

namespace {

// Platform weighs more than type: 4 for both, 3 for platform only, 2 for type only, 1 for neither.
// Even the worst entry scores above 0, which findInstaller keeps for "nothing found".
int installerScore(const BulletinFullInstaller& installer, std::int32_t platform, std::int32_t type)
{
    const bool samePlatform = installer.configuration.installerPlatform == platform;
    const bool sameType = installer.configuration.installerType == type;
    if (samePlatform && sameType)
        return 4;
    if (samePlatform)
        return 3;
    return sameType ? 2 : 1;
}

}  // namespace

bool BulletinVersion::findInstaller(std::int32_t installerPlatform, std::int32_t installerType,
                                    PlatformId targetPlatform, int& index, bool& exact) const
{
    const PlatformMask wanted = platformMaskFromId(targetPlatform);
    int bestScore = 0;
    index = 0;
    exact = false;
    for (size_t i = 0; i < fullInstallers_.size(); ++i) {
        const BulletinFullInstaller& installer = fullInstallers_[i];
        // All wanted bits must be present, not just one; a wanted mask of 0 passes every entry.
        if ((installer.configuration.targetPlatformMask & wanted) != wanted)
            continue;
        const int score = installerScore(installer, installerPlatform, installerType);
        // Strictly greater, so the earlier entry wins a tie: scores 1, 3, 3 give index 1 with
        // `exact` true, and scores 1, 2 give index 1 with `exact` false.
        if (score > bestScore) {
            bestScore = score;
            index = static_cast<int>(i);
            if (score == 4)
                break;
        }
    }
    exact = bestScore >= 3;
    return bestScore > 0;
}

void BulletinVersion::addInstallerVariable(std::shared_ptr<InstallerVariable> variable)
{
    installerVariables_->add(std::move(variable));
}

void BulletinVersion::addMergeProject(std::shared_ptr<BulletinMergeProject> project)
{
    mergeProjects_.push_back(std::move(project));
}
