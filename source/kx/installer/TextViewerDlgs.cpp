/*
 * Shows a text the caller owns in a full-screen dialog with one edit; the two concrete viewers
 * differ only in templates, edit id and caption. OnInitDialog fills the edit, and checkDialogSize
 * later finishes the layout and the focus.
 */
#include "source/kx/installer/TextViewerDlgs.h"

#include "platform/ui/controls/EditApi.h"
#include "platform/ui/window/MessageApi.h"
#include "platform/ui/window/WindowMessages.h"
#include "zellibs/zelutils/text/Xlate.h"

namespace {
const DialogTemplateIds kReleaseNotesTemplates = makeDialogTemplateIds(1151, 1152, 1153, 1150);
const DialogTemplateIds kDetailsTemplates = makeDialogTemplateIds(1155, 1156, 1157, 1154);
}  // namespace

CTextViewerDlg::CTextViewerDlg(const DialogTemplateIds& templates, UINT editId, const char* caption,
                               const CString* text, CWnd* owner)
    : CDlgBase(templates, owner), editId_(editId), caption_(caption), text_(text)
{
    setTitleOkButton();
}

BOOL CTextViewerDlg::OnInitDialog()
{
    CDlgBase::OnInitDialog();
    SetWindowText(xlateTextA(caption_).GetString());
    // A null text pointer is allowed and shows an empty edit.
    setItemText(editId_, text_ ? text_->GetString() : u"");
    return TRUE;
}

void CTextViewerDlg::checkDialogSize()
{
    CDlgBase::checkDialogSize();
    // Posted, not sent, so that it waits in the queue ahead of the EM_SETSEL posted below; sending
    // either one would upset that order and could leave the text selected.
    PostMessage(WM_ACTIVATE, WA_ACTIVE, 0);
    titleBar_.setFullScreen(this, true);
    // The text is for reading: once the activation has focused the edit, nothing stays selected.
    if (HWND edit = ::GetDlgItem(m_hWnd, static_cast<int>(editId_)))
        ::PostMessageW(edit, EM_SETSEL, 0, 0);
}

CReleaseNotesDlg::CReleaseNotesDlg(const CString* text, CWnd* owner)
    : CTextViewerDlg(kReleaseNotesTemplates, kReleaseNotesEdit, "Release Notes", text, owner)
{
}

CDetailsDlg::CDetailsDlg(const CString* text, CWnd* owner)
    : CTextViewerDlg(kDetailsTemplates, kDetailsEdit, "Details", text, owner)
{
}
