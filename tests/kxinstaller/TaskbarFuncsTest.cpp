// The task bar switch against a task bar of the test's own: a top-level "HHTaskBar" window whose
// command 31 opens a properties dialog (a tab control and a page of check boxes) and whose OK
// applies the boxes. One of the boxes, in one of its states, ends the task bar's always-on-top
// place; the switch has to find it by its rounds, on the virtual clock.
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "kxinstlogic/LogCapture.h"
#include "platform/os/system/SystemApi.h"
#include "platform/os/system/VirtualClock.h"
#include "platform/ui/controls/ControlsApi.h"
#include "platform/ui/window/WindowApi.h"
#include "platform_ui/UiTestSupport.h"
#include "source/kx/installer/TaskbarFuncs.h"

namespace taskbartest {

constexpr int kBoxCount = 4;

// The task bar's settings, kept between its dialogs.
struct TaskbarState {
    HWND taskbar = nullptr;
    bool opensDialog = true;
    int switchBox = 0;           // 1-based; 0: no box ends the always-on-top place
    bool offWhenChecked = true;  // the state of that box that ends it
    bool boxes[kBoxCount] = {};
    std::vector<WPARAM> commands;  // every command the task bar received
    int dialogsOpened = 0;
};
TaskbarState state;

LRESULT propertiesProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND && LOWORD(wParam) == IDOK) {
        HWND page = GetWindow(GetWindow(window, GW_CHILD), GW_HWNDNEXT);
        HWND box = GetWindow(page, GW_CHILD);
        for (int i = 0; i < kBoxCount && box; ++i, box = GetWindow(box, GW_HWNDNEXT))
            state.boxes[i] = SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED;
        if (state.switchBox && state.boxes[state.switchBox - 1] == state.offWhenChecked)
            SetWindowLongW(state.taskbar, GWL_EXSTYLE, GetWindowLongW(state.taskbar, GWL_EXSTYLE) & ~WS_EX_TOPMOST);
        DestroyWindow(window);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void openProperties()
{
    ++state.dialogsOpened;
    HWND dialog = CreateWindowExW(0, u"KxTaskbarProperties", u"Taskbar Properties", WS_POPUP | WS_VISIBLE, 0, 0, 240,
                                  200, nullptr, nullptr, nullptr, nullptr);
    CreateWindowExW(0, u"SysTabControl32", u"", WS_CHILD | WS_VISIBLE, 0, 0, 240, 20, dialog, nullptr, nullptr,
                    nullptr);
    HWND page = CreateWindowExW(0, u"KxTaskbarPage", u"", WS_CHILD | WS_VISIBLE, 0, 20, 240, 180, dialog, nullptr,
                                nullptr, nullptr);
    for (int i = 0; i < kBoxCount; ++i) {
        HWND box = CreateWindowExW(0, u"BUTTON", u"Option", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, 4, 4 + 24 * i, 200,
                                   20, page, nullptr, nullptr, nullptr);
        SendMessageW(box, BM_SETCHECK, state.boxes[i] ? BST_CHECKED : BST_UNCHECKED, 0);
    }
}

LRESULT taskbarProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND) {
        state.commands.push_back(wParam);
        if (wParam == 31 && state.opensDialog)
            openProperties();
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// Registered anew for each case: another test of the program may have registered a class of one
// of these names with a procedure of its own.
void registerClasses()
{
    using Class = std::pair<const WCHAR*, WNDPROC>;
    for (auto [name, procedure] : {Class {u"HHTaskBar", taskbarProc}, Class {u"KxTaskbarProperties", propertiesProc},
                                   Class {u"SysTabControl32", DefWindowProcW}, Class {u"KxTaskbarPage", DefWindowProcW}}) {
        UnregisterClassW(name, nullptr);
        WNDCLASSW wc {};
        wc.lpfnWndProc = procedure;
        wc.lpszClassName = name;
        EXPECT_TRUE(RegisterClassW(&wc)) << "the class cannot be registered";
    }
}

// A device with the test's task bar on it, on the virtual clock from `startMs`.
class TaskbarDevice {
public:
    explicit TaskbarDevice(DWORD exStyle, ULONGLONG startMs = 1000)
    {
        registerClasses();
        state = TaskbarState {};
        state.taskbar = CreateWindowExW(exStyle, u"HHTaskBar", u"", WS_POPUP | WS_VISIBLE, 0, 610, 480, 30, nullptr,
                                        nullptr, nullptr, nullptr);
        platform::VirtualClock::enable(startMs);
    }
    ~TaskbarDevice()
    {
        platform::VirtualClock::disable();
        DestroyWindow(state.taskbar);
        uitest::pump();
    }
    TaskbarDevice(const TaskbarDevice&) = delete;
    TaskbarDevice& operator=(const TaskbarDevice&) = delete;

    static bool topmost() { return (GetWindowLongW(state.taskbar, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; }

private:
    uitest::UiDevice device_;
};

// The rounds work a growing number of leading boxes, switching the unchecked ones on, and after
// a round that switched one on, all of them off: whichever box and state ends the always-on-top
// place is found, one dialog a round, each closed again.
TEST(TaskbarSwitch, WorksTheBoxesUntilTheTaskbarIsNoLongerOnTop)
{
    struct Case {
        const char* name;
        int switchBox;
        bool offWhenChecked;
        std::vector<bool> boxesBefore;
        int rounds;
        std::vector<bool> boxesAfter;
    } cases[] = {
            {"the first box, checked", 1, true, {false, false, false, false}, 1, {true, false, false, false}},
            {"the first box, unchecked", 1, false, {true, false, false, false}, 1, {false, false, false, false}},
            {"the second box, unchecked", 2, false, {false, true, false, false}, 3, {true, false, false, false}},
            {"the third box, checked", 3, true, {false, false, false, false}, 5, {true, true, true, false}},
            {"the fourth box, checked", 4, true, {false, false, false, false}, 7, {true, true, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TaskbarDevice device(WS_EX_TOPMOST);
        state.switchBox = c.switchBox;
        state.offWhenChecked = c.offWhenChecked;
        std::copy(c.boxesBefore.begin(), c.boxesBefore.end(), state.boxes);
        LogCapture log;
        const ULONGLONG start = GetTickCount64();
        switchOffTaskbarTopmost();
        EXPECT_FALSE(TaskbarDevice::topmost());
        EXPECT_EQ(state.dialogsOpened, c.rounds);
        EXPECT_EQ(std::vector<bool>(state.boxes, state.boxes + kBoxCount), c.boxesAfter);
        EXPECT_EQ(FindWindowW(u"KxTaskbarProperties", nullptr), nullptr) << "a dialog stays open";
        EXPECT_EQ(GetTickCount64() - start, 200u * c.rounds) << "one wait for the dialog a round";
        EXPECT_FALSE(log.has("DBGCHK"));
    }
}

// A task bar that stays on top, or whose dialog never opens, ends the rounds after five seconds
// with a report; near the 32-bit tick count's wrap as well.
TEST(TaskbarSwitch, GivesUpAfterFiveSeconds)
{
    struct Case {
        const char* name;
        bool opensDialog;
        ULONGLONG startMs;
        ULONGLONG elapsedMs;
        int dialogs;
    } cases[] = {
            {"no box ends it", true, 1000, 5200, 26},
            {"no box ends it, the tick count wrapping", true, 0xFFFFFFFFull - 1000, 5200, 26},
            {"the dialog never opens", false, 1000, 6000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TaskbarDevice device(WS_EX_TOPMOST, c.startMs);
        state.opensDialog = c.opensDialog;
        LogCapture log;
        switchOffTaskbarTopmost();
        EXPECT_TRUE(TaskbarDevice::topmost());
        EXPECT_EQ(GetTickCount64() - c.startMs, c.elapsedMs);
        EXPECT_EQ(state.dialogsOpened, c.dialogs);
        EXPECT_TRUE(log.has("DBGCHK Taskbar timeout ")) << c.name;
        EXPECT_EQ(FindWindowW(u"KxTaskbarProperties", nullptr), nullptr);
    }
}

// A task bar that is not on top is left alone; a device without one says so in the log.
TEST(TaskbarSwitch, LeavesATaskbarThatIsNotOnTopAlone)
{
    {
        TaskbarDevice device(0);
        LogCapture log;
        switchOffTaskbarTopmost();
        EXPECT_TRUE(state.commands.empty());
        EXPECT_EQ(GetTickCount64(), 1000u);
        EXPECT_TRUE(log.lines().empty());
    }
    uitest::UiDevice device;
    LogCapture log;
    switchOffTaskbarTopmost();
    EXPECT_TRUE(log.has("No taskbar on this OS"));
}

}  // namespace taskbartest
