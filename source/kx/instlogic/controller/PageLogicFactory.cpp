// Each page id's own logic, made with the arguments it needs from the controller. An id whose
// logic is not here yet gets the table's plain logic.
#include "source/kx/instlogic/controller/PageLogicFactory.h"

#include "source/kx/instlogic/controller/InstallerController.h"
#include "source/kx/instlogic/controller/WizardPages.h"
#include "source/kx/instlogic/pages/PageEndInstallLogic.h"
#include "source/kx/instlogic/pages/PageInstallationLogic.h"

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
        return nullptr;

    case PAGE_DEVICE_DESTINATION:
        return nullptr;

    case PAGE_DESTINATION:
        return nullptr;

    case PAGE_FEATURE_SELECTION:
        return nullptr;

    case PAGE_REDISTRIBUTABLES:
        return nullptr;

    case PAGE_INSTALLATION:
        return std::make_unique<PageInstallationLogic>(controller);

    case PAGE_END:
        return std::make_unique<PageEndInstallLogic>(controller, controller.getHalIn());

    default:
        break;
    }
    if (isCustomPageId(pageId))
        return nullptr;
    return nullptr;
}
