/*
 * Builds placeholder wizard pages that show their page id and take their title from a fixed list
 * of names. makeStandInPage asks wizardPageName first and builds a page only for a name that is
 * not empty, so the switch there decides which ids get one. The pages share one set of templates.
 */
#include "source/kx/installer/StandInPages.h"

#include "source/kx/instlogic/controller/WizardPages.h"

DialogTemplateIds standInPageTemplates()
{
    return makeDialogTemplateIds(2241, 2242, 2240, 2243);
}

CStandInPage::CStandInPage(int pageId, const CString& name, PageLogic* logic, CInstallerWizard* wizard)
    : CWizardPage(logic, standInPageTemplates(), wizard), pageId_(pageId), name_(name)
{
}

void CStandInPage::refreshPage()
{
    CString text;
    text.Format(u"Page %d", pageId_);
    setItemText(kStandInTextId, text);
    CWizardPage::refreshPage();
}

CString wizardPageName(int pageId)
{
    switch (pageId) {
    case PAGE_PREREQUISITES:
        return u"Prerequisites";
    case PAGE_NEW_VERSION:
        return u"New version";
    case PAGE_WELCOME:
        return u"Welcome";
    case PAGE_LICENSE:
        return u"License";
    case PAGE_DEVICE_DESTINATION:
        return u"Device destination";
    case PAGE_FEATURE_SELECTION:
        return u"Feature selection";
    case PAGE_INSTALLATION:
        return u"Installation";
    case PAGE_END:
        return u"End";
    default:
        // Custom ids are recognised by a function instead of a case label and share one name; the
        // empty string for other ids becomes null in makeStandInPage.
        return isCustomPageId(pageId) ? CString(u"Custom page") : CString();
    }
}

std::unique_ptr<CWizardPage> makeStandInPage(int pageId, PageLogic* logic, CInstallerWizard* wizard)
{
    const CString name = wizardPageName(pageId);
    if (name.IsEmpty())
        return nullptr;
    return std::make_unique<CStandInPage>(pageId, name, logic, wizard);
}
