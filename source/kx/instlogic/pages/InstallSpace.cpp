/*
 * Compares the space an installation needs with what its storage offers, and tells the user
 * through the controller's questions when it falls short. The figures are asked for anew on each
 * call, so they follow the current base folder.
 */
#include "source/kx/instlogic/pages/InstallSpace.h"

#include "source/kx/core/hal/HalInterface.h"
#include "source/kx/core/hal/HalStorage.h"
#include "source/kx/core/model/entries/Feature.h"
#include "source/kx/instlogic/controller/HalPathContext.h"
#include "source/kx/instlogic/controller/InstallerController.h"
#include "source/kx/instlogic/controller/InstallerQuestions.h"

std::uint64_t InstallSpace::getRequiredSpace() const
{
    return controller_.getRequiredSpace(true);
}

std::uint64_t InstallSpace::getAvailableSpace() const
{
    const auto& hal = controller_.getHalOut();
    const CString storage = getStorageRootOfPath(hal, controller_.getPathContext().getBaseFolder(), false);
    std::uint64_t total = 0;
    std::uint64_t free = 0;
    // A storage that cannot be found or read counts as 0, which is greater than no requirement, so
    // hasEnoughSpace() is then false.
    if (storage.IsEmpty() || !hal->getStoreInformation(storage, total, free))
        return 0;
    // The existing installation counts as available: 30 free and 20 installed give 50.
    return free + controller_.getExistingInstallSize();
}

void InstallSpace::getStorageName(CString& name) const
{
    name = getStorageRootOfPath(controller_.getHalOut(), controller_.getPathContext().getBaseFolder(), true);
}

bool InstallSpace::hasEnoughSpace() const
{
    // An exact fit is not enough: 50 available for 50 required gives false.
    return getAvailableSpace() > getRequiredSpace();
}

std::uint64_t InstallSpace::getMissingSpace() const
{
    const std::uint64_t required = getRequiredSpace();
    const std::uint64_t available = getAvailableSpace();
    // Compared first because the unsigned difference would wrap to a huge number.
    return required > available ? required - available : 0;
}

bool InstallSpace::checkSpace() const
{
    if (hasEnoughSpace())
        return true;
    CString storage;
    getStorageName(storage);
    if (const auto& questions = controller_.getQuestions())
        questions->showNotEnoughSpace(getMissingSpace(), storage);
    return false;
}

bool InstallSpace::checkSpaceBeforeFeatures() const
{
    // When such a feature exists, checkSpace() is not run and no message appears.
    return hasRequiredOrHiddenTopLevelFeature(controller_) || checkSpace();
}

bool hasRequiredOrHiddenTopLevelFeature(const InstallerController& controller)
{
    const auto root = controller.getFeatureRoot();
    // Only direct children of the root are examined; without a root the answer is false, and the
    // space check goes ahead.
    for (int i = 0; root && i < root->getSubFeatureCount(); ++i) {
        const Feature& feature = *root->getSubFeature(i);
        if (feature.getPreselection() == FEATURE_REQUIRED || feature.getDisplayMode() == FEATURE_NOT_VISIBLE)
            return true;
    }
    return false;
}
