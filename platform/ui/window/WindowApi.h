// Windows of the device: classes, creation and destruction, placement, text, the parent, owner
// and sibling walks, and the window procedure. Any thread may call any of these functions; a
// change that sends messages to a window of another thread is carried out on that window's own
// thread while the caller waits (and still serves messages sent to it).
//
// Errors: a handle that names no window fails with ERROR_INVALID_WINDOW_HANDLE; an unknown class
// with ERROR_CANNOT_FIND_WND_CLASS; a class registered twice with ERROR_CLASS_ALREADY_EXISTS.
#pragma once

#include "platform/base/WinError.h"
#include "platform/ui/UiTypes.h"
#include "platform/ui/window/WindowMessages.h"
#include "platform/ui/window/WindowStyles.h"

constexpr DWORD ERROR_INVALID_WINDOW_HANDLE = 1400;
constexpr DWORD ERROR_TLW_WITH_WSCHILD = 1406;
constexpr DWORD ERROR_CANNOT_FIND_WND_CLASS = 1407;
constexpr DWORD ERROR_CLASS_ALREADY_EXISTS = 1410;
constexpr DWORD ERROR_CLASS_DOES_NOT_EXIST = 1411;
constexpr DWORD ERROR_CLASS_HAS_WINDOWS = 1412;
constexpr DWORD ERROR_INVALID_INDEX = 1413;
constexpr DWORD ERROR_INVALID_THREAD_ID = 1444;
constexpr DWORD ERROR_NON_MDICHILD_WINDOW = 1445;
constexpr DWORD ERROR_CONTROL_ID_NOT_FOUND = 1421;

struct WNDCLASSW {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;  // a brush, or a system colour index + 1
    LPCWSTR lpszMenuName;
    LPCWSTR lpszClassName;
};

struct CREATESTRUCTW {
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    LPCWSTR lpszName;
    LPCWSTR lpszClass;
    DWORD dwExStyle;
};
using LPCREATESTRUCTW = CREATESTRUCTW*;

struct STYLESTRUCT {
    DWORD styleOld;
    DWORD styleNew;
};

struct WINDOWPOS {
    HWND hwnd;
    HWND hwndInsertAfter;
    int x;
    int y;
    int cx;
    int cy;
    UINT flags;
};

// Class names are compared without regard to case. The device's built-in classes ("Button",
// "Edit", "Static", "ComboBox", "ListBox", "SysListView32", "SysHeader32", "SysTreeView32",
// "msctls_progress32", and "Dialog" for dialogs) are always registered.
ATOM RegisterClassW(const WNDCLASSW* windowClass);
BOOL UnregisterClassW(LPCWSTR className, HINSTANCE instance);
BOOL GetClassInfoW(HINSTANCE instance, LPCWSTR className, WNDCLASSW* windowClass);
int GetClassNameW(HWND window, LPWSTR buffer, int size);

// A child (WS_CHILD) needs a parent (else ERROR_TLW_WITH_WSCHILD); for any other window `parent`
// names its owner. The window receives WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE and WM_MOVE;
// a child's parent WM_PARENTNOTIFY unless WS_EX_NOPARENTNOTIFY; with WS_VISIBLE it is shown.
// A window procedure answering -1 to WM_CREATE or 0 to WM_NCCREATE makes the creation fail.
HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menuOrId, HINSTANCE instance, LPVOID param);
inline HWND CreateWindowW(LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width, int height,
                          HWND parent, HMENU menuOrId, HINSTANCE instance, LPVOID param)
{
    return CreateWindowExW(0, className, windowName, style, x, y, width, height, parent, menuOrId, instance, param);
}
// Destroys the window's owned windows, hides it, sends WM_DESTROY to it and then to its children,
// and WM_NCDESTROY to the children and then to it.
BOOL DestroyWindow(HWND window);

BOOL IsWindow(HWND window);
BOOL IsWindowVisible(HWND window);  // the window and all its ancestors have WS_VISIBLE
BOOL IsWindowEnabled(HWND window);
BOOL IsChild(HWND parent, HWND window);
// Returns whether the window was disabled before.
BOOL EnableWindow(HWND window, BOOL enable);
// Returns whether the window was visible before.
BOOL ShowWindow(HWND window, int command);
BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags);
BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
BOOL BringWindowToTop(HWND window);

BOOL GetWindowRect(HWND window, LPRECT rect);  // screen coordinates
BOOL GetClientRect(HWND window, LPRECT rect);  // (0, 0, width, height) of the client area
BOOL ClientToScreen(HWND window, LPPOINT point);
BOOL ScreenToClient(HWND window, LPPOINT point);
// Maps points between the client areas of two windows (null: the screen); returns the offset.
int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count);
HWND WindowFromPoint(POINT screenPoint);
HWND ChildWindowFromPoint(HWND parent, POINT clientPoint);

// The desktop window covers the whole screen and follows its size (setScreenSize, or a device
// profile read anew).
HWND GetDesktopWindow();
HWND GetParent(HWND window);  // the parent of a child, the owner of any other window
HWND SetParent(HWND window, HWND newParent);
HWND GetWindow(HWND window, UINT relation);
HWND GetAncestor(HWND window, UINT kind);
HWND GetTopWindow(HWND parent);
HWND GetNextWindow(HWND window, UINT relation);
int GetDlgCtrlID(HWND window);
HWND GetDlgItem(HWND dialog, int id);

LONG GetWindowLongW(HWND window, int index);
LONG SetWindowLongW(HWND window, int index, LONG value);
LONG_PTR GetWindowLongPtrW(HWND window, int index);
// Changing GWL_STYLE or GWL_EXSTYLE recomputes the non-client area at once; a style that changed
// is then sent to the window as WM_STYLECHANGED (wParam the index, lParam a STYLESTRUCT).
LONG_PTR SetWindowLongPtrW(HWND window, int index, LONG_PTR value);

int GetWindowTextW(HWND window, LPWSTR buffer, int size);
int GetWindowTextLengthW(HWND window);
BOOL SetWindowTextW(HWND window, LPCWSTR text);

// Top-level windows of this process by class and/or title (null matches any); windows of other
// programs of the device are never found.
HWND FindWindowW(LPCWSTR className, LPCWSTR windowName);
using WNDENUMPROC = BOOL (*)(HWND, LPARAM);
BOOL EnumWindows(WNDENUMPROC callback, LPARAM param);
BOOL EnumChildWindows(HWND parent, WNDENUMPROC callback, LPARAM param);
// The thread that made the window; the process id goes to `processId` when given.
DWORD GetWindowThreadProcessId(HWND window, LPDWORD processId);

// The size of a window whose client area is `rect`, for the styles given.
BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle);

LRESULT CallWindowProcW(WNDPROC procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

namespace platform::ui {

// Called on the creating thread for each window it makes, after the window exists and before it
// receives WM_NCCREATE: the MFC-style classes attach their objects there. One hook per thread;
// null removes it. Answers the hook that was set before.
using WindowCreationHook = void (*)(HWND window);
WindowCreationHook setWindowCreationHook(WindowCreationHook hook);

}  // namespace platform::ui
