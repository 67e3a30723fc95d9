// Pages that stand in for the wizard's page dialogs until each page has its own: the page's name
// and id on a page of its own template, Back as usual and no Next (the logic alone moves on).
#pragma once

#include <memory>

#include "source/kx/installer/CWizardPage.h"

// The stand-in templates: title, Back and Next, and the text naming the page.
constexpr UINT kStandInTextId = 1010;
DialogTemplateIds standInPageTemplates();

class CStandInPage : public CWizardPage {
public:
    CStandInPage(int pageId, const CString& name, PageLogic* logic, CInstallerWizard* wizard);

    void refreshPage() override;
    CString getPageTitle() override { return name_; }
    bool isNextVisible() override { return false; }

    int getPageId() const { return pageId_; }

private:
    int pageId_;
    CString name_;
};

// The page's name for the ids that have a page dialog (2, 3, 4, 5, 7, 9, 11, 12, 13 to 22); empty
// for every other id.
CString wizardPageName(int pageId);
// A stand-in for an id with a page dialog; null for every other id.
std::unique_ptr<CWizardPage> makeStandInPage(int pageId, PageLogic* logic, CInstallerWizard* wizard);
