/*
 * Shows the licence text and lets the wizard go on only while the accept box is checked. On
 * refresh the logic either has the text already or names a URL, and then a download runs. Its end
 * comes in through downloadEnded, which posts to the report window, and onDownloadEnded turns the
 * result code into the text shown. The report window must be open before the page is set as
 * observer, and is closed only after the observer is cleared.
 */
#include "source/kx/installer/pages/CPageLicense.h"

#include "platform/ui/mfc/DataExchange.h"
#include "platform/ui/window/MessageApi.h"
#include "platform/ui/window/WindowApi.h"
#include "source/kx/instlogic/pages/PageLicenseLogic.h"
#include "zellibs/zelutils/text/Xlate.h"

DialogTemplateIds licensePageTemplates()
{
    // PPC, PPC Wide, QVGA, IC.
    return makeDialogTemplateIds(2133, 2134, 2135, 2132);
}

CString licenceTextForDisplay(const CString& text)
{
    // The empty test guards the read of text[0]. Only one mark goes: U+FEFF followed by "AB" gives
    // "AB", and a lone mark gives an empty string.
    if (!text.IsEmpty() && text[0] == u'\uFEFF')
        return text.Mid(1);
    return text;
}

BEGIN_MESSAGE_MAP(CPageLicense, CWizardPage)
ON_BN_CLICKED(kLicenseAcceptId, onAcceptClicked)
ON_BN_CLICKED(kLicensePrintId, onPrintClicked)
ON_MESSAGE(kLicenseDownloadEndedMessage, onDownloadEnded)
END_MESSAGE_MAP()

CPageLicense::CPageLicense(PageLicenseLogic* logic, CInstallerWizard* wizard)
    : CWizardPage(logic, licensePageTemplates(), wizard)
{
}

CPageLicense::~CPageLicense()
{
    detachFromLogic();
}

PageLicenseLogic& CPageLicense::logic() const
{
    return *static_cast<PageLicenseLogic*>(getLogic());
}

void CPageLicense::DoDataExchange(CDataExchange* exchange)
{
    CWizardPage::DoDataExchange(exchange);
    DDX_Control(exchange, kLicenseInstructionId, instruction_);
    DDX_Control(exchange, kLicenseTextId, text_);
    DDX_Control(exchange, kLicenseAcceptId, accept_);
    DDX_Control(exchange, kLicensePrintId, print_);
}

BOOL CPageLicense::OnInitDialog()
{
    const BOOL result = CWizardPage::OnInitDialog();
    // Opened before the observer is set, so that a report that comes at once has a window to post
    // to.
    reportWindow_.open(m_hWnd);
    startLogicReports([this] { logic().setObserver(this); });
    return result;
}

void CPageLicense::detachFromLogic()
{
    stopLogicReports([this] {
        logic().stopDownload(true);
        logic().setObserver(nullptr);
    });
    reportWindow_.close();
}

void CPageLicense::beforeDestroy()
{
    detachFromLogic();
}

void CPageLicense::downloadEnded(int code)
{
    reportWindow_.post(kLicenseDownloadEndedMessage, static_cast<WPARAM>(code));
}

CString CPageLicense::getPageTitle()
{
    return xlateText(u"License Agreement");
}

bool CPageLicense::isNextEnabled()
{
    // The button has no window until DoDataExchange has attached it; until then Next stays
    // disabled.
    return accept_.m_hWnd && accept_.SendMessage(BM_GETCHECK, 0, 0) == BST_CHECKED;
}

bool CPageLicense::onBack()
{
    logic().stopDownload(true);
    return true;
}

bool CPageLicense::canExit()
{
    logic().stopDownload(true);
    return true;
}

void CPageLicense::showLicenceText()
{
    text_.SetWindowText(licenceTextForDisplay(logic().getLicenceText()));
}

void CPageLicense::refreshPage()
{
    setItemText(kLicenseInstructionId, xlateText(u"Please read the following license agreement carefully."));
    setItemText(kLicenseAcceptId, xlateText(u"I accept the license agreement"));
    setItemText(kLicensePrintId, xlateText(u"Print"));
    // The decision is kept in the logic, so the box shows it again when the user returns to the
    // page.
    accept_.SendMessage(BM_SETCHECK, logic().isAccepted() ? BST_CHECKED : BST_UNCHECKED, 0);
    accept_.SetFocus();
    CString url;
    if (logic().loadLicense(url)) {
        text_.SetWindowText(xlateText(u"Downloading license agreement..."));
        // There is nothing to accept yet. Only result code 0 enables the box again, so a failed
        // download leaves it disabled.
        accept_.EnableWindow(FALSE);
        logic().startDownload(url);
    } else {
        showLicenceText();
        // An empty licence cannot be accepted.
        if (text_.GetWindowTextLength() == 0)
            accept_.EnableWindow(FALSE);
    }
    CWizardPage::refreshPage();
}

LRESULT CPageLicense::onDownloadEnded(WPARAM code, LPARAM)
{
    // A posted message can arrive after the logic has been replaced; the late result is dropped.
    if (!isLogicCurrent())
        return 0;
    switch (static_cast<int>(code)) {
    case 0:
        showLicenceText();
        accept_.EnableWindow(TRUE);
        break;
    case 1:
        text_.SetWindowText(xlateText(u"Update server is unreachable"));
        break;
    case 2:
        text_.SetWindowText(xlateText(u"No EULA found on the server"));
        break;
    case 3:
        text_.SetWindowText(xlateText(u"Error in reading EULA"));
        break;
    case 5:
        text_.SetWindowText(xlateText(u"Operation cancelled by user"));
        break;
    default:
        break;
    }
    return 0;
}

void CPageLicense::onAcceptClicked()
{
    if (accept_.SendMessage(BM_GETCHECK, 0, 0) == BST_CHECKED)
        logic().acceptLicense();
    else
        logic().declineLicense();
    // isNextEnabled reads the box, so the buttons must be updated after each click.
    updateButtons();
}
