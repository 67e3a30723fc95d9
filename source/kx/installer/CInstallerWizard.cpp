#include "source/kx/installer/CInstallerWizard.h"

#include "source/kx/installer/CWizardPage.h"
#include "source/kx/instlogic/controller/InstallerController.h"

DialogTemplateIds wizardTemplates()
{
    return makeDialogTemplateIds(106, 105, 108, 107);
}

BEGIN_MESSAGE_MAP(CInstallerWizard, CDlgBase)
ON_MESSAGE(WM_DESTROY, onWizardDestroy)
ON_MESSAGE(WM_SIZE, onWizardSize)
ON_MESSAGE(kWizardNextPageMessage, onNextPage)
ON_MESSAGE(kWizardPreviousPageMessage, onPreviousPage)
ON_COMMAND(kWizardMinimizeCommand, onMinimize)
ON_COMMAND(kWizardUseProxyCommand, onToggleProxy)
END_MESSAGE_MAP()

CInstallerWizard::CInstallerWizard(const InstallerOptions& options, std::shared_ptr<InstallerController>& controller,
                                   CWnd* parent)
    : CDlgBase(wizardTemplates(), parent, true), controller_(controller), options_(options)
{
}

CInstallerWizard::~CInstallerWizard() = default;

BOOL CInstallerWizard::OnInitDialog() { return CDlgBase::OnInitDialog(); }
void CInstallerWizard::OnCancel() { CDlgBase::OnCancel(); }
void CInstallerWizard::checkDialogSize() { }
void CInstallerWizard::createPageDialog() { }
void CInstallerWizard::destroyPageDialog() { pageDialog_.reset(); }
void CInstallerWizard::updateCaption() { }
void CInstallerWizard::buildMenu() { }
bool CInstallerWizard::saveNewInstaller() { return false; }
CString CInstallerWizard::getProgramName() const { return CString(); }
CString CInstallerWizard::getTitle(bool) const { return CString(); }
LRESULT CInstallerWizard::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    return CDlgBase::WindowProc(message, wParam, lParam);
}
BOOL CInstallerWizard::OnCommand(WPARAM wParam, LPARAM lParam) { return CDlgBase::OnCommand(wParam, lParam); }
LRESULT CInstallerWizard::onWizardDestroy(WPARAM, LPARAM) { return 0; }
LRESULT CInstallerWizard::onWizardSize(WPARAM, LPARAM) { return 0; }
LRESULT CInstallerWizard::onNextPage(WPARAM, LPARAM) { return 0; }
LRESULT CInstallerWizard::onPreviousPage(WPARAM, LPARAM) { return 0; }
void CInstallerWizard::onMinimize() { }
void CInstallerWizard::onToggleProxy() { }
std::unique_ptr<CWizardPage> CInstallerWizard::makePageDialog(int) { return nullptr; }
RECT CInstallerWizard::pageArea() { return RECT {}; }
