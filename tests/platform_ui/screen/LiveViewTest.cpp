// The live view under a virtual X server: a click that xdotool sends to the view's X11 window
// reaches the dialog's button as a command, its keys arrive as the device's keys, and the window
// shows each change of the screen within a frame while a screen that stands still costs nothing.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/VirtualDisplay.h"
#include "platform/os/system/SystemApi.h"
#include "platform/ui/screen/LiveView.h"
#include "platform/ui/screen/VirtualScreen.h"
#include "platform/ui/window/InputApi.h"
#include "platform/ui/window/PaintApi.h"
#include "platform_ui/dialog/DialogTestSupport.h"
#include "platform_ui/screen/XWindowProbe.h"

using namespace uitest;

namespace {

std::atomic<int> command {0};

INT_PTR viewDialogProc(HWND, UINT message, WPARAM wParam, LPARAM)
{
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED)
        command = LOWORD(wParam);
    return message == WM_INITDIALOG;
}

}  // namespace

TEST(LiveView, AClickOnTheX11WindowReachesTheDialogsButton)
{
    UiDevice device(320, 240);
    VirtualDisplay display(device.root());
    ASSERT_FALSE(display.name().empty()) << "Xvfb did not answer: " << display.messages();
    ASSERT_TRUE(platform::ui::startLiveView(display.name()));
    EXPECT_TRUE(platform::ui::liveViewRunning());
    EXPECT_FALSE(platform::ui::startLiveView(display.name()));

    platform::ui::DialogDescription d = okCancelDialog(u"View", WS_VISIBLE);
    d.x = 0;
    d.y = 0;
    const TemplateBytes bytes(d);
    HWND dialog = CreateDialogIndirectParamW(nullptr, bytes.get(), nullptr, viewDialogProc, 0);
    ASSERT_NE(dialog, nullptr);
    RECT cancel {};
    GetWindowRect(GetDlgItem(dialog, IDCANCEL), &cancel);
    const int x = (cancel.left + cancel.right) / 2;
    const int y = (cancel.top + cancel.bottom) / 2;
    command = 0;
    std::atomic<int> clicked {-1};
    std::thread click([&] {
        const std::string line = "DISPLAY=" + display.name() + " xdotool search --sync --name '" +
                                 platform::ui::kLiveViewTitle + "' mousemove --window %1 " + std::to_string(x) + " " +
                                 std::to_string(y) + " click 1 >/dev/null 2>&1";
        clicked = std::system(line.c_str());
    });
    // The dialog's thread serves its queue meanwhile, for at most ten seconds.
    const ULONGLONG deadline = GetTickCount64() + 10000;
    while (command == 0 && GetTickCount64() < deadline) {
        pump();
        Sleep(10);
    }
    click.join();
    EXPECT_EQ(clicked, 0);
    EXPECT_EQ(command, IDCANCEL);
    DestroyWindow(dialog);
    platform::ui::stopLiveView();
    EXPECT_FALSE(platform::ui::liveViewRunning());
}

