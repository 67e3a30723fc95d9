// The two text viewers, "Release Notes" and "Details": an edit (themed by the dialog base) full of the caller's text,
// shown full screen and closed by the title bar's OK.
#pragma once

#include "platform/base/CString.h"
#include "source_vk/vkUiUtils/CDlgBase.h"

constexpr UINT kReleaseNotesEdit = 1087;
constexpr UINT kDetailsEdit = 1097;

// The viewer's common part; the text is the caller's and must outlive the dialog.
class CTextViewerDlg : public CDlgBase {
public:
    CTextViewerDlg(const DialogTemplateIds& templates, UINT editId, const char* caption, const CString* text,
                   CWnd* owner);

    BOOL OnInitDialog() override;
    void checkDialogSize() override;  // the deferred initialisation

private:
    UINT editId_;
    const char* caption_;
    const CString* text_;
};

class CReleaseNotesDlg : public CTextViewerDlg {
public:
    CReleaseNotesDlg(const CString* text, CWnd* owner);
};

class CDetailsDlg : public CTextViewerDlg {
public:
    CDetailsDlg(const CString* text, CWnd* owner);
};
