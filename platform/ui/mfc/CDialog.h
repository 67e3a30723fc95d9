// A dialog object over a dialog template of the resource module (or one given in memory),
// modeless with Create or modal with DoModal. A modal dialog disables its owner (the parent's
// top-level window, else the main window) from before it is made until it ends; its loop sends
// each message through PreTranslateMessage, where the dialog's keyboard navigation runs.
#pragma once

#include "platform/ui/dialog/DialogApi.h"
#include "platform/ui/mfc/CWnd.h"
#include "platform/ui/mfc/DataExchange.h"

class CDialog : public CWnd {
    DECLARE_DYNAMIC(CDialog)
public:
    CDialog() = default;
    explicit CDialog(UINT templateId, CWnd* parent = nullptr);
    explicit CDialog(LPCWSTR templateName, CWnd* parent = nullptr);

    BOOL Create(UINT templateId, CWnd* parent = nullptr);
    BOOL Create(LPCWSTR templateName, CWnd* parent = nullptr);
    BOOL CreateIndirect(LPCDLGTEMPLATE dialogTemplate, CWnd* parent = nullptr);
    // The template given to the constructor, or InitModalIndirect's. -1 when the dialog cannot be
    // made; else EndDialog's result.
    virtual INT_PTR DoModal();
    void InitModalIndirect(LPCDLGTEMPLATE dialogTemplate, CWnd* parent = nullptr);
    void EndDialog(int result);

    virtual BOOL OnInitDialog();  // exchanges the data into the controls; TRUE: focus to the first control
    virtual void OnOK();          // takes the data back; ends with IDOK when that succeeded
    virtual void OnCancel();      // ends with IDCANCEL
    // FALSE when a DDX function failed (the controls keep what the user typed).
    BOOL UpdateData(BOOL saveAndValidate = TRUE);
    virtual void DoDataExchange(CDataExchange*) { }

    void MapDialogRect(LPRECT rect) const { ::MapDialogRect(m_hWnd, rect); }
    void NextDlgCtrl() const { SendMessage(WM_NEXTDLGCTL, 0, 0); }
    void PrevDlgCtrl() const { SendMessage(WM_NEXTDLGCTL, 1, 0); }
    void GotoDlgCtrl(CWnd* control) { SendMessage(WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control->m_hWnd), 1); }
    void SetDefID(UINT id) { SendMessage(DM_SETDEFID, id); }
    DWORD GetDefID() const { return static_cast<DWORD>(SendMessage(DM_GETDEFID)); }

    BOOL PreTranslateMessage(MSG* message) override;
    virtual INT_PTR RunModalLoop();
    virtual void EndModalLoop(int result);
    // True while the modal loop runs; isModal stays true until DoModal returns.
    BOOL ContinueModal() const { return continueModal_; }
    bool isModal() const { return continueModal_ || inModal_; }

protected:
    LRESULT HandleInitDialog(WPARAM wParam, LPARAM lParam);
    CWnd* m_pParentWnd = nullptr;
    LPCWSTR m_lpszTemplateName = nullptr;
    LPCDLGTEMPLATE m_lpDialogTemplate = nullptr;
    int m_nModalResult = -1;

    DECLARE_MESSAGE_MAP()

private:
    HWND ownerForModal() const;
    bool continueModal_ = false;
    bool inModal_ = false;
};
