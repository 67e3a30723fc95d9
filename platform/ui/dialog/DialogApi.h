// Dialogs: creation from templates, the default dialog procedure, modal loops, keyboard
// navigation between controls, dialog units and the system message box.
//
// A dialog's coordinates are dialog units: x * base-unit-x / 4 and y * base-unit-y / 8 pixels,
// with the base units of the screen type (GetDialogBaseUnits). A modal dialog disables its owner
// while it runs and enables it again when it ends; modal loops nest. Any thread may run a modal
// dialog: the dialog belongs to that thread and its loop serves that thread's queue.
#pragma once

#include "platform/ui/UiTypes.h"
#include "platform/ui/window/WindowMessages.h"

#pragma pack(push, 2)
struct DLGTEMPLATE {
    DWORD style;
    DWORD dwExtendedStyle;
    WORD cdit;
    short x;
    short y;
    short cx;
    short cy;
};
#pragma pack(pop)
using LPCDLGTEMPLATE = const DLGTEMPLATE*;

// The dialog's window is made hidden; WM_INITDIALOG (wParam: the first control that takes the
// focus, lParam: `param`) answering TRUE gives that control the focus; WS_VISIBLE in the
// template shows the dialog afterwards. Null on failure: ERROR_INVALID_DATA for a damaged
// template, or the error of a control that could not be made.
HWND CreateDialogIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATE dialogTemplate, HWND owner, DLGPROC procedure,
                                LPARAM param);
// Runs the dialog modally; answers what EndDialog gave, or -1 when the dialog could not be made.
// A WM_QUIT met in the loop ends it and is posted again for the outer loop.
INT_PTR DialogBoxIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATE dialogTemplate, HWND owner, DLGPROC procedure,
                                LPARAM param);
// The same with a template of a resource module (`instance`; null: the current resource module).
// Null or -1 with the resource error when the template is missing.
HWND CreateDialogParamW(HINSTANCE instance, LPCWSTR templateName, HWND owner, DLGPROC procedure, LPARAM param);
INT_PTR DialogBoxParamW(HINSTANCE instance, LPCWSTR templateName, HWND owner, DLGPROC procedure, LPARAM param);
// Ends a modal dialog's loop with `result` (the dialog is then hidden and destroyed by the loop);
// a modeless dialog is only hidden.
BOOL EndDialog(HWND dialog, INT_PTR result);

LRESULT DefDlgProcW(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Handles keyboard navigation for the dialog (Tab and Shift+Tab between WS_TABSTOP controls, the
// arrow keys inside a WS_GROUP group, Enter for the default button, Escape for IDCANCEL) and
// dispatches every other message of the dialog and its controls. FALSE for a message of another
// window.
BOOL IsDialogMessageW(HWND dialog, LPMSG message);
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous);

BOOL MapDialogRect(HWND dialog, LPRECT rect);
// LOWORD: the horizontal base unit, HIWORD: the vertical one, of the current screen type.
LONG GetDialogBaseUnits();

LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);
UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR buffer, int size);
BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text);
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned);
BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned);
BOOL CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);
BOOL CheckRadioButton(HWND dialog, int first, int last, int check);

// Message box types and flags.
constexpr UINT MB_OK = 0x00000000;
constexpr UINT MB_OKCANCEL = 0x00000001;
constexpr UINT MB_ABORTRETRYIGNORE = 0x00000002;
constexpr UINT MB_YESNOCANCEL = 0x00000003;
constexpr UINT MB_YESNO = 0x00000004;
constexpr UINT MB_RETRYCANCEL = 0x00000005;
constexpr UINT MB_TYPEMASK = 0x0000000F;
constexpr UINT MB_ICONHAND = 0x00000010;
constexpr UINT MB_ICONSTOP = MB_ICONHAND;
constexpr UINT MB_ICONERROR = MB_ICONHAND;
constexpr UINT MB_ICONQUESTION = 0x00000020;
constexpr UINT MB_ICONEXCLAMATION = 0x00000030;
constexpr UINT MB_ICONWARNING = MB_ICONEXCLAMATION;
constexpr UINT MB_ICONASTERISK = 0x00000040;
constexpr UINT MB_ICONINFORMATION = MB_ICONASTERISK;
constexpr UINT MB_ICONMASK = 0x000000F0;
constexpr UINT MB_DEFBUTTON1 = 0x00000000;
constexpr UINT MB_DEFBUTTON2 = 0x00000100;
constexpr UINT MB_DEFBUTTON3 = 0x00000200;
constexpr UINT MB_DEFBUTTON4 = 0x00000300;
constexpr UINT MB_DEFMASK = 0x00000F00;
constexpr UINT MB_APPLMODAL = 0x00000000;
constexpr UINT MB_SETFOREGROUND = 0x00010000;
constexpr UINT MB_TOPMOST = 0x00040000;

// The system message box: a modal box of the window layer owned by `owner`, with the buttons of
// the type. Without a display (the default, unless the live view or a test asks to see the boxes
// with platform::ui::setMessageBoxesShown) nothing is shown: the text is logged and the default
// button answers at once.
int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);

namespace platform::ui {

void setMessageBoxesShown(bool shown);
bool messageBoxesShown();

}  // namespace platform::ui
