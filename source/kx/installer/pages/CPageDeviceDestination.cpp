/*
 * Lets the user pick a storage and shows the space measured on it. Filling the list or changing
 * the selection leads to applySelection, which hands the choice to the logic, starts a scan and
 * updates the warning and the buttons. Scan reports arrive on another thread, so they only store a
 * number and post a message; the page's controls are written when that message is handled. Reports
 * are connected when the dialog is initialised and must be cut off before the page goes away.
 */
#include "source/kx/installer/pages/CPageDeviceDestination.h"

#include "platform/ui/mfc/DataExchange.h"
#include "platform/ui/window/MessageApi.h"
#include "platform/ui/window/WindowApi.h"
#include "source/kx/core/hal/HalStorage.h"
#include "source/kx/installer/CInstallerWizard.h"
#include "source/kx/installer/WizardTexts.h"
#include "source/kx/instlogic/pages/PageDeviceDestinationLogic.h"
#include "zellibs/zelutils/text/Xlate.h"

DialogTemplateIds deviceDestinationPageTemplates()
{
    return makeDialogTemplateIds(2141, 2142, 2143, 2140);
}

BEGIN_MESSAGE_MAP(CPageDeviceDestination, CWizardPage)
    ON_BN_CLICKED(CPageDeviceDestination::kRefreshId, onRefresh)
    ON_BN_CLICKED(CPageDeviceDestination::kWipeId, onWipeClicked)
    ON_CONTROL(CBN_SELCHANGE, CPageDeviceDestination::kStorageListId, onStorageChanged)
    ON_MESSAGE(kStorageScanReportMessage, onScanReport)
END_MESSAGE_MAP()

CPageDeviceDestination::CPageDeviceDestination(PageDeviceDestinationLogic* logic, CInstallerWizard* wizard)
    : CWizardPage(logic, deviceDestinationPageTemplates(), wizard)
{
}

CPageDeviceDestination::~CPageDeviceDestination()
{
    // Destroyed here while this class's controls and report window still exist as members; by the
    // time the base destructor runs they are gone.
    if (m_hWnd)
        DestroyWindow();
}

PageDeviceDestinationLogic* CPageDeviceDestination::logic() const
{
    // The constructor accepts only this type of logic, which is what makes the cast valid. A null
    // logic stays null, hence the tests in the callers.
    return static_cast<PageDeviceDestinationLogic*>(getLogic());
}

void CPageDeviceDestination::DoDataExchange(CDataExchange* exchange)
{
    CWizardPage::DoDataExchange(exchange);
    DDX_Control(exchange, kStorageListId, storageList_);
    DDX_Control(exchange, kRefreshId, refreshButton_);
    DDX_Control(exchange, kWarningIconId, warningIcon_);
    DDX_Control(exchange, kWipeId, wipeCheck_);
}

BOOL CPageDeviceDestination::OnInitDialog()
{
    const BOOL result = CWizardPage::OnInitDialog();
    // The report window opens before the observer is set, so even the first report has somewhere
    // to be posted.
    reportWindow_.open(m_hWnd);
    startLogicReports([this] { logic()->setObserver(this); });
    return result;
}

void CPageDeviceDestination::stopReports()
{
    // The logic may outlive the page (Cancel, the wizard's end): its scan must not report to it.
    stopLogicReports([this] {
        logic()->stopStorageScan();
        logic()->setObserver(nullptr);
    });
    // Closed last, because until the observer has been cleared a report may still need this
    // window.
    reportWindow_.close();
}

void CPageDeviceDestination::beforeDestroy()
{
    stopReports();
}

CString CPageDeviceDestination::getPageTitle()
{
    return xlateText(u"Destination selection");
}

bool CPageDeviceDestination::isNextEnabled()
{
    // Without a logic, Next is disabled here and refused in onNext as well.
    return logic() && logic()->isChosenStorageUsable();
}

bool CPageDeviceDestination::onNext()
{
    return logic() && logic()->checkSpaceBeforeFeatures();
}

void CPageDeviceDestination::scanReport(bool finished, std::uint64_t bytes)
{
    // The figure travels in the atomic member because 64 bits do not fit a message parameter in a
    // 32-bit process. Storing it before the post ensures the handler never reads a figure older
    // than its message.
    reportedBytes_.store(bytes);
    reportWindow_.post(kStorageScanReportMessage, finished ? 1 : 0);
}

LRESULT CPageDeviceDestination::onScanReport(WPARAM finished, LPARAM)
{
    // If several reports are queued, this reads the latest stored figure, not the one that
    // belonged to this message.
    const std::uint64_t bytes = reportedBytes_.load();
    // The figure is displayed only for a finished scan; interim reports show just the progress
    // text.
    setItemText(kSpaceId, finished ? formatByteSize(bytes, 2, true) : xlateText(u"Computing..."));
    spaceShown_ = finished != 0;
    return 0;
}

