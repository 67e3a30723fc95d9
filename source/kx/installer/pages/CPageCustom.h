// A page the project describes itself: its title, its scripts on entering, Next and Back, and its
// labelled edits and folder buttons bound to installer variables, laid out by the page's logic in
// the page's area and made by the page's control container. An edit's text becomes its variable's
// value when the edit loses the focus; a folder button browses for the folder of its edit.
#pragma once

#include <memory>

#include "source/kx/installer/CWizardPage.h"
#include "source/kx/installer/CustomPageControls.h"

class PageCustomLogic;

// The area the project's controls are laid out in, and one dialog unit (its size in pixels).
constexpr UINT kCustomAreaId = 1122;
constexpr UINT kCustomUnitId = 1123;

DialogTemplateIds customPageTemplates();

class CPageCustom : public CWizardPage {
public:
    CPageCustom(PageCustomLogic* logic, CInstallerWizard* wizard);
    ~CPageCustom() override;

    void refreshPage() override;
    CString getPageTitle() override;
    bool onNext() override;
    bool onBack() override;
    bool pressBack() override { return false; }  // Backspace stays in the focused control

    const CustomPageControls& getControls() const { return *controls_; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Asks the user for a folder; false when the choice was cancelled.
    virtual bool chooseFolder(CString& path);

private:
    bool handleCommand(WPARAM wParam);
    void browseForFolder(const CString& buttonName);

    PageCustomLogic* customLogic_;
    std::shared_ptr<CustomPageControls> controls_ = std::make_shared<CustomPageControls>();
};
