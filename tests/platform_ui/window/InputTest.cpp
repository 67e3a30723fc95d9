/*
 * Drives windows with injected pen and key input and with changes of screen size, and checks which
 * messages come out. Dialog tests log commands, characters and setting changes in one global list,
 * and the double-click test logs presses in another. The usual order is to create the window,
 * deliver its start-up messages, clear the list, inject, deliver again and compare. Delivery has
 * to come before the comparison, because the procedures only log what has been taken from the
 * queue.
 */
#include <string>
#include <thread>
#include <vector>

#include "platform/os/system/DeviceInfoApi.h"
#include "platform/os/system/VirtualClock.h"
#include "platform/ui/controls/ListBoxApi.h"
#include "platform/ui/screen/VirtualScreen.h"
#include "platform/ui/window/InputApi.h"
#include "platform_ui/dialog/DialogTestSupport.h"

using namespace uitest;

namespace {

std::vector<std::string> seen;

// Answers true only to WM_INITDIALOG, which lets the dialog set its first focus. The logged
// messages return false and so still get their default handling.
INT_PTR recordingDialogProc(HWND, UINT message, WPARAM wParam, LPARAM)
{
    if (message == WM_COMMAND)
        seen.push_back("command " + std::to_string(LOWORD(wParam)));
    if (message == WM_CHAR)
        seen.push_back(std::string("char ") + static_cast<char>(wParam));
    if (message == WM_SETTINGCHANGE)
        seen.push_back("settings " + std::to_string(wParam));
    return message == WM_INITDIALOG;
}

// The result is in screen coordinates, which is what the injected pointer calls take.
POINT centreOf(HWND window)
{
    RECT r {};
    GetWindowRect(window, &r);
    return POINT {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// Delivers what is queued, with the dialog's keyboard handling.
void run(HWND dialog)
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // Gets each message first, so that Tab and Enter act as dialog keys. What it handles is
        // already dispatched and must not be dispatched again.
        if (!IsDialogMessageW(dialog, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
}

}  // namespace

TEST(InjectedInput, TapsAndDragsReachTheControlUnderThePointer)
{
    UiDevice device;
    const TemplateBytes bytes(okCancelDialog(u"Input", WS_VISIBLE));
    HWND dialog = CreateDialogIndirectParamW(nullptr, bytes.get(), nullptr, recordingDialogProc, 0);
    ASSERT_NE(dialog, nullptr);
    run(dialog);
    // Drops whatever creating the dialog logged, so the list holds only the effects of the input.
    seen.clear();
    HWND ok = GetDlgItem(dialog, IDOK);
    HWND cancel = GetDlgItem(dialog, IDCANCEL);
    platform::ui::tap(centreOf(ok));
    run(dialog);
    // Pressed on Cancel, released outside it: no click.
    platform::ui::drag(centreOf(cancel), POINT {centreOf(cancel).x, centreOf(cancel).y - 60}, 3);
    run(dialog);
    // The static text lets the tap through to the dialog; a disabled button takes none.
    platform::ui::tap(centreOf(GetDlgItem(dialog, 100)));
    EnableWindow(cancel, FALSE);
    platform::ui::tap(centreOf(cancel));
    // Delivers the tap while Cancel is still disabled; left in the queue, it could reach the
    // button after it is enabled again.
    run(dialog);
    EnableWindow(cancel, TRUE);
    platform::VirtualClock::enable(1000);
    // A long hold released on the button is still a click, and gives the only command from Cancel.
    platform::ui::pressAndHold(centreOf(cancel), 800);
    run(dialog);
    platform::VirtualClock::disable();
    // IDOK is 1 and IDCANCEL is 2. The drag off Cancel, the tap on the text and the tap on the
    // disabled button add nothing.
    EXPECT_EQ(seen, (std::vector<std::string> {"command 1", "command 2"}));
    DestroyWindow(dialog);
}

TEST(InjectedInput, KeysGoToTheFocusWindow)
{
    UiDevice device;
    const TemplateBytes bytes(okCancelDialog(u"Keys", WS_VISIBLE));
    HWND dialog = CreateDialogIndirectParamW(nullptr, bytes.get(), nullptr, recordingDialogProc, 0);
    run(dialog);
    seen.clear();
    // The initial focus is on OK, so a single Tab is enough to reach Cancel.
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, IDOK));
    platform::ui::pressKey(VK_TAB);
    run(dialog);
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, IDCANCEL));
    platform::ui::keyDown(VK_SHIFT);
    // The character goes to the focused button and not to the dialog's procedure, so no "char"
    // entry is expected.
    platform::ui::pressKey('A');
    platform::ui::keyUp(VK_SHIFT);
    // Enter presses the button that has the focus, here Cancel, and so yields command 2 rather
    // than OK's 1.
    platform::ui::pressKey(VK_RETURN);
    run(dialog);
    EXPECT_EQ(seen, (std::vector<std::string> {"command 2"}));
    // The high bit means the key is down. It is read after the queue has run, since GetKeyState
    // follows the messages taken from it.
    EXPECT_EQ(GetKeyState(VK_SHIFT) & 0x8000, 0);
    DestroyWindow(dialog);
}

