// The last page of every run: the outcome in one text, the offer to run the post-installation
// action and to start the installed program, and the end of the wizard by Finish (Start after a
// newer installer was downloaded), by a reboot or by starting the program. Cancel finishes as
// Finish does; the wizard's close button shows the OK picture here.
#pragma once

#include "source/kx/installer/CWizardPage.h"
#include "source/kx/installer/PageReportWindow.h"
#include "source/kx/instlogic/pages/PostExitObserver.h"
#include "source_vk/vkUiUtils/controls/CZelCheckRadioButton.h"

class PageEndInstallLogic;

constexpr UINT kEndOutcomeId = 1016;
constexpr UINT kEndPostActionId = 1070;
constexpr UINT kEndLaunchId = 1096;
// Posted to the page when the "POST-EXIT" actions ended; wParam: 1 when they succeeded.
constexpr UINT kPostExitEndedMessage = 1995;
// The wizard's modal results decided here.
constexpr int kWizardResultReboot = 25;
constexpr int kWizardResultLaunch = 26;

DialogTemplateIds endPageTemplates();

class CPageEndInstall : public CWizardPage, public PostExitObserver {
public:
    CPageEndInstall(PageEndInstallLogic* logic, CInstallerWizard* wizard);
    ~CPageEndInstall() override;

    BOOL OnInitDialog() override;
    void refreshPage() override;
    void beforeDestroy() override;
    bool isBackEnabled() override { return false; }
    CString getNextCaption() override;
    CString getPageTitle() override;
    bool handleCancel() override;
    bool onNext() override;

    // The main thread's report of the actions' start.
    void postExitStarted() override;
    // Called on the actions' thread: only posts.
    void postExitEnded(bool succeeded) override;

    // The outcome by wizard mode and result, with the optional parts of a finished installation.
    CString getOutcomeText();

protected:
    void DoDataExchange(CDataExchange* exchange) override;
    LRESULT onPostExitEnded(WPARAM succeeded, LPARAM);
    void OnLButtonDown(UINT flags, CPoint point);

private:
    void stopReports();
    bool isMakingConfig() const;
    bool postExitStarted_ = false;

    PageEndInstallLogic* endLogic_;
    CString postExitAction_;
    CStatic outcome_;
    CZelCheckRadioButton postAction_;
    CZelCheckRadioButton launch_;
    PageReportWindow reportWindow_;  // where the actions' end is posted

    DECLARE_MESSAGE_MAP()
};