namespace {

// A visible window of its own class over the whole 320 x 240 screen.
HWND screenWindow(const char16_t* className, WNDPROC proc)
{
    WNDCLASSW wc {};
    wc.lpfnWndProc = proc;
    wc.lpszClassName = className;
    RegisterClassW(&wc);
    return CreateWindowExW(0, className, u"", WS_POPUP | WS_VISIBLE, 0, 0, 320, 240, nullptr, nullptr, nullptr,
                           nullptr);
}

std::mutex keysMutex;
std::vector<std::string> keysSeen;

// A top-level window that records its key-downs (modifiers left out) and characters.
LRESULT keyRecorderProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    char line[32] {};
    if ((message == WM_KEYDOWN || message == WM_SYSKEYDOWN) && wParam != VK_SHIFT && wParam != VK_CONTROL &&
        wParam != VK_MENU)
        std::snprintf(line, sizeof(line), "down %02X", static_cast<unsigned>(wParam));
    else if (message == WM_CHAR)
        std::snprintf(line, sizeof(line), "char %02X", static_cast<unsigned>(wParam));
    if (line[0]) {
        std::lock_guard lock(keysMutex);
        keysSeen.push_back(line);
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

TEST(LiveView, KeysOfTheX11WindowBecomeTheDevicesVirtualKeysAndCharacters)
{
    UiDevice device(320, 240);
    VirtualDisplay display(device.root());
    ASSERT_FALSE(display.name().empty()) << "Xvfb did not answer: " << display.messages();
    HWND window = screenWindow(u"KxKeyRecorder", keyRecorderProc);
    ASSERT_NE(window, nullptr);
    SetForegroundWindow(window);
    SetFocus(window);
    ASSERT_TRUE(platform::ui::startLiveView(display.name()));
    struct Case {
        const char* key;  // as xdotool names it
        int vk;
        int character;  // 0: none
    } cases[] = {
            {"Left", VK_LEFT, 0},
            {"Right", VK_RIGHT, 0},
            {"Up", VK_UP, 0},
            {"Down", VK_DOWN, 0},
            {"Tab", VK_TAB, '\t'},
            {"Return", VK_RETURN, '\r'},
            {"KP_Enter", VK_RETURN, '\r'},
            {"Escape", VK_ESCAPE, 0x1B},
            {"BackSpace", VK_BACK, 0x08},
            {"Delete", VK_DELETE, 0},
            {"Home", VK_HOME, 0},
            {"End", VK_END, 0},
            {"F1", VK_F1, 0},
            {"F9", VK_F9, 0},
            {"F12", VK_F12, 0},
            {"space", VK_SPACE, ' '},
            {"a", 'A', 'a'},
            {"shift+a", 'A', 'A'},
            {"7", '7', '7'},
            {"shift+1", '1', '!'},
            {"shift+slash", VK_OEM_2, '?'},
            {"period", VK_OEM_PERIOD, '.'},
            {"shift+minus", VK_OEM_MINUS, '_'},
            {"backslash", VK_OEM_5, '\\'},
    };
    std::string keys;
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        keys += std::string(" ") + c.key;
        char line[32];
        std::snprintf(line, sizeof(line), "down %02X", static_cast<unsigned>(c.vk));
        expected.push_back(line);
        if (c.character) {
            std::snprintf(line, sizeof(line), "char %02X", static_cast<unsigned>(c.character));
            expected.push_back(line);
        }
    }
    {
        std::lock_guard lock(keysMutex);
        keysSeen.clear();
    }
    std::atomic<int> typed {-1};
    std::thread type([&] {
        const std::string line = "DISPLAY=" + display.name() + " xdotool search --sync --name '" +
                                 platform::ui::kLiveViewTitle + "' key --window %1 --delay 20" + keys +
                                 " >/dev/null 2>&1";
        typed = std::system(line.c_str());
    });
    const ULONGLONG deadline = GetTickCount64() + 15000;
    for (;;) {
        pump();
        {
            std::lock_guard lock(keysMutex);
            if (keysSeen.size() >= expected.size() || GetTickCount64() >= deadline)
                break;
        }
        Sleep(10);
    }
    type.join();
    EXPECT_EQ(typed, 0);
    {
        std::lock_guard lock(keysMutex);
        EXPECT_EQ(keysSeen, expected);
    }
    platform::ui::stopLiveView();
    DestroyWindow(window);
}

namespace {

std::atomic<COLORREF> paintColour {RGB(200, 30, 30)};

// A window painted all over in paintColour.
LRESULT colourWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_PAINT)
        return DefWindowProcW(window, message, wParam, lParam);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    HBRUSH brush = CreateSolidBrush(paintColour);
    FillRect(dc, &ps.rcPaint, brush);
    DeleteObject(brush);
    EndPaint(window, &ps);
    return 0;
}

// Serves the thread's queue for `ms` milliseconds.
void serveFor(int ms)
{
    const ULONGLONG end = GetTickCount64() + ms;
    while (GetTickCount64() < end) {
        pump();
        Sleep(10);
    }
}

