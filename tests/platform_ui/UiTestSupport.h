// Helpers of the window layer's tests: a device root with a chosen screen, a window class that
// records the messages its windows receive, message pumping and plain bitmaps.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "common/TempDeviceRoot.h"
#include "platform/ui/gdi/GdiApi.h"
#include "platform/ui/window/MessageApi.h"
#include "platform/ui/window/WindowApi.h"
#include "platform/ui/window/WindowStyles.h"

namespace uitest {

// A fresh device whose profile gives the screen size.
class UiDevice : public TempDeviceRoot {
public:
    explicit UiDevice(int width = 480, int height = 640) : TempDeviceRoot("kxui")
    {
        profile("[Screen]\nWidth=" + std::to_string(width) + "\nHeight=" + std::to_string(height) + "\n");
    }
};

// Records "name:MESSAGE" for the messages that matter to ordering tests.
class Recorder {
public:
    static Recorder& instance()
    {
        static Recorder r;
        return r;
    }
    void name(HWND window, const std::string& label)
    {
        std::lock_guard lock(mutex_);
        names_[window] = label;
    }
    void record(HWND window, UINT message)
    {
        const char* text = messageName(message);
        if (!text)
            return;
        std::lock_guard lock(mutex_);
        auto it = names_.find(window);
        log_.push_back((it == names_.end() ? std::string("?") : it->second) + ":" + text);
    }
    std::vector<std::string> take()
    {
        std::lock_guard lock(mutex_);
        return std::exchange(log_, {});
    }
    void clear() { take(); }

    static const char* messageName(UINT message)
    {
        switch (message) {
        case WM_NCCREATE:
            return "NCCREATE";
        case WM_CREATE:
            return "CREATE";
        case WM_SIZE:
            return "SIZE";
        case WM_MOVE:
            return "MOVE";
        case WM_SHOWWINDOW:
            return "SHOWWINDOW";
        case WM_ACTIVATE:
            return "ACTIVATE";
        case WM_NCACTIVATE:
            return "NCACTIVATE";
        case WM_SETFOCUS:
            return "SETFOCUS";
        case WM_KILLFOCUS:
            return "KILLFOCUS";
        case WM_PAINT:
            return "PAINT";
        case WM_ERASEBKGND:
            return "ERASEBKGND";
        case WM_DESTROY:
            return "DESTROY";
        case WM_NCDESTROY:
            return "NCDESTROY";
        case WM_PARENTNOTIFY:
            return "PARENTNOTIFY";
        case WM_INITDIALOG:
            return "INITDIALOG";
        case WM_SETFONT:
            return "SETFONT";
        case WM_TIMER:
            return "TIMER";
        case WM_COMMAND:
            return "COMMAND";
        default:
            return nullptr;
        }
    }

private:
    std::mutex mutex_;
    std::map<HWND, std::string> names_;
    std::vector<std::string> log_;
};

inline LRESULT recordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    Recorder::instance().record(window, message);
    return DefWindowProcW(window, message, wParam, lParam);
}

// Registers the recording class once per process.
inline const WCHAR* recordingClass()
{
    static const bool registered = [] {
        WNDCLASSW wc {};
        wc.lpfnWndProc = recordingProc;
        wc.lpszClassName = u"KxRecorder";
        wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<UINT_PTR>(5 + 1));
        return RegisterClassW(&wc) != 0;
    }();
    return registered ? u"KxRecorder" : nullptr;
}

// Delivers every message that is ready now (paint included); returns how many.
inline int pump()
{
    int count = 0;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
        ++count;
    }
    return count;
}

// A new bitmap of the size in one colour, compatible with the screen; the caller owns it.
inline HBITMAP solidBitmap(int width, int height, COLORREF color)
{
    HDC screen = GetDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    HDC memory = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(memory, bitmap);
    HBRUSH brush = CreateSolidBrush(color);
    RECT r {0, 0, width, height};
    FillRect(memory, &r, brush);
    DeleteObject(brush);
    SelectObject(memory, old);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return bitmap;
}

// A dialog of its own (class "Dialog", not a child): a box or dialog as it comes up.
inline bool isTopLevelDialog(HWND window)
{
    WCHAR name[16] {};
    GetClassNameW(window, name, 16);
    return std::u16string(name) == u"Dialog" && !(GetWindowLongW(window, GWL_STYLE) & WS_CHILD);
}

}  // namespace uitest
