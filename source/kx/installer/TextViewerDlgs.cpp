#include "source/kx/installer/TextViewerDlgs.h"

#include "source_vk/vkUiUtils/controls/CZelEdit.h"

namespace {
const DialogTemplateIds kReleaseNotesTemplates = makeDialogTemplateIds(151, 152, 153, 150);
const DialogTemplateIds kDetailsTemplates = makeDialogTemplateIds(155, 156, 157, 154);
}

CTextViewerDlg::CTextViewerDlg(const DialogTemplateIds& templates, UINT editId, const char* caption,
                               const CString* text, CWnd* owner)
    : CDlgBase(templates, owner), editId_(editId), caption_(caption), text_(text)
{
}

CTextViewerDlg::~CTextViewerDlg() = default;

BOOL CTextViewerDlg::OnInitDialog() { return CDlgBase::OnInitDialog(); }
LRESULT CTextViewerDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    return CDlgBase::WindowProc(message, wParam, lParam);
}

CReleaseNotesDlg::CReleaseNotesDlg(const CString* text, CWnd* owner)
    : CTextViewerDlg(kReleaseNotesTemplates, kReleaseNotesEdit, "Release Notes", text, owner)
{
}

CDetailsDlg::CDetailsDlg(const CString* text, CWnd* owner)
    : CTextViewerDlg(kDetailsTemplates, kDetailsEdit, "Details", text, owner)
{
}
