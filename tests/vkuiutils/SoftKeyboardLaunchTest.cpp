// How a toolkit dialog comes to its soft keyboard and the shell's switches: taps on editable
// controls, the keyboard launch hook, full-screen mode and tap-and-hold.
#include <gtest/gtest.h>

#include "platform/os/system/VirtualClock.h"
#include "platform/ui/controls/ComboBoxApi.h"
#include "platform/ui/controls/ControlsApi.h"
#include "platform/ui/controls/EditApi.h"
#include "platform/ui/shell/ShellUiApi.h"
#include "platform/ui/window/InputApi.h"
#include "platform/ui/window/WindowStyles.h"
#include "platform_ui/UiTestSupport.h"
#include "source_vk/vkUiUtils/ShellWindows.h"
#include "source_vk/vkUiUtils/SoftKeyboardLaunch.h"
#include "source_vk/vkUiUtils/keyboard/KeyboardBkgndDlg.h"
#include "vkuiutils/ToolkitTestSupport.h"

namespace {

// A dialog-like window with the controls a tap may land on.
struct TapTargets {
    // Members are initialised in declaration order, and child() reads parent, so parent has to
    // stay first. The controls are 24 high and 30 apart, so a tap can land on only one of them.
    HWND parent = CreateWindowExW(0, uitest::recordingClass(), u"", WS_POPUP | WS_VISIBLE, 0, 0, 240, 240, nullptr,
                                  nullptr, nullptr, nullptr);
    HWND edit = child(u"Edit", ES_AUTOHSCROLL, 10);
    HWND otherEdit = child(u"Edit", 0, 40);
    HWND readOnly = child(u"Edit", ES_READONLY, 70);
    HWND dropDown = child(u"ComboBox", CBS_DROPDOWN, 100);
    HWND dropDownList = child(u"ComboBox", CBS_DROPDOWNLIST, 130);
    HWND label = child(u"Static", SS_LEFT, 160);

