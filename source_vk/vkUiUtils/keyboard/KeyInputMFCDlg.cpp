#include "source_vk/vkUiUtils/keyboard/KeyInputMFCDlg.h"

BEGIN_MESSAGE_MAP(KeyInputMFCDlg, CDlgBase)
ON_MESSAGE(0xA357, onAccentLetter)
END_MESSAGE_MAP()

KeyInputMFCDlg::KeyInputMFCDlg(CWnd* parent, HWND launcher, HWND target, int layout)
    : CDlgBase(keyboardLayoutInfo(layout, kVariantLatin).templates, parent), layout_(layout), target_(target),
      launcher_(launcher)
{
}

KeyInputMFCDlg::~KeyInputMFCDlg() = default;

CString KeyInputMFCDlg::getText() { return text_; }
void KeyInputMFCDlg::setText(const CString& text) { text_ = text; textGiven_ = true; }
void KeyInputMFCDlg::setSelection(int start, int end) { selStart_ = start; selEnd_ = end; }
void KeyInputMFCDlg::getSelection(int& start, int& end) const { start = selStart_; end = selEnd_; }
void KeyInputMFCDlg::refreshKeys() { }
void KeyInputMFCDlg::finish() { EndDialog(IDOK); }
void KeyInputMFCDlg::close() { EndDialog(IDCANCEL); }
BOOL KeyInputMFCDlg::OnInitDialog() { return CDlgBase::OnInitDialog(); }
BOOL KeyInputMFCDlg::PreTranslateMessage(MSG* message) { return CDlgBase::PreTranslateMessage(message); }
void KeyInputMFCDlg::OnOK() { finish(); }
void KeyInputMFCDlg::OnCancel() { close(); }
void KeyInputMFCDlg::relayoutForScreen() { CDlgBase::relayoutForScreen(); }
void KeyInputMFCDlg::checkDialogSize() { CDlgBase::checkDialogSize(); }
BOOL KeyInputMFCDlg::OnCommand(WPARAM wParam, LPARAM lParam) { return CDlgBase::OnCommand(wParam, lParam); }
void KeyInputMFCDlg::DoDataExchange(CDataExchange* exchange) { CDlgBase::DoDataExchange(exchange); }
LRESULT KeyInputMFCDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    return CDlgBase::WindowProc(message, wParam, lParam);
}
void KeyInputMFCDlg::PostNcDestroy() { }
LRESULT KeyInputMFCDlg::onActivateMessage(WPARAM, LPARAM) { return 0; }
LRESULT KeyInputMFCDlg::onDestroyMessage(WPARAM, LPARAM) { return 0; }
LRESULT KeyInputMFCDlg::onTimerMessage(WPARAM, LPARAM) { return 0; }
LRESULT KeyInputMFCDlg::onAccentLetter(WPARAM, LPARAM) { return 0; }
void KeyInputMFCDlg::onEditChange() { }
