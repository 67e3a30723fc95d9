/*
 * Moves values between a dialog's controls and variables, in the direction m_bSaveAndValidate
 * gives. The exchange functions look their control up through PrepareCtrl, which answers null once
 * the exchange has failed, so a failure makes later lookups come back empty and leaves their
 * variables as they were.
 */
#include "platform/ui/mfc/DataExchange.h"

#include "platform/ui/controls/ControlsApi.h"
#include "platform/ui/mfc/CWnd.h"

HWND CDataExchange::PrepareCtrl(int id)
{
    HWND control = failed ? nullptr : ::GetDlgItem(m_pDlgWnd->m_hWnd, id);
    if (!control)
        Fail();
    return control;
}

void DDX_Control(CDataExchange* dx, int id, CWnd& control)
{
    // An object that already has a window was attached earlier, so repeated exchanges do not
    // subclass the control again.
    if (control.m_hWnd)
        return;
    HWND window = dx->PrepareCtrl(id);
    if (window && !control.SubclassWindow(window))
        dx->Fail();
}

void DDX_Text(CDataExchange* dx, int id, CString& value)
{
    HWND control = dx->PrepareCtrl(id);
    if (!control)
        return;
    if (dx->m_bSaveAndValidate)
        CWnd::FromHandle(control)->GetWindowText(value);
    else
        ::SetWindowTextW(control, value);
}

void DDX_Text(CDataExchange* dx, int id, int& value)
{
    HWND control = dx->PrepareCtrl(id);
    if (!control)
        return;
    if (!dx->m_bSaveAndValidate) {
        ::SetDlgItemInt(dx->m_pDlgWnd->m_hWnd, id, static_cast<UINT>(value), TRUE);
        return;
    }
    BOOL translated = FALSE;
    // The last argument reads the text as signed, so "-5" gives -5. For text that is not a number
    // translated stays FALSE, and value keeps what it had.
    const auto number = static_cast<int>(::GetDlgItemInt(dx->m_pDlgWnd->m_hWnd, id, &translated, TRUE));
    if (translated)
        value = number;
    else
        dx->Fail();
}

void DDX_Check(CDataExchange* dx, int id, int& value)
{
    HWND control = dx->PrepareCtrl(id);
    if (!control)
        return;
    if (dx->m_bSaveAndValidate)
        value = static_cast<int>(::SendMessageW(control, BM_GETCHECK, 0, 0));
    else
        ::SendMessageW(control, BM_SETCHECK, static_cast<WPARAM>(value), 0);
}

void DDX_Radio(CDataExchange* dx, int id, int& value)
{
    HWND first = dx->PrepareCtrl(id);
    if (!first)
        return;
    // The result stays -1 if no button turns out to be checked. In the other direction -1 equals
    // no index, so it clears the whole group.
    if (dx->m_bSaveAndValidate)
        value = -1;
    int index = 0;
    for (HWND w = first; w; w = ::GetWindow(w, GW_HWNDNEXT), ++index) {
        // The next window with WS_GROUP begins another group. The first one is exempt because it
        // normally carries that style itself.
        if (w != first && (::GetWindowLongW(w, GWL_STYLE) & WS_GROUP))
            break;
        if (::SendMessageW(w, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) {
            if (dx->m_bSaveAndValidate) {
                if (::SendMessageW(w, BM_GETCHECK, 0, 0) == BST_CHECKED)
                    value = index;
            } else {
                ::SendMessageW(w, BM_SETCHECK, index == value ? BST_CHECKED : BST_UNCHECKED, 0);
            }
        }
    }
}