    // Destroying the parent destroys the controls too.
    ~TapTargets() { DestroyWindow(parent); }
    HWND child(const WCHAR* cls, DWORD style, int y) const
    {
        return CreateWindowExW(0, cls, u"", WS_CHILD | WS_VISIBLE | style, 10, y, 200, 24, parent, nullptr, nullptr,
                               nullptr);
    }
    // GetComboBoxInfo reports rectangles in the combo box's client coordinates, the same space as
    // a mouse message's lParam, so the point can go straight into a Pen.
    POINT inComboItem(HWND combo) const { return centre(comboInfo(combo).rcItem); }
    POINT onComboButton(HWND combo) const { return centre(comboInfo(combo).rcButton); }
    static COMBOBOXINFO comboInfo(HWND combo)
    {
        COMBOBOXINFO info {};
        // GetComboBoxInfo fails unless the structure's size is filled in first.
        info.cbSize = sizeof(info);
        EXPECT_TRUE(GetComboBoxInfo(combo, &info));
        return info;
    }
    static POINT centre(const RECT& r) { return POINT {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
};

// One mouse message and the answer expected for it; a sequence of these describes what the pen
// did.
struct Pen {
    HWND window;
    UINT message;
    POINT at;
    bool tap;  // what isEditTap answers
};

// Calls isEditTap directly with a hand-made message, so no window handles it and only the
// function's own memory changes between calls.
bool ask(const Pen& pen)
{
    MSG msg {};
    msg.hwnd = pen.window;
    msg.message = pen.message;
    msg.lParam = MAKELPARAM(pen.at.x, pen.at.y);
    return isEditTap(&msg);
}

// Forgets a remembered control: a pen-up on an eligible one always does.
void forgetTap(HWND edit)
{
    // The answer is dropped and the false in the Pen is not looked at; only the effect on the
    // remembered control counts.
    ask(Pen {edit, WM_LBUTTONUP, POINT {1, 1}, false});
}

}  // namespace

TEST(EditTaps, PenDownAndUpOnTheSameEditableControl)
{
    uitest::UiDevice device;
    TapTargets t;
    const POINT p {5, 5};
    const POINT item = t.inComboItem(t.dropDown);
    const POINT button = t.onComboButton(t.dropDown);
    // Each message has its own expected answer, and a pen-down is never a tap by itself. An up on
    // another eligible edit clears the memory, so a later up on the first edit gives false. An up
    // on a label, a read-only edit or a combo box's button leaves it: down on the edit part, up on
    // the button, up on the edit part gives false, false, true.
    const struct {
        const char* what;
        std::vector<Pen> pens;
    } sequences[] = {
            {"a tap on an edit", {{t.edit, WM_LBUTTONDOWN, p, false}, {t.edit, WM_LBUTTONUP, p, true}}},
            {"moves and other messages do not count",
             {{t.edit, WM_LBUTTONDOWN, p, false},
              {t.edit, WM_MOUSEMOVE, p, false},
              {t.edit, WM_LBUTTONDBLCLK, p, false},
              {t.edit, WM_LBUTTONUP, p, true}}},
            {"down on one edit, up on another, clears the first",
             {{t.edit, WM_LBUTTONDOWN, p, false},
              {t.otherEdit, WM_LBUTTONUP, p, false},
              {t.edit, WM_LBUTTONUP, p, false}}},
            {"an up on an ineligible control keeps the remembered edit",
             {{t.edit, WM_LBUTTONDOWN, p, false},
              {t.label, WM_LBUTTONUP, p, false},
              {t.readOnly, WM_LBUTTONUP, p, false},
              {t.edit, WM_LBUTTONUP, p, true}}},
            {"an up without a down", {{t.edit, WM_LBUTTONUP, p, false}}},
            {"a read-only edit", {{t.readOnly, WM_LBUTTONDOWN, p, false}, {t.readOnly, WM_LBUTTONUP, p, false}}},
            {"the edit part of a drop-down combo box",
             {{t.dropDown, WM_LBUTTONDOWN, item, false}, {t.dropDown, WM_LBUTTONUP, item, true}}},
            {"the button of a drop-down combo box",
             {{t.dropDown, WM_LBUTTONDOWN, button, false}, {t.dropDown, WM_LBUTTONUP, button, false}}},
            {"down on the edit part, up on the button",
             {{t.dropDown, WM_LBUTTONDOWN, item, false},
              {t.dropDown, WM_LBUTTONUP, button, false},
              {t.dropDown, WM_LBUTTONUP, item, true}}},
            {"a drop-down list",
             {{t.dropDownList, WM_LBUTTONDOWN, item, false}, {t.dropDownList, WM_LBUTTONUP, item, false}}},
    };
    for (const auto& s : sequences) {
        SCOPED_TRACE(s.what);
        // isEditTap remembers the control between calls. An edit left over from an earlier row
        // would turn the up without a down into a tap.
        forgetTap(t.edit);
        for (size_t i = 0; i < s.pens.size(); ++i)
            EXPECT_EQ(ask(s.pens[i]), s.pens[i].tap) << "message " << i;
    }
    // A null message is answered with false.
    EXPECT_FALSE(isEditTap(nullptr));
}

TEST(EditTaps, RealTapsAsTheDialogSeesThem)
{
    uitest::UiDevice device;
    TapTargets t;
    SetForegroundWindow(t.parent);
    // Clears what creating and activating the windows has queued, so the loop below sees only what
    // the tap brings.
    uitest::pump();
    // The messages a dialog's loop takes from the queue, each asked before it is handled.
    const auto tapsIn = [](POINT screen) {
        platform::ui::tap(screen);
        int taps = 0;
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // Adds up the answers over all messages of one tap, so an expected 1 also proves that
            // the tap is not reported twice.
            taps += isEditTap(&msg) ? 1 : 0;
            DispatchMessageW(&msg);
        }
        return taps;
    };
    // The point comes in by value, so ClientToScreen changes only the copy. The tap is given in
    // screen coordinates, the control's points in client ones.
    const auto screenPoint = [](HWND window, POINT client) {
        ClientToScreen(window, &client);
        return client;
    };
    EXPECT_EQ(tapsIn(screenPoint(t.edit, POINT {20, 10})), 1);
    EXPECT_EQ(tapsIn(screenPoint(t.dropDown, t.inComboItem(t.dropDown))), 1) << "the combo box's edit field";
    EXPECT_EQ(tapsIn(screenPoint(t.readOnly, POINT {20, 10})), 0);
    EXPECT_EQ(tapsIn(screenPoint(t.label, POINT {20, 10})), 0);
}

TEST(SoftKeyboardLaunch, RunByTheInstalledHostElseCancelled)
{
    // With no opener installed, a launch answers IDCANCEL, just as if the user had closed the
    // keyboard.
    setKeyboardOpener(nullptr);  // the toolkit's start-up installed its host
    EXPECT_EQ(openKeyboardFor(nullptr, nullptr, 0), IDCANCEL);
    HWND seenDialog = nullptr;
    HWND seenControl = nullptr;
    int seenOption = -1;
    // The lambda holds references to locals of this test, so it must be taken out again before the
    // test returns.
    setKeyboardOpener([&](HWND dialog, HWND control, int option) -> INT_PTR {
        seenDialog = dialog;
        seenControl = control;
        seenOption = option;
        return IDOK;
    });
    // Made-up handles that are only compared and never passed to a window call. Their values
    // differ, so swapped arguments would be noticed.
    HWND dialog = reinterpret_cast<HWND>(static_cast<UINT_PTR>(0x10));
    HWND control = reinterpret_cast<HWND>(static_cast<UINT_PTR>(0x20));
    EXPECT_EQ(openKeyboardFor(dialog, control, 11), IDOK);
    EXPECT_EQ(seenDialog, dialog);
    EXPECT_EQ(seenControl, control);
    EXPECT_EQ(seenOption, 11);
    setKeyboardOpener(nullptr);
    EXPECT_EQ(openKeyboardFor(dialog, control, 0), IDCANCEL);
    // The opener is shared by the whole process; later tests expect the toolkit's own host in
    // place.
    installKeyboardHost();
}

TEST(ShellSwitches, FullScreenWithOrWithoutTheInputPanelButton)
{
    uitest::UiDevice device;
    platform::ui::resetShellForTests();
    HWND window = CreateWindowExW(0, uitest::recordingClass(), u"", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr,
                                  nullptr, nullptr, nullptr);
    HWND other = CreateWindowExW(0, uitest::recordingClass(), u"", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr,
                                 nullptr, nullptr, nullptr);
    // The input panel is raised first so that lowering it is a visible change. The record of this
    // call is then thrown away.
    SHSipPreference(window, SIP_UP);
    platform::ui::takeShellRecords();

    // Another window takes the foreground, so the check below passes only if setShellFullScreen
    // brings its window forward itself.
    SetForegroundWindow(other);
    setShellFullScreen(window, false);
    EXPECT_EQ(GetForegroundWindow(), window);
    // The order is part of the check: the input panel is dealt with before the full-screen call.
    EXPECT_EQ(platform::ui::takeShellRecords(),
              (std::vector<std::string> {"SHSipPreference 2", "SHFullScreen 0x000A"}));
    platform::ui::ShellState state = platform::ui::getShellState();
    EXPECT_FALSE(state.inputPanelUp);
    EXPECT_FALSE(state.taskBarShown);
    EXPECT_FALSE(state.sipButtonShown);

    SetForegroundWindow(other);
    // This step builds on the one before. Its single call shows the button and says nothing about
    // the task bar, which stays hidden only because the first call hid it.
    setShellFullScreen(window, true);
    EXPECT_EQ(GetForegroundWindow(), window);
    EXPECT_EQ(platform::ui::takeShellRecords(), (std::vector<std::string> {"SHFullScreen 0x0004"}));
    state = platform::ui::getShellState();
    EXPECT_TRUE(state.sipButtonShown);
    EXPECT_FALSE(state.taskBarShown) << "showing the button leaves the task bar hidden";

    // With no window the shell is not called at all.
    setShellFullScreen(nullptr, false);
    EXPECT_TRUE(platform::ui::takeShellRecords().empty());
    DestroyWindow(other);
    DestroyWindow(window);
}

namespace {

// Filled by the window procedure, because the question is asked while a pen-down is being handled,
// and read by the test afterwards.
std::vector<bool> holdAnswers;

LRESULT holdProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_LBUTTONDOWN) {
        // Asked from inside the pen-down handler, as a control would do it. The macros keep the
        // sign of the client coordinates, which LOWORD and HIWORD would lose.
        holdAnswers.push_back(isTapAndHold(window, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

TEST(ShellSwitches, TapAndHoldUnderTheVirtualClock)
{
    uitest::UiDevice device;
    platform::ui::resetShellForTests();
    // Hold times are measured on this clock, so it has to run before the first press. It is
    // switched off at the end so that later tests get normal time back.
    platform::VirtualClock::enable(1000);
    ASSERT_TRUE(uitest::registerTestClass(u"KxHoldTarget", holdProc));
    HWND window = CreateWindowExW(0, u"KxHoldTarget", u"", WS_POPUP | WS_VISIBLE, 10, 10, 100, 100, nullptr, nullptr,
                                  nullptr, nullptr);
    SetForegroundWindow(window);
    uitest::pump();
    // The window spans 10 to 110 both ways, so the point lies well inside it.
    const POINT at {50, 50};
    // The rows put the hold limit above 400 ms and no higher than 600 ms.
    const struct {
        const char* what;
        DWORD heldMs;
        bool hold;
    } cases[] = {{"a tap", 0, false}, {"released before the hold time", 400, false}, {"held long enough", 600, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        holdAnswers.clear();
        platform::ui::pressAndHold(at, c.heldMs);
        // Delivers the pen-down to holdProc, which records its answer.
        uitest::pump();
        // Lifts the pen so that the next row starts with a new press.
        platform::ui::pointerUp(at);
        uitest::pump();
        // Compared as a whole vector, so exactly one pen-down must have arrived, with the right
        // answer.
        EXPECT_EQ(holdAnswers, std::vector<bool> {c.hold});
    }
    platform::VirtualClock::disable();
    DestroyWindow(window);
}
