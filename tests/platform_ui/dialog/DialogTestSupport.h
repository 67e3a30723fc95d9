// Dialog templates built in tests, and a recorder that follows every window a test makes.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/ui/controls/ControlsApi.h"
#include "platform/ui/dialog/DialogApi.h"
#include "platform/ui/dialog/DialogTemplate.h"
#include "platform/ui/gdi/GdiApi.h"
#include "platform_ui/UiTestSupport.h"

namespace uitest {

// A window creation hook's step for tests of message boxes: a dialog, once made, starts a timer
// that calls `shown` after it has been shown and painted.
inline void callWhenShown(HWND window, TIMERPROC shown)
{
    WCHAR name[16] {};
    GetClassNameW(window, name, 16);
    if (std::u16string(name) == u"Dialog")
        SetTimer(window, 1, 0, shown);
}

inline platform::ui::DialogItemDescription control(WORD classOrdinal, DWORD style, int id, const char16_t* text,
                                                   short x, short y, short cx, short cy)
{
    platform::ui::DialogItemDescription item;
    item.style = WS_VISIBLE | style;
    item.id = static_cast<DWORD>(id);
    item.windowClass.ordinal = classOrdinal;
    item.title.name = text;
    item.x = x;
    item.y = y;
    item.cx = cx;
    item.cy = cy;
    return item;
}

// A dialog of 120 x 60 units: a text, OK (default) and Cancel.
inline platform::ui::DialogDescription okCancelDialog(const char16_t* title, DWORD extraStyle = 0)
{
    platform::ui::DialogDescription d;
    d.style = WS_POPUP | WS_CAPTION | DS_MODALFRAME | extraStyle;
    d.title = title;
    d.cx = 120;
    d.cy = 60;
    d.items.push_back(control(0x82, SS_LEFT, 100, u"Text", 4, 4, 100, 10));
    d.items.push_back(control(0x80, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, IDOK, u"OK", 10, 40, 40, 14));
    d.items.push_back(control(0x80, BS_PUSHBUTTON | WS_TABSTOP, IDCANCEL, u"Cancel", 60, 40, 40, 14));
    return d;
}

// Keeps the bytes of a template alive for the dialog functions.
class TemplateBytes {
public:
    explicit TemplateBytes(const platform::ui::DialogDescription& d) : bytes_(platform::ui::writeDialogTemplate(d)) { }
    LPCDLGTEMPLATE get() const { return reinterpret_cast<LPCDLGTEMPLATE>(bytes_.data()); }

private:
    std::vector<BYTE> bytes_;
};

// While it lives, every window the thread makes is subclassed so that the Recorder sees its
// messages; windows are named by `namer` (from their control id) when they are made.
class RecordEveryWindow {
public:
    using Namer = std::string (*)(HWND);
    explicit RecordEveryWindow(Namer namer)
    {
        namer_ = namer;
        previous_ = platform::ui::setWindowCreationHook(hook);
    }
    ~RecordEveryWindow() { platform::ui::setWindowCreationHook(previous_); }

private:
    static std::map<HWND, WNDPROC>& originals()
    {
        static std::map<HWND, WNDPROC> m;
        return m;
    }
    static std::mutex& mutex()
    {
        static std::mutex m;
        return m;
    }
    static void hook(HWND window)
    {
        Recorder::instance().name(window, namer_(window));
        const auto original = reinterpret_cast<WNDPROC>(
                SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(subclass)));
        std::lock_guard lock(mutex());
        originals()[window] = original;
    }
    static LRESULT subclass(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        Recorder::instance().record(window, message);
        WNDPROC original = nullptr;
        {
            std::lock_guard lock(mutex());
            original = originals()[window];
        }
        return CallWindowProcW(original, window, message, wParam, lParam);
    }
    static inline Namer namer_ = nullptr;
    platform::ui::WindowCreationHook previous_ = nullptr;
};

}  // namespace uitest
