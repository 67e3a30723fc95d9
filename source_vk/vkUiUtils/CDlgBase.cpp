#include "source_vk/vkUiUtils/CDlgBase.h"

#include "source_vk/vkUiUtils/CBlankDlg.h"
#include "source_vk/vkUiUtils/MessageBoxes.h"

IMPLEMENT_DYNAMIC(CDlgBase, CDialog)
IMPLEMENT_DYNAMIC(CBlankDlg, CDlgBase)

void TitlebarDeleter::operator()(Titlebar*) const { }

BEGIN_MESSAGE_MAP(CDlgBase, CDialog)
ON_MESSAGE(kIsToolkitDialogMessage, onIsToolkitDialog)
ON_MESSAGE(kShowMessageOfKind, onShowMessageOfKind)
END_MESSAGE_MAP()

CDlgBase::CDlgBase(const DialogTemplateIds& templates, CWnd* parent, bool counted)
    : CDialog(getScreenTemplateId(templates), parent), counted_(counted), templates_(templates)
{
}

CDlgBase::~CDlgBase() = default;

void CDlgBase::setTitleOkButton() { }
void CDlgBase::setTitleCancelAsClose() { }
void CDlgBase::clearTitleCancel() { }
void CDlgBase::clearTitleClose() { }
void CDlgBase::clearTitleCommand() { }
void CDlgBase::clearTitleCaption() { }
void CDlgBase::setFullScreen(bool) { }
void CDlgBase::excludeFromDialogStack() { }
INT_PTR CDlgBase::DoModal() { return CDialog::DoModal(); }
BOOL CDlgBase::OnInitDialog() { return CDialog::OnInitDialog(); }
BOOL CDlgBase::PreTranslateMessage(MSG* message) { return CDialog::PreTranslateMessage(message); }
void CDlgBase::OnOK() { CDialog::OnOK(); }
void CDlgBase::OnCancel() { CDialog::OnCancel(); }
void CDlgBase::clearTitleMenuItems(int) { }
void CDlgBase::setKeyboardTitleIcon() { }
bool CDlgBase::sendDefaultCommand() { return true; }
bool CDlgBase::onCtrlUpKeyDown() { return false; }
bool CDlgBase::onCtrlDownKeyDown() { return false; }
void CDlgBase::relayoutForScreen() { }
void CDlgBase::checkDialogSize() { }
bool CDlgBase::detectNested() { return false; }
SIZE CDlgBase::getRequiredDialogSize() { return {}; }
void CDlgBase::openTitleMenu() { }
void CDlgBase::closeByTitle() { }
void CDlgBase::layoutFromTemplate(UINT, bool) { }
SIZE CDlgBase::getTemplatePixelSize() { return {}; }
void CDlgBase::SetWindowText(LPCWSTR text) { CDialog::SetWindowText(text); }
CWnd* CDlgBase::getControl(UINT, bool) { return nullptr; }
void CDlgBase::setItemText(UINT, LPCWSTR) { }
CString CDlgBase::getItemText(UINT) { return {}; }
int CDlgBase::getItemTextToBuffer(UINT, LPWSTR, int) { return 0; }
void CDlgBase::enableItem(UINT, bool) { }
void CDlgBase::showItem(UINT, int) { }
bool CDlgBase::isItemChecked(UINT) { return false; }
void CDlgBase::focusItem(UINT) { }
bool CDlgBase::hideItems(std::initializer_list<UINT>) { return true; }
void CDlgBase::insertTitleMenuItem(LPCWSTR, UINT) { }
void CDlgBase::insertTitleMenuSeparator() { }
void CDlgBase::removeTitleMenuItem(int) { }
bool CDlgBase::checkTitleMenuItem(UINT, bool) { return false; }
int CDlgBase::findTitleMenuItem(UINT) { return -1; }
void CDlgBase::addKeyboardTitleButton(char) { }
BOOL CDlgBase::OnCommand(WPARAM wParam, LPARAM lParam) { return CDialog::OnCommand(wParam, lParam); }
LRESULT CDlgBase::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) { return CDialog::WindowProc(message, wParam, lParam); }
LRESULT CDlgBase::onIsToolkitDialog(WPARAM, LPARAM) { return 1; }
