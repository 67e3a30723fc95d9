// Each page id's own logic, made with the arguments it needs from the controller. An id whose
// logic is not here yet gets the table's plain logic.
#include "source/kx/instlogic/controller/PageLogicFactory.h"

#include "source/kx/instlogic/controller/InstallerController.h"
#include "source/kx/instlogic/controller/WizardPages.h"
#include "source/kx/instlogic/pages/PageDestinationLogic.h"
#include "source/kx/instlogic/pages/PageDeviceDestinationLogic.h"
#include "source/kx/instlogic/pages/PageFeatureSelectionLogic.h"
#include "source/kx/instlogic/pages/PageUsersLogic.h"

std::unique_ptr<PageLogic> makeOwnPageLogic(InstallerController& controller, int pageId)
{
    (void)controller;
    switch (pageId) {
    case PAGE_TETHERING:
        return nullptr;

    case PAGE_PREREQUISITES:
        return nullptr;

    case PAGE_NEW_VERSION:
        return nullptr;

    case PAGE_WELCOME:
        return nullptr;

    case PAGE_LICENSE:
        return nullptr;

    case PAGE_USERS:
        return std::make_unique<PageUsersLogic>(controller, controller.getHalIn());

    case PAGE_DEVICE_DESTINATION:
        return std::make_unique<PageDeviceDestinationLogic>(controller, controller.getHalOut());

    case PAGE_DESTINATION:
        return std::make_unique<PageDestinationLogic>(controller, controller.getHalOut());

    case PAGE_FEATURE_SELECTION:
        return std::make_unique<PageFeatureSelectionLogic>(controller);

    case PAGE_REDISTRIBUTABLES:
        return nullptr;

    case PAGE_INSTALLATION:
        return nullptr;

    case PAGE_END:
        return nullptr;

    default:
        break;
    }
    if (isCustomPageId(pageId))
        return nullptr;
    return nullptr;
}
