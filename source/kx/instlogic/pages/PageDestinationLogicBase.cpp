/*
 * Decides on construction whether the run shows the redistributables page, and answers space
 * questions for the destination pages. The default selection is applied, the redistributables it
 * requires are collected in the controller's installer, and the page sequence is adjusted to
 * match. Two PageLogic helpers for this are defined here as well.
 */
#include "source/kx/instlogic/pages/PageDestinationLogicBase.h"

#include "source/kx/instlogic/actions/RedistributableInstaller.h"
#include "source/kx/instlogic/controller/InstallerController.h"
#include "source/kx/instlogic/controller/PageSequence.h"
#include "source/kx/instlogic/controller/WizardPages.h"
#include "source/kx/instlogic/pages/InstallSpace.h"
#include "source/kx/instlogic/pages/PageFeatureSelectionLogic.h"

PageDestinationLogicBase::PageDestinationLogicBase(InstallerController& controller) : ObservedPageLogic(controller)
{
    if (hasRequiredOrHiddenTopLevelFeature(controller))
        return;
    {
        // The default selection as the feature page would make it; the page is not left, so
        // no "FEATSEL-EXIT".
        PageFeatureSelectionLogic features(controller);
        // The order matters: the collection depends on the selection. Its result outlives this
        // temporary object because the controller's installer holds it.
        features.applyDefaults();
        features.collectRequiredRedistributables();
    }
    noRedistributablesNeeded_ = !updateRedistributablesPage();
}

bool PageDestinationLogicBase::checkSpaceBeforeFeatures() const
{
    // A new InstallSpace is made for each call and keeps only the controller reference, so no
    // earlier answer is reused.
    return InstallSpace(getController()).checkSpaceBeforeFeatures();
}

std::uint64_t PageDestinationLogicBase::getAvailableSpace() const
{
    return InstallSpace(getController()).getAvailableSpace();
}

std::uint64_t PageDestinationLogicBase::getMissingSpace() const
{
    return InstallSpace(getController()).getMissingSpace();
}

void PageLogic::collectRequiredRedistributables()
{
    getController().getRedistributableInstaller().collectRequired();
}

bool PageLogic::updateRedistributablesPage()
{
    // Removing matters as much as inserting: a changed selection may no longer need a page that
    // was put in before.
    InstallerController& controller = getController();
    const bool needed = controller.getRedistributableInstaller().hasAnyToInstall();
    if (needed)
        controller.getPageSequence().insertPage(PAGE_REDISTRIBUTABLES);
    else
        controller.getPageSequence().removePage(PAGE_REDISTRIBUTABLES);
    return needed;
}
