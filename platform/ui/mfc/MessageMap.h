// Message maps: each class lists the messages, commands and notifications it handles, and the
// search goes from the object's class up through its bases. An entry holds a small function that
// unpacks the message and calls the class's handler.
//
//   class CMyDialog : public CDialog {
//       ...
//       DECLARE_MESSAGE_MAP()
//   };
//   BEGIN_MESSAGE_MAP(CMyDialog, CDialog)
//       ON_WM_PAINT()
//       ON_BN_CLICKED(IDC_GO, OnGo)
//       ON_MESSAGE(WM_APP + 1, OnProgress)
//   END_MESSAGE_MAP()
#pragma once

#include "platform/ui/UiTypes.h"
#include "platform/ui/window/WindowMessages.h"

// Builds one static table per class, in which each entry ties a message, a notification code and
// an id range to a small function. That function casts the target to the class that declared the
// map, unpacks wParam and lParam into the handler's arguments and reports whether the message was
// handled. A table reaches its base's table through a function pointer, which forms the chain a
// search follows. CWnd, CDC and CPoint are named only inside macros, so their headers are needed
// where a map is written, not here.
class CCmdTarget;

// Reflected messages reach the control that caused them under WM_REFLECT_BASE + the message.
constexpr UINT WM_REFLECT_BASE = 0xBC00;

