#include "source/kx/installer/CWizardPage.h"

#include "source/kx/installer/CInstallerWizard.h"

BEGIN_MESSAGE_MAP(CWizardPage, CPropPgDlgBase)
ON_BN_CLICKED(kPageBackId, onBackClicked)
ON_BN_CLICKED(kPageNextId, onNextClicked)
END_MESSAGE_MAP()

CWizardPage::CWizardPage(PageLogic* logic, const DialogTemplateIds& templates, CInstallerWizard* wizard)
    : CPropPgDlgBase(templates, wizard), logic_(logic), wizard_(wizard)
{
}

CWizardPage::~CWizardPage() = default;

BOOL CWizardPage::OnInitDialog() { return CPropPgDlgBase::OnInitDialog(); }
BOOL CWizardPage::PreTranslateMessage(MSG* message) { return CPropPgDlgBase::PreTranslateMessage(message); }
bool CWizardPage::sendDefaultCommand() { return true; }
void CWizardPage::relayoutForScreen() { CPropPgDlgBase::relayoutForScreen(); }
void CWizardPage::refreshPage() { }
CString CWizardPage::getNextCaption() { return CString(); }
CString CWizardPage::getBackCaption() { return CString(); }
bool CWizardPage::pressBack() { return false; }
void CWizardPage::applyTemplateLayout() { }
void CWizardPage::updateTitle() { }
void CWizardPage::updateButtons() { }
void CWizardPage::centerControlHorizontally(CWnd*) { }
void CWizardPage::setStaticBitmap(UINT, UINT, int) { }
void CWizardPage::setStaticBitmapForScreen(UINT, UINT, UINT, UINT, int) { }
bool CWizardPage::relaunchAsAdministrator() { return false; }
void CWizardPage::DoDataExchange(CDataExchange* exchange) { CPropPgDlgBase::DoDataExchange(exchange); }
void CWizardPage::onNextClicked() { }
void CWizardPage::onBackClicked() { }
