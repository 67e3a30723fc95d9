// Dialog data exchange: DoDataExchange moves values between the dialog object's members and its
// controls, into the controls (UpdateData(FALSE)) or back (UpdateData(TRUE)). A value that does
// not convert marks the exchange failed; the exchange then stops taking values.
#pragma once

#include "platform/base/CString.h"
#include "platform/ui/UiTypes.h"

class CWnd;

class CDataExchange {
public:
    CDataExchange(CWnd* dialog, BOOL saveAndValidate) : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog) { }
    BOOL m_bSaveAndValidate;
    CWnd* m_pDlgWnd;
    bool failed = false;
    // The control's window; a missing control fails the exchange.
    HWND PrepareCtrl(int id);
    void Fail() { failed = true; }
};

// Subclasses the control with the object on the first exchange.
void DDX_Control(CDataExchange* dx, int id, CWnd& control);
void DDX_Text(CDataExchange* dx, int id, CString& value);
void DDX_Text(CDataExchange* dx, int id, int& value);
void DDX_Check(CDataExchange* dx, int id, int& value);
// The index of the checked radio button in the group that starts at `id` (-1: none).
void DDX_Radio(CDataExchange* dx, int id, int& value);
