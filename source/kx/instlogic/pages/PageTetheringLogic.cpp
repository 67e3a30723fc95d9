/*
 * Settles the controller's language while the page is being constructed, so no later call is
 * needed.
 */
#include "source/kx/instlogic/pages/PageTetheringLogic.h"

#include "source/kx/core/model/languages/LanguageNames.h"
#include "source/kx/instlogic/controller/InstallerController.h"

PageTetheringLogic::PageTetheringLogic(InstallerController& controller) : PageLogic(controller)
{
    // A nonzero language id counts as already chosen and is kept.
    if (controller.getLanguageId() != 0)
        return;
    const std::uint16_t lcid = controller.chooseDefaultLanguage();
    CString name;
    if (getLanguageEnglishName(lcid, name))
        controller.setLanguage(lcid, name);
}
