// Helpers of the controls' tests: a host window that records what its controls tell it
// (WM_COMMAND, WM_NOTIFY, the colour questions, owner drawing), and injected input by control.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/controls/ControlsApi.h"
#include "platform/ui/gdi/GdiApi.h"
#include "platform/ui/screen/ScreenCapture.h"
#include "platform/ui/window/InputApi.h"
#include "platform_ui/UiTestSupport.h"

namespace uitest {

// What the host heard, in order: "command ID CODE", "color MESSAGE ID", "draw ID STATE".
struct HostLog {
    std::vector<std::string> events;
    bool recordColors = false;
    bool recordDraws = false;
    HBRUSH staticBrush = nullptr;  // answered to WM_CTLCOLORSTATIC when set
    HBRUSH editBrush = nullptr;    // answered to WM_CTLCOLOREDIT when set
    HBRUSH buttonBrush = nullptr;  // answered to WM_CTLCOLORBTN when set
    std::vector<UINT> drawStates;
    std::vector<COLORREF> drawTextColors;  // the text colour of each WM_DRAWITEM's device context
    UINT itemHeight = 0;  // answered to WM_MEASUREITEM when set

    static HostLog& instance()
    {
        static HostLog log;
        return log;
    }
    std::vector<std::string> take() { return std::exchange(events, {}); }
};

inline const char* colorName(UINT message)
{
    switch (message) {
    case WM_CTLCOLORBTN:
        return "btn";
    case WM_CTLCOLORSTATIC:
        return "static";
    case WM_CTLCOLOREDIT:
        return "edit";
    case WM_CTLCOLORLISTBOX:
        return "listbox";
    default:
        return "other";
    }
}

inline LRESULT hostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    HostLog& log = HostLog::instance();
    switch (message) {
    case WM_COMMAND:
        log.events.push_back("command " + std::to_string(LOWORD(wParam)) + " " + std::to_string(HIWORD(wParam)));
        return 0;
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        log.events.push_back("notify " + std::to_string(header->idFrom) + " " +
                             std::to_string(static_cast<int>(header->code)));
        return 0;
    }
    case WM_DRAWITEM: {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        log.drawStates.push_back(item->itemState);
        log.drawTextColors.push_back(GetTextColor(item->hDC));
        if (log.recordDraws)
            log.events.push_back("draw " + std::to_string(item->CtlID) + " " + std::to_string(item->itemID));
        return TRUE;
    }
    case WM_MEASUREITEM:
        if (log.itemHeight)
            reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight = log.itemHeight;
        return TRUE;
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX: {
        if (log.recordColors)
            log.events.push_back(std::string("color ") + colorName(message) + " " +
                                 std::to_string(GetDlgCtrlID(reinterpret_cast<HWND>(lParam))));
        HBRUSH answer = message == WM_CTLCOLORSTATIC ? log.staticBrush
                        : message == WM_CTLCOLOREDIT ? log.editBrush
                        : message == WM_CTLCOLORBTN  ? log.buttonBrush
                                                     : nullptr;
        if (answer) {
            HDC dc = reinterpret_cast<HDC>(wParam);
            SetTextColor(dc, RGB(255, 255, 0));
            SetBkMode(dc, TRANSPARENT);
            return reinterpret_cast<LRESULT>(answer);
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

// A shown, foreground top-level window for controls; its log starts empty.
inline HWND makeHost()
{
    static const bool registered = [] {
        WNDCLASSW wc {};
        wc.lpfnWndProc = hostProc;
        wc.lpszClassName = u"KxControlHost";
        wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<UINT_PTR>(15 + 1));
        return RegisterClassW(&wc) != 0;
    }();
    if (!registered)
        return nullptr;
    HostLog::instance() = HostLog {};
    HWND host = CreateWindowExW(0, u"KxControlHost", u"Host", WS_POPUP | WS_VISIBLE, 0, 0, 480, 640, nullptr, nullptr,
                                nullptr, nullptr);
    SetForegroundWindow(host);
    pump();
    return host;
}

inline HWND makeControl(HWND host, const char16_t* cls, DWORD style, int id, const char16_t* text, RECT r)
{
    return CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.right - r.left,
                           r.bottom - r.top, host, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr,
                           nullptr);
}

inline std::u16string windowText(HWND window)
{
    WCHAR buffer[256] {};
    GetWindowTextW(window, buffer, 256);
    return buffer;
}

// A point of the control, in screen coordinates, from its client coordinates.
inline POINT at(HWND control, int x, int y)
{
    POINT p {x, y};
    ClientToScreen(control, &p);
    return p;
}

inline POINT centreOf(HWND control)
{
    RECT r {};
    GetClientRect(control, &r);
    return at(control, r.right / 2, r.bottom / 2);
}

inline void tapAt(POINT p)
{
    platform::ui::tap(p);
    pump();
}

// Down, a move half-way, and up, each delivered before the next (so that the capture the
// press takes decides where the rest goes).
inline void dragTo(POINT from, POINT to)
{
    platform::ui::pointerDown(from);
    pump();
    platform::ui::pointerMove(POINT {(from.x + to.x) / 2, (from.y + to.y) / 2});
    pump();
    platform::ui::pointerMove(to);
    pump();
    platform::ui::pointerUp(to);
    pump();
}

inline void press(int key)
{
    platform::ui::pressKey(key);
    pump();
}

// A key pressed while another is held (Shift, Control).
inline void chord(int held, int key)
{
    platform::ui::keyDown(held);
    platform::ui::pressKey(key);
    platform::ui::keyUp(held);
    pump();
}

inline void type(std::u16string_view text)
{
    platform::ui::typeText(text);
    pump();
}

// The QVGA and VGA screens, with the side of a check box drawn on each.
struct CheckBoxScreen {
    int width;
    int height;
    int side;
};
constexpr CheckBoxScreen kCheckBoxScreens[] = {{240, 320, 13}, {480, 640, 26}};

// The width of the drawn check box that ends left of a screen point on the same row: from its
// right frame to its left frame, both in the 3D shadow colour; 0 when none is found.
inline int checkBoxWidthLeftOf(POINT p)
{
    const COLORREF frame = GetSysColor(COLOR_3DSHADOW);
    int x = p.x;
    while (x > p.x - 80 && platform::ui::screenPixel(x, p.y) != frame)
        --x;
    const int right = x;
    for (--x; x > right - 80; --x) {
        if (platform::ui::screenPixel(x, p.y) == frame)
            return right - x + 1;
    }
    return 0;
}

}  // namespace uitest
