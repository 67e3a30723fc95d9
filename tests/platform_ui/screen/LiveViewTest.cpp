// The live view under a virtual X server: a click that xdotool sends to the view's X11 window
// reaches the dialog's button as a command, and its keys arrive as the device's keys.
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
#include "platform/ui/window/InputApi.h"
#include "platform_ui/dialog/DialogTestSupport.h"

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
    ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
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
    ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
    WNDCLASSW wc {};
    wc.lpfnWndProc = keyRecorderProc;
    wc.lpszClassName = u"KxKeyRecorder";
    RegisterClassW(&wc);
    HWND window = CreateWindowExW(0, u"KxKeyRecorder", u"Keys", WS_POPUP | WS_VISIBLE, 0, 0, 320, 240, nullptr, nullptr,
                                  nullptr, nullptr);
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
