#include <string>
#include <vector>

#include "platform/os/system/DeviceInfoApi.h"
#include "platform/os/system/VirtualClock.h"
#include "platform/ui/screen/VirtualScreen.h"
#include "platform/ui/window/InputApi.h"
#include "platform_ui/dialog/DialogTestSupport.h"

using namespace uitest;

namespace {

std::vector<std::string> seen;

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
    run(dialog);
    EnableWindow(cancel, TRUE);
    platform::VirtualClock::enable(1000);
    platform::ui::pressAndHold(centreOf(cancel), 800);
    run(dialog);
    platform::VirtualClock::disable();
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
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, IDOK));
    platform::ui::pressKey(VK_TAB);
    run(dialog);
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, IDCANCEL));
    platform::ui::keyDown(VK_SHIFT);
    platform::ui::pressKey('A');
    platform::ui::keyUp(VK_SHIFT);
    platform::ui::pressKey(VK_RETURN);
    run(dialog);
    EXPECT_EQ(seen, (std::vector<std::string> {"command 2"}));
    EXPECT_EQ(GetKeyState(VK_SHIFT) & 0x8000, 0);
    DestroyWindow(dialog);
}

TEST(VirtualScreen, ChangingTheSizeTellsTopLevelWindowsAndTheMetricsFollow)
{
    UiDevice device(320, 240);
    const TemplateBytes bytes(okCancelDialog(u"Turn", WS_VISIBLE));
    HWND dialog = CreateDialogIndirectParamW(nullptr, bytes.get(), nullptr, recordingDialogProc, 0);
    run(dialog);
    seen.clear();
    RECT unit {0, 0, 4, 8};
    MapDialogRect(dialog, &unit);
    EXPECT_EQ(unit.right, 7);
    ASSERT_TRUE(platform::ui::setScreenSize(640, 480));
    run(dialog);
    EXPECT_EQ(seen, (std::vector<std::string> {"settings " + std::to_string(SETTINGCHANGE_RESET)}));
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 640);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 480);
    unit = RECT {0, 0, 4, 8};
    MapDialogRect(dialog, &unit);
    EXPECT_EQ(unit.right, 14);
    EXPECT_EQ(unit.bottom, 28);
    EXPECT_FALSE(platform::ui::setScreenSize(-1, 10));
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
        ASSERT_TRUE(GetWindowRect(GetDesktopWindow(), &r));
        EXPECT_TRUE(EqualRect(&r, &expected)) << r.right << "x" << r.bottom;
        ASSERT_TRUE(GetClientRect(GetDesktopWindow(), &r));
        EXPECT_TRUE(EqualRect(&r, &expected)) << r.right << "x" << r.bottom;
        EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), s.width);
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
