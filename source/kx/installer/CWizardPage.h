// The base of every page dialog of the wizard: a child dialog of the wizard that shows one page
// logic, with the page title, Back and Next (captions, visibility, enabling), the moves to the
// next and previous page handed to the wizard, Backspace and Enter, and the relaunch of the
// installer with administrative rights.
#pragma once

#include "platform/base/CString.h"
#include "source_vk/vkUiUtils/CPropPgDlgBase.h"
#include <functional>
#include <vector>

#include "platform/ui/mfc/CStatic.h"
#include "source_vk/vkUiUtils/controls/CZelButton.h"

class CInstallerWizard;
class PageLogic;

// Controls every page template holds.
constexpr UINT kPageTitleId = 1006;
constexpr UINT kPageBackId = 1008;
constexpr UINT kPageNextId = 1009;
// Posted by a page to the wizard (wParam 0, lParam 0).
constexpr UINT kWizardNextPageMessage = 1975;
constexpr UINT kWizardPreviousPageMessage = 1976;

class CWizardPage : public CPropPgDlgBase {
public:
    // The logic belongs to the controller and is only used; the wizard is the page's parent.
    CWizardPage(PageLogic* logic, const DialogTemplateIds& templates, CInstallerWizard* wizard);
    ~CWizardPage() override;
    CWizardPage(const CWizardPage&) = delete;
    CWizardPage& operator=(const CWizardPage&) = delete;

    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* message) override;
    bool sendDefaultCommand() override;  // Enter clicks Next when it can; always consumed
    void relayoutForScreen() override;

    // Hooks of a wizard page, in this order.
    virtual void refreshPage();
    virtual void beforeDestroy() { }
    virtual bool isNextEnabled() { return true; }
    virtual bool isBackEnabled() { return true; }
    virtual CString getNextCaption();
    virtual CString getBackCaption();
    virtual CString getPageTitle() { return CString(); }
    virtual bool isNextVisible() { return true; }
    virtual bool isBackVisible() { return true; }
    virtual bool handleCancel() { return false; }
    virtual bool onBack() { return true; }
    virtual bool onNext() { return true; }
    virtual bool canExit() { return true; }
    virtual bool pressBack();

    // The template for the screen type current at construction.
    UINT getTemplateId() const { return templateId_; }
    // Lays the controls out from the page's template, in the application's resource module.
    void applyTemplateLayout();
    void updateTitle();
    void updateButtons();
    // Centres the control in the page's client area, keeping its top and size.
    void centerControlHorizontally(CWnd* control);
    // Loads the bitmap from the application's module into the static control and shows it or not.
    void setStaticBitmap(UINT controlId, UINT bitmapId, int showState);
    // As above with the bitmap picked by screen type: QVGA, PPC and PPC Wide, IC.
    void setStaticBitmapForScreen(UINT controlId, UINT qvgaId, UINT vgaId, UINT icId, int showState);
    // Starts the installer again with administrative rights and ends the wizard; false, and the
    // wizard stays on this page, when the state cannot be saved or the start fails.
    bool relaunchAsAdministrator();
    CInstallerWizard* getWizard() const { return wizard_; }
    PageLogic* getLogic() const { return logic_; }
    // Whether the page's logic is still the controller's current one. A page that goes while its
    // logic lives on (Cancel, a page ending the wizard) first stops what the logic reports to it;
    // after a page change its logic is gone and must not be touched.
    bool isLogicCurrent() const;

protected:
    // A page its logic reports to registers through startLogicReports in OnInitDialog and stops
    // through stopLogicReports before it goes. Each runs the page's own step (registering;
    // unregistering and ending what reports to it) only while the page's logic is the
    // controller's current one, as a page made for another logic, or one past a page change,
    // must not touch it; the stop runs once, and only after a start.
    void startLogicReports(const std::function<void()>& start);
    void stopLogicReports(const std::function<void()>& stop);
    // The control's rectangle in the page's client coordinates.
    RECT childRect(CWnd& control);

    void DoDataExchange(CDataExchange* exchange) override;
    void onNextClicked();
    void onBackClicked();

    CStatic titleLabel_;
    CZelButton nextButton_;
    CZelButton backButton_;

private:
    // Whether the button exists, is visible and is enabled.
    static bool isUsable(const CZelButton& button);

    PageLogic* logic_;
    CInstallerWizard* wizard_;
    bool reporting_ = false;  // main thread only
    UINT templateId_ = 0;
    std::vector<HBITMAP> bitmaps_;  // the static controls' pictures, released with the page

    DECLARE_MESSAGE_MAP()
};
