// Each page id's own logic, made with the arguments it needs from the controller. An id whose
// logic is not here yet gets the table's plain logic.
#include "source/kx/instlogic/controller/PageLogicFactory.h"

#include "source/kx/instlogic/controller/InstallerController.h"
#include "source/kx/instlogic/controller/PageSequence.h"
#include "source/kx/instlogic/controller/WizardPages.h"
#include "source/kx/instlogic/pages/PageCustomLogic.h"
#include "source/kx/instlogic/pages/PageDestinationLogic.h"
#include "source/kx/instlogic/pages/PageDeviceDestinationLogic.h"
#include "source/kx/instlogic/pages/PageEndInstallLogic.h"
#include "source/kx/instlogic/pages/PageFeatureSelectionLogic.h"
#include "source/kx/instlogic/pages/PageInstallationLogic.h"
#include "source/kx/instlogic/pages/PageLicenseLogic.h"
#include "source/kx/instlogic/pages/PageNewVersionLogic.h"
#include "source/kx/instlogic/pages/PagePrerequisitesLogic.h"
#include "source/kx/instlogic/pages/PageRedistributablesLogic.h"
#include "source/kx/instlogic/pages/PageTetheringLogic.h"
#include "source/kx/instlogic/pages/PageUsersLogic.h"
#include "source/kx/instlogic/pages/PageWelcomeLogic.h"

// makePageLogic comes here when no maker is installed for the id. Making a logic already does the
// page's entering work, so this must be called only to enter the page, not to find out whether an
// id has a logic.
std::unique_ptr<PageLogic> makeOwnPageLogic(InstallerController& controller, int pageId)
{
    switch (pageId) {
    case PAGE_TETHERING:
        return std::make_unique<PageTetheringLogic>(controller);

    case PAGE_PREREQUISITES:
        return std::make_unique<PagePrerequisitesLogic>(controller, controller.getDownloader());

    case PAGE_NEW_VERSION:
        return std::make_unique<PageNewVersionLogic>(controller);

    case PAGE_WELCOME:
        // The mode is read at this moment, so the sequence must have been given its new mode
        // before the welcome page is made.
        return std::make_unique<PageWelcomeLogic>(controller, controller.getPageSequence().getWizardMode());

    case PAGE_LICENSE:
        return std::make_unique<PageLicenseLogic>(controller);

    case PAGE_USERS:
        // The users and end pages get the input side of the device access; the two destination
        // pages get the output side.
        return std::make_unique<PageUsersLogic>(controller, controller.getHalIn());

    case PAGE_DEVICE_DESTINATION:
        return std::make_unique<PageDeviceDestinationLogic>(controller, controller.getHalOut());

    case PAGE_DESTINATION:
        return std::make_unique<PageDestinationLogic>(controller, controller.getHalOut());

    case PAGE_FEATURE_SELECTION:
        return std::make_unique<PageFeatureSelectionLogic>(controller);

    case PAGE_REDISTRIBUTABLES:
        return std::make_unique<PageRedistributablesLogic>(controller);

    case PAGE_INSTALLATION:
        return std::make_unique<PageInstallationLogic>(controller);

    case PAGE_END:
        return std::make_unique<PageEndInstallLogic>(controller, controller.getHalIn());

    default:
        break;
    }
    // Custom ids cannot be cases of the switch: placeCustomPages hands them out anew for each
    // wizard mode, so the same id may stand for another page after a change of mode. The sequence
    // is asked which page holds the id now.
    if (isCustomPageId(pageId))
        return std::make_unique<PageCustomLogic>(controller, controller.getPageSequence().getCustomPage(pageId));
    // Null is no failure here: makePageLogic then makes its plain logic for the id.
    return nullptr;
}

// The leading :: selects the free function; without it the name would find this member, which
// takes no argument, and the call would not compile.
void InstallerController::applyFeatureSelectionDefaults()
{
    ::applyFeatureSelectionDefaults(*this);
}
