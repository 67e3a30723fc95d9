// The licence page: the project's licence agreement in the installer's language, read at once or
// downloaded, and the check box that accepts it; Next only while it is accepted.
#pragma once

#include "platform/ui/mfc/CStatic.h"
#include "source/kx/installer/CWizardPage.h"
#include "source/kx/installer/PageReportWindow.h"
#include "source/kx/instlogic/pages/LicenseObserver.h"
#include "source_vk/vkUiUtils/controls/CZelButton.h"
#include "source_vk/vkUiUtils/controls/CZelCheckRadioButton.h"
#include "source_vk/vkUiUtils/controls/CZelEdit.h"

class PageLicenseLogic;

constexpr UINT kLicenseInstructionId = 1026;
constexpr UINT kLicenseTextId = 1028;
constexpr UINT kLicenseAcceptId = 1027;
constexpr UINT kLicensePrintId = 1091;
// Posted by the download worker: wParam the download's result code.
constexpr UINT kLicenseDownloadEndedMessage = 1924;

DialogTemplateIds licensePageTemplates();

class CPageLicense : public CWizardPage, public LicenseObserver {
public:
    CPageLicense(PageLicenseLogic* logic, CInstallerWizard* wizard);
    ~CPageLicense() override;

    BOOL OnInitDialog() override;
    void refreshPage() override;
    void beforeDestroy() override;
    CString getPageTitle() override;
    bool isNextEnabled() override;
    bool onBack() override;
    bool canExit() override;

    // On the download worker: only posts to the page's window.
    void downloadAdvanced(std::uint32_t, std::uint32_t) override { }
    void downloadEnded(int code) override;

protected:
    void DoDataExchange(CDataExchange* exchange) override;
    void onAcceptClicked();
    void onPrintClicked() { }
    LRESULT onDownloadEnded(WPARAM code, LPARAM);

    DECLARE_MESSAGE_MAP()

private:
    PageLicenseLogic& logic() const;
    // Stops the download and the reports to this page while the logic lives on.
    void detachFromLogic();
    void showLicenceText();

    CStatic instruction_;
    CZelEdit text_;
    CZelCheckRadioButton accept_;
    CZelButton print_;

    PageReportWindow reportWindow_;  // where the download's end is posted
};

// The licence text as shown: without a leading byte-order mark.
CString licenceTextForDisplay(const CString& text);
