#include "source/kx/installer/FileInUseDlg.h"

namespace {
const DialogTemplateIds kFileInUseTemplates = makeDialogTemplateIds(170, 171, 172, 169);
}

CFileInUseDlg::CFileInUseDlg(InstallerQuestions& questions, std::vector<FileInUseProcess> processes, bool noExit,
                             CWnd* owner)
    : CDlgBase(kFileInUseTemplates, owner), questions_(questions), processes_(std::move(processes)), noExit_(noExit)
{
}

BOOL CFileInUseDlg::OnInitDialog() { return CDlgBase::OnInitDialog(); }
void CFileInUseDlg::OnCancel() { CDlgBase::OnCancel(); }
BOOL CFileInUseDlg::OnCommand(WPARAM wParam, LPARAM lParam) { return CDlgBase::OnCommand(wParam, lParam); }
LRESULT CFileInUseDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    return CDlgBase::WindowProc(message, wParam, lParam);
}
void CFileInUseDlg::onExit() { }
