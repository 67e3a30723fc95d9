/*
 * Turns page ids and wizard modes into the two things custom pages are matched by, a page name and
 * a mode bit, without keeping any state.
 */
#include "source/kx/instlogic/controller/WizardPages.h"

CString getPageName(int id)
{
    // Indexed directly by page id, so the order must follow the PAGE_ constants; ids 7 and 8 share
    // one name.
    static const WCHAR* const names[] = {
            u"",
            u"Tethering page",
            u"Prerequisites page",
            u"New version page",
            u"Welcome page",
            u"License page",
            u"Users page",
            u"Destination page",
            u"Destination page",
            u"Feature selection page",
            u"Redistributables page",
            u"Installation page",
            u"End install page",
    };
    if (id >= PAGE_TETHERING && id <= PAGE_END)
        return names[id];
    if (isCustomPageId(id))
        return u"Custom page";
    return CString();
}

// Related modes share a bit: a mask of 5 (1 + 4) covers new install, update and add/remove.
std::uint32_t getCustomPageModeBit(int wizardMode)
{
    switch (wizardMode) {
    case WIZARD_MODE_NEW_INSTALL:
        return 1;
    case WIZARD_MODE_UNINSTALL:
        return 2;
    case WIZARD_MODE_UPDATE:
    case WIZARD_MODE_ADD_REMOVE:
        return 4;
    case WIZARD_MODE_CHANGE:
    case WIZARD_MODE_CHANGE_DEVICE_INSTALL:
        return 8;
    case WIZARD_MODE_NEWER_INSTALLER:
        return 16;
    case WIZARD_MODE_REPAIR_BROKEN:
    case WIZARD_MODE_REPAIR:
        return 32;
    default:
        return 0;
    }
}