void CPageDeviceDestination::refreshPage()
{
    PageDeviceDestinationLogic* pageLogic = logic();
    // The full program name is asked for here. For "Demo" the heading reads "Select folder where
    // Demo Installer will install files."; without a wizard the name is empty.
    const CString title = getWizard() ? getTitle(getWizard()->getController(), false) : CString();
    setItemText(kHeadingId, translateAndFormat("Select folder where {1} will install files.", title));
    setItemText(kLocationLabelId, xlateText(u"Location:"));
    setItemText(kSpaceLabelId, xlateText(u"Space available:"));
    setItemText(kSpaceId, u"");
    spaceShown_ = false;
    setItemText(kWipeId, xlateText(u"Delete existing user settings"));
    // The list starts disabled and is enabled below only if there is a choice of storage.
    enableItem(kLocationLabelId, false);
    enableItem(kStorageListId, false);
    showItem(kWipeId, pageLogic && pageLogic->isWipeAllowed() ? SW_SHOW : SW_HIDE);
    Invalidate(TRUE);

    if (pageLogic && pageLogic->hasStorageChoice()) {
        enableItem(kLocationLabelId, true);
        enableItem(kStorageListId, true);
        setItemText(kRefreshId, xlateText(u"Refresh"));
        showWarning(nullptr);
    } else {
        showItem(kRefreshId, SW_HIDE);
        showWarning(u"On this device you can install the program only on the internal storage location.");
    }
    // Comes after the warning has been set, since filling the list runs applySelection, which may
    // replace it with one about the chosen storage.
    fillStorages();
    if (wipeCheck_.m_hWnd)
        wipeCheck_.setCheck(pageLogic && pageLogic->getWipeChoice() ? 1 : 0, 0);
    CWizardPage::refreshPage();
}

void CPageDeviceDestination::showWarning(const WCHAR* text)
{
    // Text and icon are switched together; null hides both and leaves the old text in the hidden
    // control.
    if (text)
        setItemText(kWarningId, xlateText(text));
    showItem(kWarningId, text ? SW_SHOW : SW_HIDE);
    if (text)
        setStaticBitmap(kWarningIconId, 223, SW_SHOW);
    else
        showItem(kWarningIconId, SW_HIDE);
}

void CPageDeviceDestination::fillStorages()
{
    PageDeviceDestinationLogic* pageLogic = logic();
    if (!pageLogic || !storageList_.m_hWnd)
        return;
    storageList_.ResetContent();
    // The logic renews its storages before they are counted, so Refresh picks up a changed set.
    pageLogic->refreshStorages();
    // The row number is later passed to selectStorage as the storage's index, so the rows must
    // keep the logic's order.
    for (int i = 0; i < pageLogic->getStorageCount(); ++i)
        storageList_.AddString(pageLogic->getStorageName(i));
    storageList_.SetCurSel(pageLogic->hasStorageChoice() ? pageLogic->getChosenStorageIndex() : 0);
    // Selecting a row from code sends no CBN_SELCHANGE, so the choice has to be applied
    // explicitly.
    applySelection();
}

void CPageDeviceDestination::applySelection()
{
    PageDeviceDestinationLogic* pageLogic = logic();
    if (!pageLogic || !storageList_.m_hWnd)
        return;
    const int selected = storageList_.GetCurSel();
    // An empty list has no selection and gives -1; then neither the choice nor the scan is
    // touched.
    if (selected >= 0) {
        // The storage is selected before the scan starts, so the scan measures the new choice.
        pageLogic->selectStorage(selected);
        spaceShown_ = false;
        pageLogic->startStorageScan();
    }
    // Without a choice, the internal-storage warning set by refreshPage must stay, so it is not
    // overwritten here.
    if (pageLogic->hasStorageChoice()) {
        // Write protection is tested first: a storage that is both read-only and extended shows
        // the read-only warning.
        if (!pageLogic->isChosenStorageWritable())
            showWarning(u"The location you have selected seems to be read-only or write protected.");
        else if (pageLogic->isExtendedStorageSelected())
            showWarning(u"Remember to exit the application before suspending the device with Power button");
        else
            showWarning(nullptr);
    }
    // Next depends on the chosen storage being usable, so the buttons are renewed after each
    // selection.
    updateButtons();
}

void CPageDeviceDestination::onRefresh()
{
    fillStorages();
}

void CPageDeviceDestination::onStorageChanged()
{
    applySelection();
}

void CPageDeviceDestination::onWipeClicked()
{
    PageDeviceDestinationLogic* pageLogic = logic();
    if (!pageLogic)
        return;
    if (pageLogic->isWipeAllowed())
        pageLogic->setWipeChoice(wipeCheck_.isChecked());
    // Runs the full selection path again, so a click on the check box also starts a new scan and
    // marks the space as not yet shown.
    applySelection();
}