TEST(InjectedInput, ThePointerShapeIsTheDevicesAndNullHidesIt)
{
    // The handle is only passed in and compared, so it need not name a real cursor.
    const auto shape = reinterpret_cast<HCURSOR>(static_cast<uintptr_t>(0x4711));
    const HCURSOR before = SetCursor(shape);
    // SetCursor returns the shape it replaces, so the thread must get the one set by the main
    // thread. Joining at once makes sure the null is in place before the next call.
    std::thread([shape] { EXPECT_EQ(shape, SetCursor(nullptr)); }).join();  // another thread sees it
    EXPECT_EQ(nullptr, SetCursor(before));
}

TEST(VirtualScreen, ChangingTheSizeTellsTopLevelWindowsAndTheMetricsFollow)
{
    UiDevice device(320, 240);
    const TemplateBytes bytes(okCancelDialog(u"Turn", WS_VISIBLE));
    HWND dialog = CreateDialogIndirectParamW(nullptr, bytes.get(), nullptr, recordingDialogProc, 0);
    run(dialog);
    seen.clear();
    // 4 by 8 dialog units are one base unit, so the mapped rectangle is the base size in pixels: 7
    // wide at 320 x 240, and 14 by 28 at 640 x 480.
    RECT unit {0, 0, 4, 8};
    MapDialogRect(dialog, &unit);
    EXPECT_EQ(unit.right, 7);
    ASSERT_TRUE(platform::ui::setScreenSize(640, 480));
    run(dialog);
    EXPECT_EQ(seen, (std::vector<std::string> {"settings " + std::to_string(SETTINGCHANGE_RESET)}));
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 640);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 480);
    // MapDialogRect overwrote the rectangle with pixels, so it is set back to dialog units before
    // the second mapping.
    unit = RECT {0, 0, 4, 8};
    MapDialogRect(dialog, &unit);
    EXPECT_EQ(unit.right, 14);
    EXPECT_EQ(unit.bottom, 28);
    EXPECT_FALSE(platform::ui::setScreenSize(-1, 10));
    // Zero by zero is accepted, unlike a negative size, and brings back the 320 the device was
    // made with.
    ASSERT_TRUE(platform::ui::setScreenSize(0, 0));
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 320);
    DestroyWindow(dialog);
}

TEST(VirtualScreen, TheDesktopFollowsTheDeviceProfile)
{
    UiDevice device(320, 240);
    const TemplateBytes bytes(okCancelDialog(u"Profile", WS_VISIBLE));
    HWND dialog = CreateDialogIndirectParamW(nullptr, bytes.get(), nullptr, recordingDialogProc, 0);
    run(dialog);
    struct Screen {
        int width;
        int height;
    } screens[] = {{480, 640}, {640, 480}, {800, 480}, {320, 240}};
    for (const Screen& s : screens) {
        SCOPED_TRACE(std::to_string(s.width) + "x" + std::to_string(s.height));
        seen.clear();
        device.profile("[Screen]\nWidth=" + std::to_string(s.width) + "\nHeight=" + std::to_string(s.height) + "\n");
        const RECT expected {0, 0, s.width, s.height};
        RECT r {};
        // The desktop, the metrics and the work area are read before the queue runs: they must
        // follow the profile at once, not only when the dialog hears of it.
        ASSERT_TRUE(GetWindowRect(GetDesktopWindow(), &r));
        EXPECT_TRUE(EqualRect(&r, &expected)) << r.right << "x" << r.bottom;
        ASSERT_TRUE(GetClientRect(GetDesktopWindow(), &r));
        EXPECT_TRUE(EqualRect(&r, &expected)) << r.right << "x" << r.bottom;
        EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), s.width);
        // The work area is expected to be the full screen, with nothing taken off for a task bar.
        ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &r, 0));
        EXPECT_TRUE(EqualRect(&r, &expected)) << r.right << "x" << r.bottom;
        run(dialog);
        EXPECT_EQ(seen, (std::vector<std::string> {"settings " + std::to_string(SETTINGCHANGE_RESET)}));
    }
    // The same profile again changes nothing and tells nobody.
    seen.clear();
    device.profile("[Screen]\nWidth=320\nHeight=240\n");
    run(dialog);
    EXPECT_TRUE(seen.empty());
    DestroyWindow(dialog);
}