// Answers whether it handled the message; `result` is the message's answer.
using AfxHandler = BOOL (*)(CCmdTarget* target, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

// An entry for this message number is asked about every message; its function decides.
constexpr UINT kAfxAnyMessage = 0xFFFFFFFFu;

// The field order is fixed by the braces in AFX_ENTRY and END_MESSAGE_MAP, which fill the fields
// by position.
struct AFX_MSGMAP_ENTRY {
    UINT nMessage;  // 0 ends the map
    UINT nCode;     // notification code of WM_COMMAND and WM_NOTIFY entries
    UINT nID;       // first control id
    // Equal to nID when the entry serves a single control.
    UINT nLastID;   // last control id
    AfxHandler pfn;
};

// One class's table and the way to the table of its base.
struct AFX_MSGMAP {
    // A function rather than a pointer to the map, because the base's map is a static inside that
    // function and is set up when first asked for. No order of initialization between source files
    // matters.
    const AFX_MSGMAP* (*pfnGetBaseMap)();
    const AFX_MSGMAP_ENTRY* lpEntries;
};

// The static function lets a derived class name this map as its base map; the virtual one gives
// the map of the object's actual class. The macro leaves the access at protected, so members
// declared after it need their own access specifier.
#define DECLARE_MESSAGE_MAP()                                                                                          \
protected:                                                                                                             \
    static const AFX_MSGMAP* GetThisMessageMap();                                                                      \
    const AFX_MSGMAP* GetMessageMap() const override;

// Opens the function body and the entry array and leaves both open, so only entries may stand
// between this and END_MESSAGE_MAP. If baseClass declares no map of its own, the name
// GetThisMessageMap finds the one it inherits.
#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                                                         \
    const AFX_MSGMAP* theClass::GetMessageMap() const                                                                  \
    {                                                                                                                  \
        return GetThisMessageMap();                                                                                    \
    }                                                                                                                  \
    const AFX_MSGMAP* theClass::GetThisMessageMap()                                                                    \
    {                                                                                                                  \
        using ThisClass = theClass;                                                                                    \
        using TheBaseClass = baseClass;                                                                                \
        static const AFX_MSGMAP_ENTRY entries[] = {
// Adds the entry with message 0 that ends the list, then closes the array and the function. The
// base's function is stored, not called, so its map is built only when something asks for it. Both
// tables are static, so the returned pointer stays valid after the call.
#define END_MESSAGE_MAP()                                                                                              \
    {                                                                                                                  \
        0, 0, 0, 0, nullptr                                                                                            \
    }                                                                                                                  \
    }                                                                                                                  \
    ;                                                                                                                  \
    static const AFX_MSGMAP map = {&TheBaseClass::GetThisMessageMap, entries};                                         \
    return &map;                                                                                                       \
    }

// The object as the class of the map being declared.
#define AFX_THIS static_cast<ThisClass*>(target)
// The plus sign turns the lambda into a plain function pointer, which works only because it
// captures nothing; all it needs comes in as parameters. The body is variadic so that commas
// inside it survive the preprocessor, and it has to return a value on every path. message_ has its
// underscore because the macro's own parameter is called message and would be substituted.
#define AFX_ENTRY(message, code, first, last, ...)                                                                     \
    {message, code, first, last,                                                                                       \
     +[](CCmdTarget* target, UINT message_, WPARAM wParam, LPARAM lParam, LRESULT* result) -> BOOL {                   \
         (void)message_;                                                                                               \
         (void)wParam;                                                                                                 \
         (void)lParam;                                                                                                 \
         (void)result;                                                                                                 \
         __VA_ARGS__;                                                                                                  \
     }},

// Commands and notifications.
#define ON_COMMAND(id, fn) AFX_ENTRY(WM_COMMAND, 0, id, id, AFX_THIS->fn(); return TRUE)
// The handler gets the id from the low word of wParam, since one function serves the whole range
// and could not otherwise tell the commands apart.
#define ON_COMMAND_RANGE(first, last, fn)                                                                              \
    AFX_ENTRY(WM_COMMAND, 0, first, last, AFX_THIS->fn(LOWORD(wParam)); return TRUE)
// The handler takes no arguments, so a function shared by several controls that must know which
// one called belongs in ON_CONTROL_RANGE.
#define ON_CONTROL(code, id, fn) AFX_ENTRY(WM_COMMAND, code, id, id, AFX_THIS->fn(); return TRUE)
#define ON_CONTROL_RANGE(code, first, last, fn)                                                                        \
    AFX_ENTRY(WM_COMMAND, code, first, last, AFX_THIS->fn(LOWORD(wParam)); return TRUE)
// The click notification has code 0, so this yields the same entry as ON_COMMAND with the same id
// and function.
#define ON_BN_CLICKED(id, fn) ON_CONTROL(0, id, fn)
// Common controls use negative codes; the cast brings them to the unsigned field, so -2 is stored
// as 0xFFFFFFFE. The handler writes its answer through result itself.
#define ON_NOTIFY(code, id, fn)                                                                                        \
    AFX_ENTRY(WM_NOTIFY, static_cast<UINT>(code), id, id, AFX_THIS->fn(reinterpret_cast<NMHDR*>(lParam), result);      \
              return TRUE)
// Notifications the control handles itself: the parent no longer sees them. The _EX forms call
// a handler answering BOOL: FALSE lets the parent handle the notification too.
#define ON_CONTROL_REFLECT(code, fn) AFX_ENTRY(WM_REFLECT_BASE + WM_COMMAND, code, 0, 0, AFX_THIS->fn(); return TRUE)
// Reflected entries leave the ids at 0, as the target is the very control the notification came
// from.
#define ON_CONTROL_REFLECT_EX(code, fn) AFX_ENTRY(WM_REFLECT_BASE + WM_COMMAND, code, 0, 0, return AFX_THIS->fn())
// WM_NOTIFY is 0x004E, so its reflected form is 0xBC4E and cannot be mistaken for a notification
// from a child of this control.
#define ON_NOTIFY_REFLECT(code, fn)                                                                                    \
    AFX_ENTRY(WM_REFLECT_BASE + WM_NOTIFY, static_cast<UINT>(code), 0, 0,                                              \
              AFX_THIS->fn(reinterpret_cast<NMHDR*>(lParam), result);                                                  \
              return TRUE)
#define ON_NOTIFY_REFLECT_EX(code, fn)                                                                                 \
    AFX_ENTRY(WM_REFLECT_BASE + WM_NOTIFY, static_cast<UINT>(code), 0, 0,                                              \
              return AFX_THIS->fn(reinterpret_cast<NMHDR*>(lParam), result))
// The method name is fixed: the class needs a DrawItem that takes the structure pointer. Storing
// TRUE tells the sender that the item was drawn.
#define ON_WM_DRAWITEM_REFLECT()                                                                                       \
    AFX_ENTRY(WM_REFLECT_BASE + WM_DRAWITEM, 0, 0, 0, AFX_THIS->DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));  \
              *result = TRUE; return TRUE)
// One entry covers the whole run of colour messages, so it is asked about every message and turns
// away those outside the run. The subtraction leaves the control type, 0 for a message box up to 6
// for a static. A null brush answers FALSE, which leaves the colours to the parent.
#define ON_WM_CTLCOLOR_REFLECT()                                                                                       \
    AFX_ENTRY(kAfxAnyMessage, 0, 0, 0,                                                                                 \
              if (message_ < WM_REFLECT_BASE + WM_CTLCOLORMSGBOX ||                                                    \
                  message_ > WM_REFLECT_BASE + WM_CTLCOLORSTATIC) return FALSE;                                        \
              *result = reinterpret_cast<LRESULT>(AFX_THIS->CtlColor(CDC::FromHandle(reinterpret_cast<HDC>(wParam)),   \
                                                                     message_ - WM_REFLECT_BASE - WM_CTLCOLORMSGBOX)); \
              return *result != 0)