// Serves the thread's queue until the X server holds `colour` at the window's point, for at most
// `limitMs`; the milliseconds that took, -1 when it never did.
long long msUntilShown(const XWindowProbe& probe, POINT at, COLORREF colour, int limitMs)
{
    const ULONGLONG start = GetTickCount64();
    for (;;) {
        pump();
        const long long waited = static_cast<long long>(GetTickCount64() - start);
        if (probe.pixel(at.x, at.y) == colour)
            return waited;
        if (waited > limitMs)
            return -1;
        Sleep(2);
    }
}

}  // namespace

TEST(LiveView, TheWindowFollowsEachChangeOfTheScreenAndIsLeftAloneWhileItStandsStill)
{
    UiDevice device(320, 240);
    VirtualDisplay display(device.root());
    ASSERT_FALSE(display.name().empty()) << "Xvfb did not answer: " << display.messages();
    paintColour = RGB(200, 30, 30);
    HWND window = screenWindow(u"KxColourWindow", colourWindowProc);
    ASSERT_NE(window, nullptr);
    pump();
    ASSERT_TRUE(platform::ui::startLiveView(display.name()));
    const XWindowProbe probe(display.name(), platform::ui::kLiveViewTitle);
    ASSERT_TRUE(probe.found());
    const POINT spot {100, 100};
    ASSERT_GE(msUntilShown(probe, spot, RGB(200, 30, 30), 5000), 0) << "the window never showed the screen";

    // A screen that stands still for a second, its thread serving its queue: nothing to send once
    // the first pictures (the screen, the window's first exposure) are out.
    serveFor(300);
    const unsigned long before = platform::ui::liveViewFrames();
    serveFor(1000);
    EXPECT_LE(platform::ui::liveViewFrames() - before, 2u) << "pictures sent in a second of a still screen";

    // A frame is 30 ms; the bound leaves room for a machine busy with other work.
    constexpr int kWithinFrameMs = 150;
    struct Case {
        const char* change;
        void (*make)(HWND, const XWindowProbe&);
        COLORREF shown;
    } cases[] = {
            {"the window repainted in another colour",
             [](HWND w, const XWindowProbe&) {
                 paintColour = RGB(20, 60, 220);
                 InvalidateRect(w, nullptr, FALSE);
             },
             RGB(20, 60, 220)},
            {"X cleared the window and asked for it again", [](HWND, const XWindowProbe& p) { p.clear(); },
             RGB(20, 60, 220)},
            {"a second change right after the first",
             [](HWND w, const XWindowProbe&) {
                 paintColour = RGB(250, 250, 250);
                 InvalidateRect(w, nullptr, FALSE);
                 UpdateWindow(w);
                 paintColour = RGB(30, 160, 60);
                 InvalidateRect(w, nullptr, FALSE);
             },
             RGB(30, 160, 60)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        c.make(window, probe);
        const long long ms = msUntilShown(probe, spot, c.shown, 5000);
        EXPECT_GE(ms, 0) << "the change never reached the window";
        EXPECT_LE(ms, kWithinFrameMs);
    }

    // The device turns: the window takes the new size and shows the screen's new part, which the
    // colour window then covers too (windows other tests of the program left behind may lie
    // beneath it).
    ASSERT_TRUE(platform::ui::setScreenSize(240, 320));
    const ULONGLONG deadline = GetTickCount64() + 5000;
    while (probe.size().cx != 240 && GetTickCount64() < deadline) {
        pump();
        Sleep(2);
    }
    EXPECT_EQ(probe.size().cx, 240);
    EXPECT_EQ(probe.size().cy, 320);
    SetWindowPos(window, HWND_TOP, 0, 0, 240, 320, SWP_SHOWWINDOW);
    EXPECT_GE(msUntilShown(probe, POINT {100, 300}, RGB(30, 160, 60), 5000), 0) << "the new part never showed";
    EXPECT_GE(msUntilShown(probe, spot, RGB(30, 160, 60), 5000), 0);

    platform::ui::stopLiveView();
    DestroyWindow(window);
    platform::ui::setScreenSize(0, 0);
}
