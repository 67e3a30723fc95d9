// The wizard's one top-level window: a full-screen toolkit dialog with the title bar and its
// application menu, showing the page dialog of the page sequence's current page. The controller
// decides the order of pages; the wizard asks it to move and builds the page of the current id.
// Its modal result: 1 (OK from the end page), 2 (Cancel), 25 or 26 (from the end page).
#pragma once

#include <memory>
#include <mutex>

#include "platform/base/CString.h"
#include "source/kx/instlogic/controller/InstallerOptions.h"
#include "source_vk/vkUiUtils/CDlgBase.h"

class CWizardPage;
class InstallerController;
class PageLogic;

// Commands of the wizard's application menu.
constexpr UINT kWizardMinimizeCommand = 40100;
constexpr UINT kWizardUseProxyCommand = 40101;
constexpr UINT kWizardAboutCommand = 57664;
constexpr UINT kWizardIconId = 190;

DialogTemplateIds wizardTemplates();

class CInstallerWizard : public CDlgBase {
public:
    // `controller` refers to the application's controller pointer, which outlives the wizard.
    CInstallerWizard(const InstallerOptions& options, std::shared_ptr<InstallerController>& controller,
                     CWnd* parent = nullptr);
    ~CInstallerWizard() override;
    CInstallerWizard(const CInstallerWizard&) = delete;
    CInstallerWizard& operator=(const CInstallerWizard&) = delete;

    BOOL OnInitDialog() override;
    void OnCancel() override;
    bool sendDefaultCommand() override { return true; }  // Enter on the wizard itself does nothing
    void checkDialogSize() override;                     // the deferred initialisation

    // Replaces the page dialog by the one of the current page id (none for ids without a page).
    void createPageDialog();
    void destroyPageDialog();
    CWizardPage* getPageDialog() const { return pageDialog_.get(); }
    // The window of the page shown, else the wizard's own: safe on any thread, since the page is
    // put in and taken out under the same lock.
    HWND getQuestionOwner() const;
    void updateCaption();
    // Minimize, Use Proxy Settings (with a proxy connection), About, Exit; Help goes.
    void buildMenu();
    // Asks where the newer installer is to be downloaded and records the download; false when
    // there is none or the user gives the update up.
    bool saveNewInstaller();
    CString getProgramName() const;
    CString getTitle(bool shortName) const;

    const InstallerOptions& getOptions() const { return options_; }
    InstallerController& getController() const { return *controller_; }
    // The wizard's client area below its title bar, where the page lies.
    RECT getPageArea();
    // The installation's keep-on-top setting: the wizard's top-most placement.
    void keepOnTop(bool on);
    // Ends the modal run at once; the page goes with the wizard's window.
    void endWizard(int result);

protected:
    LRESULT onWizardActivate(WPARAM wParam, LPARAM lParam);
    LRESULT onWizardDestroy(WPARAM wParam, LPARAM lParam);
    LRESULT onWizardSize(WPARAM wParam, LPARAM lParam);
    LRESULT onNextPage(WPARAM wParam, LPARAM lParam);
    LRESULT onPreviousPage(WPARAM wParam, LPARAM lParam);
    void onMinimize();
    void onToggleProxy();
    void onAbout();

    // The page dialog of the id over its logic, or null for an id without one.
    virtual std::unique_ptr<CWizardPage> makePageDialog(int pageId, PageLogic* logic);

private:
    void centerOnScreen();

    std::unique_ptr<CWizardPage> pageDialog_;
    mutable std::mutex pageLock_;  // held while pageDialog_ changes and while another thread reads it
    std::shared_ptr<InstallerController>& controller_;
    InstallerOptions options_;
    HICON icon_ = nullptr;
    bool goingBack_ = false;  // the last move was Back: a page without a dialog is passed that way

    DECLARE_MESSAGE_MAP()
};
