// The two text viewers, "Release Notes" and "Details": a themed edit full of the caller's text,
// shown full screen and closed by the title bar's OK.
#pragma once

#include <memory>

#include "platform/base/CString.h"
#include "source_vk/vkUiUtils/CDlgBase.h"

class CZelEdit;

constexpr UINT kReleaseNotesEdit = 1087;
constexpr UINT kDetailsEdit = 1097;

// The viewer's common part; the text is the caller's and must outlive the dialog.
class CTextViewerDlg : public CDlgBase {
public:
    CTextViewerDlg(const DialogTemplateIds& templates, UINT editId, const char* caption, const CString* text,
                   CWnd* owner);
    ~CTextViewerDlg() override;

    BOOL OnInitDialog() override;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    UINT editId_;
    const char* caption_;
    const CString* text_;
    std::unique_ptr<CZelEdit> edit_;
};

class CReleaseNotesDlg : public CTextViewerDlg {
public:
    CReleaseNotesDlg(const CString* text, CWnd* owner);
};

class CDetailsDlg : public CTextViewerDlg {
public:
    CDetailsDlg(const CString* text, CWnd* owner);
};