// Any message.
#define ON_MESSAGE(message, fn) AFX_ENTRY(message, 0, 0, 0, *result = AFX_THIS->fn(wParam, lParam); return TRUE)
// A registered number is known only at run time, so the entry compares against the variable at
// each message. The variable may therefore be set after the table was built.
#define ON_REGISTERED_MESSAGE(variable, fn)                                                                            \
    AFX_ENTRY(kAfxAnyMessage, 0, 0, 0, if (message_ != (variable)) return FALSE;                                       \
              *result = AFX_THIS->fn(wParam, lParam); return TRUE)

// Window messages, with the handlers' usual names and arguments.
#define ON_WM_CREATE()                                                                                                 \
    AFX_ENTRY(WM_CREATE, 0, 0, 0, *result = AFX_THIS->OnCreate(reinterpret_cast<LPCREATESTRUCTW>(lParam)); return TRUE)
// TRUE marks the message as handled although OnDestroy returns nothing, and result is left
// untouched. A handler that also wants the default processing has to call Default() itself; the
// same holds for the other void handlers below.
#define ON_WM_DESTROY() AFX_ENTRY(WM_DESTROY, 0, 0, 0, AFX_THIS->OnDestroy(); return TRUE)
// Default processing of WM_CLOSE destroys the window, so an OnClose that neither does that nor
// calls Default() keeps the window open.
#define ON_WM_CLOSE() AFX_ENTRY(WM_CLOSE, 0, 0, 0, AFX_THIS->OnClose(); return TRUE)
// The handler must validate the update region, by BeginPaint or Default(), or the system goes on
// sending WM_PAINT.
#define ON_WM_PAINT() AFX_ENTRY(WM_PAINT, 0, 0, 0, AFX_THIS->OnPaint(); return TRUE)
// A nonzero answer says the background is done; zero leaves it marked for erasing at the next
// paint.
#define ON_WM_ERASEBKGND()                                                                                             \
    AFX_ENTRY(WM_ERASEBKGND, 0, 0, 0,                                                                                  \
              *result = AFX_THIS->OnEraseBkgnd(CDC::FromHandle(reinterpret_cast<HDC>(wParam)));                        \
              return TRUE)
#define ON_WM_TIMER() AFX_ENTRY(WM_TIMER, 0, 0, 0, AFX_THIS->OnTimer(static_cast<UINT_PTR>(wParam)); return TRUE)
// Width and height of the client area are never negative, so the plain words are enough here.
#define ON_WM_SIZE()                                                                                                   \
    AFX_ENTRY(WM_SIZE, 0, 0, 0, AFX_THIS->OnSize(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam));           \
              return TRUE)
// Positions are read as signed, because a window can lie left of or above the origin: a low word
// of 0xFFF6 is -10, not 65526.
#define ON_WM_MOVE()                                                                                                   \
    AFX_ENTRY(WM_MOVE, 0, 0, 0, AFX_THIS->OnMove(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)); return TRUE)
#define ON_WM_SHOWWINDOW()                                                                                             \
    AFX_ENTRY(WM_SHOWWINDOW, 0, 0, 0, AFX_THIS->OnShowWindow(static_cast<BOOL>(wParam), static_cast<UINT>(lParam));    \
              return TRUE)
#define ON_WM_ENABLE() AFX_ENTRY(WM_ENABLE, 0, 0, 0, AFX_THIS->OnEnable(static_cast<BOOL>(wParam)); return TRUE)
// The low word tells how the window was activated or deactivated, and the high word is nonzero
// while it is minimized.
#define ON_WM_ACTIVATE()                                                                                               \
    AFX_ENTRY(WM_ACTIVATE, 0, 0, 0,                                                                                    \
              AFX_THIS->OnActivate(LOWORD(wParam), CWnd::FromHandle(reinterpret_cast<HWND>(lParam)),                   \
                                   HIWORD(wParam) != 0);                                                               \
              return TRUE)
// wParam is the window that loses the focus, and it can be null.
#define ON_WM_SETFOCUS()                                                                                               \
    AFX_ENTRY(WM_SETFOCUS, 0, 0, 0, AFX_THIS->OnSetFocus(CWnd::FromHandle(reinterpret_cast<HWND>(wParam))); return TRUE)
// Here wParam is the window that receives the focus, again possibly null.
#define ON_WM_KILLFOCUS()                                                                                              \
    AFX_ENTRY(WM_KILLFOCUS, 0, 0, 0, AFX_THIS->OnKillFocus(CWnd::FromHandle(reinterpret_cast<HWND>(wParam)));          \
              return TRUE)
// wParam holds the button and modifier key flags. CPoint reads the client coordinates as signed,
// which matters during capture, when the mouse can be left of or above the window.
#define AFX_MOUSE_ENTRY(message, fn)                                                                                   \
    AFX_ENTRY(message, 0, 0, 0, AFX_THIS->fn(static_cast<UINT>(wParam), CPoint(lParam)); return TRUE)
