/*
 * Shows the caller's text in an edit box and writes the edited text back only on confirmation.
 */
#include "source_vk/vkUiUtils/openfile/CNameInputDlg.h"

DialogTemplateIds nameInputTemplates()
{
    return makeDialogTemplateIds(13646, 29002, 13644, 13645);
}

// `text` is held by reference, so the caller's string must outlive the dialog; the caption is a
// copy.
CNameInputDlg::CNameInputDlg(CWnd* parent, CString& text, const CString& caption)
    : CDlgBase(nameInputTemplates(), parent), text_(text), caption_(caption)
{
    setTitleOkButton();
    clearTitleCancel();
    setTitleCancelAsClose();
}

CNameInputDlg::~CNameInputDlg() = default;

BOOL CNameInputDlg::OnInitDialog()
{
    const BOOL answer = CDlgBase::OnInitDialog();
    setItemText(kNameEditId, text_.GetString());
    if (!caption_.IsEmpty())
        SetWindowText(caption_.GetString());
    return answer;
}

void CNameInputDlg::OnOK()
{
    // Read before the base call ends the dialog, while the edit box still exists.
    text_ = getItemText(kNameEditId);
    CDlgBase::OnOK();
}
