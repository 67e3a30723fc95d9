#include "source/kx/installer/FileExistsDlg.h"

namespace {
const DialogTemplateIds kFileExistsTemplates = makeDialogTemplateIds(181, 182, 183, 180);
}

CFileExistsDlg::CFileExistsDlg(const CString& path, CWnd* owner) : CDlgBase(kFileExistsTemplates, owner), path_(path)
{
}

BOOL CFileExistsDlg::OnInitDialog() { return CDlgBase::OnInitDialog(); }
void CFileExistsDlg::OnCancel() { }
BOOL CFileExistsDlg::OnCommand(WPARAM wParam, LPARAM lParam) { return CDlgBase::OnCommand(wParam, lParam); }
LRESULT CFileExistsDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    return CDlgBase::WindowProc(message, wParam, lParam);
}