#define ON_WM_LBUTTONDOWN() AFX_MOUSE_ENTRY(WM_LBUTTONDOWN, OnLButtonDown)
#define ON_WM_LBUTTONUP() AFX_MOUSE_ENTRY(WM_LBUTTONUP, OnLButtonUp)
// Arrives only if the window class has CS_DBLCLKS, and then replaces the second WM_LBUTTONDOWN of
// the pair.
#define ON_WM_LBUTTONDBLCLK() AFX_MOUSE_ENTRY(WM_LBUTTONDBLCLK, OnLButtonDblClk)
#define ON_WM_MOUSEMOVE() AFX_MOUSE_ENTRY(WM_MOUSEMOVE, OnMouseMove)
// The low word of lParam is the repeat count; the high word holds the scan code and the key state
// flags.
#define AFX_KEY_ENTRY(message, fn)                                                                                     \
    AFX_ENTRY(message, 0, 0, 0, AFX_THIS->fn(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam)); return TRUE)
#define ON_WM_KEYDOWN() AFX_KEY_ENTRY(WM_KEYDOWN, OnKeyDown)
#define ON_WM_KEYUP() AFX_KEY_ENTRY(WM_KEYUP, OnKeyUp)
// wParam is a character code here, while the two key entries above pass a virtual key code.
#define ON_WM_CHAR() AFX_KEY_ENTRY(WM_CHAR, OnChar)
// The system uses the low four bits of wParam itself, so a handler masks with 0xFFF0 before
// comparing it with an SC_ value. Commands it does not treat should go to Default(), or moving,
// sizing and closing stop working.
#define ON_WM_SYSCOMMAND()                                                                                             \
    AFX_ENTRY(WM_SYSCOMMAND, 0, 0, 0, AFX_THIS->OnSysCommand(static_cast<UINT>(wParam), lParam); return TRUE)
// Unlike the reflected form, this answers TRUE even for a null brush, so the handler must return
// Default()'s brush when it has none of its own.
#define ON_WM_CTLCOLOR()                                                                                               \
    AFX_ENTRY(kAfxAnyMessage, 0, 0, 0, if (message_ < WM_CTLCOLORMSGBOX || message_ > WM_CTLCOLORSTATIC) return FALSE; \
              *result = reinterpret_cast<LRESULT>(AFX_THIS->OnCtlColor(                                                \
                      CDC::FromHandle(reinterpret_cast<HDC>(wParam)),                                                  \
                      CWnd::FromHandle(reinterpret_cast<HWND>(lParam)), message_ - WM_CTLCOLORMSGBOX));                \
              return TRUE)
// wParam is the id of the control, or 0 when a menu item is to be drawn.
#define ON_WM_DRAWITEM()                                                                                               \
    AFX_ENTRY(WM_DRAWITEM, 0, 0, 0,                                                                                    \
              AFX_THIS->OnDrawItem(static_cast<int>(wParam), reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));              \
              *result = TRUE; return TRUE)
// Controls with a fixed item height send this while they are being created, in a dialog before
// WM_INITDIALOG, so OnMeasureItem cannot count on anything set up there.
#define ON_WM_MEASUREITEM()                                                                                            \
    AFX_ENTRY(WM_MEASUREITEM, 0, 0, 0,                                                                                 \
              AFX_THIS->OnMeasureItem(static_cast<int>(wParam), reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam));        \
              *result = TRUE; return TRUE)
// The string names the area that changed and can be null, so the handler has to check it before
// reading.
#define ON_WM_SETTINGCHANGE()                                                                                          \
    AFX_ENTRY(WM_SETTINGCHANGE, 0, 0, 0,                                                                               \
              AFX_THIS->OnSettingChange(static_cast<UINT>(wParam), reinterpret_cast<LPCWSTR>(lParam));                 \
              return TRUE)
#define ON_WM_GETDLGCODE() AFX_ENTRY(WM_GETDLGCODE, 0, 0, 0, *result = AFX_THIS->OnGetDlgCode(); return TRUE)
// lParam is the window that gains the capture, null when it was merely released.
#define ON_WM_CAPTURECHANGED()                                                                                         \
    AFX_ENTRY(WM_CAPTURECHANGED, 0, 0, 0,                                                                              \
              AFX_THIS->OnCaptureChanged(CWnd::FromHandle(reinterpret_cast<HWND>(lParam)));                            \
              return TRUE)
// WM_SIZE and WM_MOVE are sent by the default processing of this message, so OnSize and OnMove go
// quiet unless OnWindowPosChanged calls Default().
#define ON_WM_WINDOWPOSCHANGED()                                                                                       \
    AFX_ENTRY(WM_WINDOWPOSCHANGED, 0, 0, 0, AFX_THIS->OnWindowPosChanged(reinterpret_cast<WINDOWPOS*>(lParam));        \
              return TRUE)