namespace {

std::vector<std::string> presses;

// Logs presses on the window itself and, through WM_COMMAND, the double-click notice of a child
// list box, whose code is in the high word.
LRESULT pressProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_LBUTTONDOWN)
        presses.push_back("down");
    if (message == WM_LBUTTONDBLCLK)
        presses.push_back("double");
    if (message == WM_COMMAND && HIWORD(wParam) == LBN_DBLCLK)
        presses.push_back("list double");
    return DefWindowProcW(window, message, wParam, lParam);
}

// A top-level window of a class that asks for double-clicks, or of one that does not.
HWND pressWindow(bool doubleClicks)
{
    const char16_t* name = doubleClicks ? u"KxPressDouble" : u"KxPressPlain";
    WNDCLASSW wc {};
    wc.style = doubleClicks ? CS_DBLCLKS : 0;
    wc.lpfnWndProc = pressProc;
    wc.lpszClassName = name;
    // The result is not read: the helper runs several times with the same two names, and a class
    // that is already registered serves the later windows.
    RegisterClassW(&wc);
    HWND window = CreateWindowExW(0, name, u"Press", WS_POPUP | WS_VISIBLE, 0, 0, 200, 200, nullptr, nullptr, nullptr,
                                  nullptr);
    SetForegroundWindow(window);
    return window;
}

}  // namespace

TEST(InjectedInput, ASecondQuickPressInPlaceIsADoubleClickWhereTheClassAsksForIt)
{
    UiDevice device;
    platform::VirtualClock::enable(1000);
    struct Case {
        const char* what;
        bool doubleClicks;
        void (*input)();
        std::vector<std::string> expected;
    };
    const Case cases[] = {
            {"two taps",
             true,
             [] {
                 // The second tap is one pixel off in each direction, which still counts as the
                 // same place.
                 platform::ui::tap({50, 50}), platform::ui::tap({51, 51});
             },
             {"down", "double"}},
            {"three taps",
             true,
             [] {
                 for (int i = 0; i < 3; ++i)
                     platform::ui::tap({50, 50});
             },
             {"down", "double", "down"}},
            {"too slow",
             true,
             [] {
                 // A pause of 501 is already too long for a double-click, just as 20 pixels is too
                 // far in the next case.
                 platform::ui::tap({50, 50}), Sleep(501), platform::ui::tap({50, 50});
             },
             {"down", "down"}},
            {"too far",
             true,
             [] {
                 platform::ui::tap({50, 50}), platform::ui::tap({70, 50});
             },
             {"down", "down"}},
            {"not asked for",
             false,
             [] {
                 platform::ui::tap({50, 50}), platform::ui::tap({50, 50});
             },
             {"down", "down"}},
    };
    for (const Case& c : cases) {
        HWND window = pressWindow(c.doubleClicks);
        uitest::pump();
        presses.clear();
        c.input();
        uitest::pump();
        EXPECT_EQ(presses, c.expected) << c.what;
        DestroyWindow(window);
        // Twice the pause that the "too slow" case shows to be enough.
        Sleep(1000);  // no press carries over to the next case
    }

    // The list box of the device takes double-clicks and tells its parent.
    HWND parent = pressWindow(false);
    // For a child window the menu argument is its control id, here 7. The list covers its parent
    // completely, so the taps reach the list and the parent logs no "down".
    HWND list = CreateWindowExW(0, u"ListBox", u"", WS_CHILD | WS_VISIBLE | LBS_NOTIFY, 0, 0, 200, 200, parent,
                                reinterpret_cast<HMENU>(7), nullptr, nullptr);
    SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"first"));
    uitest::pump();
    presses.clear();
    // Both taps land near the top of the list, where its only string is.
    platform::ui::tap({10, 5});
    platform::ui::tap({10, 5});
    uitest::pump();
    // The parent's class does not ask for double-clicks, so the entry can only come from the list
    // box's own notice.
    EXPECT_EQ(presses, std::vector<std::string> {"list double"});
    DestroyWindow(parent);
    platform::VirtualClock::disable();
}
