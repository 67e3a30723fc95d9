// The small dialog the open-file dialog asks a name with (renaming an entry, naming a new folder):
// a label, an edit box holding the caller's text and a folder picture, with OK in the title bar.
#pragma once

#include "platform/base/CString.h"
#include "source_vk/vkUiUtils/CDlgBase.h"

// Controls of the "Rename" templates.
constexpr UINT kNameLabelId = 20096;
constexpr UINT kNameEditId = 20085;
constexpr UINT kNamePictureId = 20109;

DialogTemplateIds nameInputTemplates();

class CNameInputDlg : public CDlgBase {
public:
    // `text` is shown in the edit box and receives its contents when the user confirms; a
    // non-empty `caption` replaces the template's caption.
    CNameInputDlg(CWnd* parent, CString& text, const CString& caption);
    ~CNameInputDlg() override;

    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    CString& text_;
    CString caption_;
};
