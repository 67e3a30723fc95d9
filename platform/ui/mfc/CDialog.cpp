/*
 * Runs dialogs over templates, modeless through Create or modal through DoModal. DoModal disables
 * the owner, creates the window, pumps messages in RunModalLoop until EndModalLoop clears the
 * flag, then enables the owner and destroys the window. Data moves through UpdateData: into the
 * controls at OnInitDialog and back at OnOK, which closes the dialog only when the exchange
 * succeeded.
 */
#include "platform/ui/mfc/CDialog.h"

#include "platform/ui/internal/DialogState.h"
#include "platform/ui/internal/MfcInternals.h"
#include "platform/ui/mfc/CWinApp.h"

namespace {

// The dialog procedure of dialogs with objects: everything goes through the object's map first.
INT_PTR afxDialogProc(HWND, UINT, WPARAM, LPARAM)
{
    // FALSE leaves the message to the dialog manager's default handling.
    return FALSE;
}

}  // namespace

IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_MESSAGE(WM_INITDIALOG, HandleInitDialog)
ON_COMMAND(IDOK, OnOK)
ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

CDialog::CDialog(UINT templateId, CWnd* parent) : m_pParentWnd(parent), m_lpszTemplateName(MAKEINTRESOURCE(templateId))
{
}

CDialog::CDialog(LPCWSTR templateName, CWnd* parent) : m_pParentWnd(parent), m_lpszTemplateName(templateName) { }

BOOL CDialog::Create(UINT templateId, CWnd* parent)
{
    return Create(MAKEINTRESOURCE(templateId), parent);
}

BOOL CDialog::Create(LPCWSTR templateName, CWnd* parent)
{
    m_pParentWnd = parent;
    HWND owner = parent ? parent->m_hWnd : nullptr;
    return platform::ui::createForObject(this, [&] {
               return CreateDialogParamW(AfxGetResourceHandle(), templateName, owner, afxDialogProc, 0);
           }) != nullptr;
}

BOOL CDialog::CreateIndirect(LPCDLGTEMPLATE dialogTemplate, CWnd* parent)
{
    m_pParentWnd = parent;
    HWND owner = parent ? parent->m_hWnd : nullptr;
    return platform::ui::createForObject(this, [&] {
               return CreateDialogIndirectParamW(AfxGetInstanceHandle(), dialogTemplate, owner, afxDialogProc, 0);
           }) != nullptr;
}

void CDialog::InitModalIndirect(LPCDLGTEMPLATE dialogTemplate, CWnd* parent)
{
    // Only the pointer is kept, so the template must stay in memory until DoModal has created the
    // window.
    m_lpDialogTemplate = dialogTemplate;
    m_pParentWnd = parent;
}

HWND CDialog::ownerForModal() const
{
    HWND owner = m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr;
    if (!owner) {
        CWnd* main = AfxGetMainWnd();
        // A dialog that is itself the main window cannot be its own owner, so the active window is
        // used instead.
        owner = main && main != this ? main->m_hWnd : GetActiveWindow();
    }
    // Goes up to the top-level window, since disabling a child would leave the rest of its frame
    // usable.
    return owner && IsWindow(owner) ? GetAncestor(owner, GA_ROOT) : nullptr;
}

INT_PTR CDialog::DoModal()
{
    HWND owner = ownerForModal();
    // Remembered so that an owner not disabled by this call, such as one already disabled, is not
    // enabled at the end.
    const bool ownerDisabled = platform::ui::disableOwnerOfModal(owner);
    CWnd* const parentGiven = m_pParentWnd;  // kept: the dialog may run again
    CWnd* parent = CWnd::FromHandle(owner);
    m_nModalResult = -1;
    inModal_ = true;
    const BOOL made =
            m_lpDialogTemplate ? CreateIndirect(m_lpDialogTemplate, parent) : Create(m_lpszTemplateName, parent);
    m_pParentWnd = parentGiven;
    if (made) {
        continueModal_ = true;
        RunModalLoop();
        if (m_hWnd)
            SetWindowPos(nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // The owner is enabled before the dialog is destroyed; otherwise Windows could not activate it
    // and might bring another program forward.
    if (ownerDisabled)
        ::EnableWindow(owner, TRUE);
    if (owner && made)
        ::SetActiveWindow(owner);
    DestroyWindow();
    inModal_ = false;
    return m_nModalResult;
}

INT_PTR CDialog::RunModalLoop()
{
    // Shows a dialog whose template lacks WS_VISIBLE.
    if (continueModal_ && !IsWindowVisible())
        ShowWindow(SW_SHOWNORMAL);
    MSG msg {};
    while (continueModal_ && m_hWnd) {
        if (!GetMessageW(&msg, nullptr, 0, 0)) {
            // WM_QUIT ended GetMessageW, so it is posted again for the outer loop to see, with the
            // same exit code.
            PostQuitMessage(static_cast<int>(msg.wParam));
            m_nModalResult = -1;
            break;
        }
        CWinThread* thread = AfxGetThread();
        const BOOL taken = thread ? thread->PreTranslateMessage(&msg) : CWnd::WalkPreTranslateTree(nullptr, &msg);
        if (!taken) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    continueModal_ = false;
    return m_nModalResult;
}

void CDialog::EndModalLoop(int result)
{
    m_nModalResult = result;
    if (continueModal_) {
        continueModal_ = false;
        // GetMessageW may be waiting, and the loop tests the flag only after a message arrives.
        PostMessage(WM_NULL);  // wakes the loop
    }
}

void CDialog::EndDialog(int result)
{
    m_nModalResult = result;
    // While the object's own loop runs, ending means stopping that loop; DoModal then destroys the
    // window.
    if (continueModal_)
        EndModalLoop(result);
    else
        ::EndDialog(m_hWnd, result);
}

BOOL CDialog::PreTranslateMessage(MSG* message)
{
    if (message->message >= WM_KEYFIRST && message->message <= WM_KEYLAST)
        return ::IsDialogMessageW(m_hWnd, message);
    return FALSE;
}

LRESULT CDialog::HandleInitDialog(WPARAM, LPARAM)
{
    Default();
    // The result goes back to the dialog manager: TRUE lets it set the initial focus, FALSE keeps
    // a focus set by OnInitDialog.
    return OnInitDialog();
}

BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK()
{
    if (UpdateData(TRUE))
        EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

BOOL CDialog::UpdateData(BOOL saveAndValidate)
{
    CDataExchange dx(this, saveAndValidate);
    DoDataExchange(&dx);
    return !dx.failed;
}
