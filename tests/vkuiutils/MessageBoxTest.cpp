// The toolkit's message boxes, driven as the user would: the buttons, captions, focus and answers
// of every box type, the icon and beep, the options, the filtering box's own message loop, the
// answer where nobody can see a box, and the message display that library code reaches them by.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/os/system/SystemApi.h"
#include "platform/os/system/VirtualClock.h"
#include "platform/ui/controls/ControlsApi.h"
#include "platform/ui/dialog/DialogApi.h"
#include "platform/ui/shell/ShellUiApi.h"
#include "platform/ui/window/InputApi.h"
#include "platform/ui/window/WindowStyles.h"
#include "platform_ui/UiTestSupport.h"
#include "source_vk/vkUiUtils/CBlankDlg.h"
#include "source_vk/vkUiUtils/CMessageBoxDlg.h"
#include "source_vk/vkUiUtils/DialogStack.h"
#include "source_vk/vkUiUtils/MessageBoxes.h"
#include "source_vk/vkUiUtils/MessageDisplay.h"
#include "source_vk/vkutils/TicTimer.h"
#include "vkuiutils/ToolkitTestSupport.h"

namespace {

// Runs real message boxes and answers them from inside their own modal loops. A test makes a
// ShownBoxes, then a BoxProbe, and only then calls the box function, which returns once the
// probe's action has tapped a button, pressed a key or posted a cancel. The probe gets in through
// the window creation hook and a timer, so its action runs when the box starts to serve messages.
// What the action saw is carried out in captured locals and checked after the call. The later
// tests reach the same boxes through the installed message reporter and put the toolkit's start-up
// state back when they end.
constexpr UINT_PTR kProbeTimer = 4711;

// Reads at most 255 characters and the terminator. The buffer starts zeroed, so a window without
// text gives an empty string.
std::u16string textOf(HWND window)
{
    WCHAR text[256] {};
    GetWindowTextW(window, text, 256);
    return text;
}

// Button records have consecutive control ids from kBoxFirstButtonId, so record 3 is that id plus
// 3. The result is null where the box has no such control, which look() checks for.
HWND recordControl(HWND box, int record)
{
    return GetDlgItem(box, static_cast<int>(kBoxFirstButtonId) + record);
}

// In screen coordinates, as GetWindowRect gives them, with halves cut off: edges 10 and 61 give
// 35.
POINT centreOf(HWND window)
{
    RECT r {};
    GetWindowRect(window, &r);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// Runs the action once the next message box of the thread is up, inside the box's own loop.
class BoxProbe {
public:
    using Action = std::function<void(HWND box)>;
    // The action, the fired flag and the earlier hook are static because the hook and the timer
    // procedure are plain functions. Probes must therefore follow one another and never overlap: a
    // second one made while the first lives would replace its action and store this same hook as
    // the previous one, which would then call itself.
    explicit BoxProbe(Action action)
    {
        action_ = std::move(action);
        fired_ = false;
        previous_ = platform::ui::setWindowCreationHook(hook);
    }
    // Must run after the box call has returned, since the action usually captures the test's
    // locals by reference. Putting the earlier hook back first means no new window reaches an
    // empty action through this probe.
    ~BoxProbe()
    {
        platform::ui::setWindowCreationHook(previous_);
        action_ = nullptr;
    }
    BoxProbe(const BoxProbe&) = delete;
    BoxProbe& operator=(const BoxProbe&) = delete;
    // Stays readable after the probe is gone, until the next probe's constructor clears it.
    static bool fired() { return fired_; }

private:
    // Called while a window is being created, too early to look at its controls. It only sets a
    // timer of 0 ms, whose message is served by the loop that runs once the dialog is up. The
    // earlier hook still sees each window first.
    static void hook(HWND window)
    {
        if (previous_)
            previous_(window);
        if (uitest::isTopLevelDialog(window))
            SetTimer(window, kProbeTimer, 0, fire);
    }
    // Runs in the message loop that serves the dialog. A dialog without the box's text control is
    // not a message box and is passed over, so the probe keeps waiting for the next one.
    static void fire(HWND window, UINT, UINT_PTR id, DWORD)
    {
        KillTimer(window, id);
        if (fired_ || !GetDlgItem(window, static_cast<int>(kBoxTextId)))
            return;
        // Set before the action runs, because an action may pump messages itself. A timer that
        // comes in meanwhile, or a later box under the same probe, then does not run the action
        // again.
        fired_ = true;
        if (action_)
            action_(window);
    }
    static inline Action action_;
    static inline bool fired_ = false;
    static inline platform::ui::WindowCreationHook previous_ = nullptr;
};

// A device whose boxes are shown, with the theme and the message windows given back afterwards.
struct ShownBoxes {
    // The shell records are emptied here so that a test finds only what its own boxes recorded.
    explicit ShownBoxes(int width = 480, int height = 640) : device(width, height)
    {
        platform::ui::setMessageBoxesShown(true);
        platform::ui::takeShellRecords();
    }
    // The body runs before the members are destroyed, so the messages still queued are delivered
    // while the device and the theme are alive.
    ~ShownBoxes()
    {
        platform::ui::setMessageBoxesShown(false);
        setMessageParentWindow(nullptr);
        uitest::pump();
    }
    uitest::UiDevice device;
    uitest::SavedTheme theme;
};

// What a box shows: each button record's caption ("" hidden), the record with the focus.
struct Seen {
    std::vector<std::u16string> buttons;
    int focus = -1;
};

// Goes through all five records, whether the box type uses them or not, so an unexpected button
// shows up as a caption where the test wants an empty one. The focus stays -1 when no record has
// it.
Seen look(HWND box)
{
    Seen seen;
    for (int i = 0; i < 5; ++i) {
        HWND button = recordControl(box, i);
        seen.buttons.push_back(button && IsWindowVisible(button) ? textOf(button) : u"");
        if (button && GetFocus() == button)
            seen.focus = i;
    }
    return seen;
}

// Runs one box to its end and returns its answer. The action has to bring about that end, or the
// call does not return. The check of fired() tells a box that was really shown from an answer
// given without one.
int runBox(UINT style, bool yesToAll, bool noToAll, const BoxProbe::Action& action)
{
    BoxProbe probe(action);
    MessageBoxOptions options;
    options.yesToAll = yesToAll;
    options.noToAll = noToAll;
    const int answer = toolkitMessageBox(nullptr, u"Replace the file?", u"Files", style, options);
    EXPECT_TRUE(BoxProbe::fired());
    return answer;
}

TEST(MessageBox, ButtonsFocusAndAnswersOfEveryType)
{
    ShownBoxes shown;
    const char16_t* Y = u"Yes";
    const char16_t* N = u"No";
    const char16_t* C = u"Cancel";
    const char16_t* YA = u"Yes to All";
    const char16_t* NA = u"No to All";
    // The captions, answers and focus are all indexed by button record, not by position on the
    // screen. In the plain MB_YESNO case "Yes" is record 3 and "No" is record 4, while MB_YESNO
    // with only "Yes to All" moves them to records 1 and 2.
    struct Case {
        UINT style;
        bool yesToAll;
        bool noToAll;
        std::vector<const char16_t*> captions;  // by record, "" hidden
        std::vector<int> answers;               // by record, of the shown ones
        int focus;
        int enter;
    } cases[] = {
            {MB_OK, false, false, {u"", u"Close", u"", u"", u""}, {0, 1, 0, 0, 0}, 1, IDOK},
            {MB_OKCANCEL, false, false, {u"", u"", u"", u"Ok", C}, {0, 0, 0, IDOK, IDCANCEL}, 3, IDOK},
            {MB_OKCANCEL | MB_DEFBUTTON2, false, false, {u"", u"", u"", u"Ok", C}, {0, 0, 0, 1, 2}, 4, IDCANCEL},
            {MB_ABORTRETRYIGNORE, false, false, {u"Abort", u"Retry", u"Ignore", u"", u""}, {3, 4, 5, 0, 0}, 0, IDABORT},
            {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, false, false, {u"Abort", u"Retry", u"Ignore", u"", u""}, {3, 4, 5, 0, 0},
             2, IDIGNORE},
            // Without "No to All" Cancel takes the focus, yet Enter answers with the first default.
            {MB_YESNOCANCEL, false, false, {Y, N, C, u"", u""}, {6, 7, 2, 0, 0}, 2, IDYES},
            {MB_YESNOCANCEL | MB_DEFBUTTON2, false, false, {Y, N, C, u"", u""}, {6, 7, 2, 0, 0}, 2, IDNO},
            {MB_YESNOCANCEL, true, true, {Y, N, C, YA, NA}, {6, 7, 2, 24, 25}, 0, IDYES},
            {MB_YESNOCANCEL | MB_DEFBUTTON3, false, true, {Y, N, C, u"", NA}, {6, 7, 2, 0, 25}, 2, IDCANCEL},
            {MB_YESNO | MB_ICONQUESTION, false, false, {u"", u"", u"", Y, N}, {0, 0, 0, 6, 7}, 3, IDYES},
            {MB_YESNO | MB_DEFBUTTON2, false, false, {u"", u"", u"", Y, N}, {0, 0, 0, 6, 7}, 4, IDNO},
            {MB_YESNO, true, true, {YA, u"", NA, Y, N}, {24, 0, 25, 6, 7}, 3, IDYES},
            {MB_YESNO, true, false, {YA, Y, N, u"", u""}, {24, 6, 7, 0, 0}, 1, IDYES},
            {MB_YESNO | MB_DEFBUTTON2, false, true, {NA, Y, N, u"", u""}, {25, 6, 7, 0, 0}, 2, IDNO},
            {MB_RETRYCANCEL, false, false, {u"", u"", u"", u"Retry", C}, {0, 0, 0, 4, 2}, 3, IDRETRY},
            {MB_RETRYCANCEL | MB_DEFBUTTON3, false, false, {u"", u"", u"", u"Retry", C}, {0, 0, 0, 4, 2}, 4, IDCANCEL},
            // No buttons and no default: Enter does nothing, the title bar's Cancel answers 2.
            {0x7, false, false, {u"", u"", u"", u"", u""}, {0, 0, 0, 0, 0}, -1, IDCANCEL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.style << " " << c.yesToAll << c.noToAll);
        Seen seen;
        // The first run of each case looks at the fresh box and then presses Enter. Its answer can
        // differ from the focused button's, so the focus and the Enter answer are checked apart.
        const int enter = runBox(c.style, c.yesToAll, c.noToAll, [&](HWND box) {
            seen = look(box);
            // The probe killed its own timer before it called this action, so the same timer id is
            // free to be used again on the box.
            platform::ui::pressKey(VK_RETURN);
            // A box that Enter leaves open is closed by Cancel once the key went through.
            SetTimer(box, kProbeTimer, 0, [](HWND w, UINT, UINT_PTR id, DWORD) {
                KillTimer(w, id);
                PostMessageW(w, WM_COMMAND, IDCANCEL, 0);
            });
        });
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(seen.buttons[i], std::u16string(c.captions[i])) << "record " << i;
        EXPECT_EQ(seen.focus, c.focus);
        EXPECT_EQ(enter, c.enter);
        // A tap ends the box, so each shown button gets a box of its own. MB_YESNO with both
        // to-all options has the answers 24, 0, 25, 6, 7: record 1 is skipped and four more boxes
        // are run after the one for Enter.
        for (int i = 0; i < 5; ++i) {
            if (c.answers[i] == 0)
                continue;
            EXPECT_EQ(runBox(c.style, c.yesToAll, c.noToAll,
                             [i](HWND box) { platform::ui::tap(centreOf(recordControl(box, i))); }),
                      c.answers[i])
                    << "record " << i;
        }
    }
}

TEST(MessageBox, CaptionIconBeepAndText)
{
    ShownBoxes shown;
    // The title "Warning" ORs 0x30 into the style, and both icon and beep follow the result.
    // MB_ICONSTOP gives 0x10 | 0x30 = 0x30, an exclamation box, while MB_ICONINFORMATION gives
    // 0x40 | 0x30 = 0x70, which matches no icon. An empty caption counts as "Warning" too.
    struct Case {
        const char16_t* caption;
        UINT style;
        const char16_t* title;
        UINT icon;         // the icon picture shown, 0 none
        const char* beep;  // the beep recorded, or none
    } cases[] = {
            {u"Files", MB_ICONSTOP, u"Files", kBoxStopIconId, "MessageBeep 0x00000010"},
            {u"Files", MB_ICONQUESTION, u"Files", kBoxQuestionIconId, "MessageBeep 0x00000020"},
            {u"Files", MB_ICONINFORMATION, u"Files", kBoxInformationIconId, "MessageBeep 0x00000040"},
            {u"Files", MB_OK, u"Files", 0, "MessageBeep 0x00000000"},
            // A box captioned "Warning" gets the exclamation bits added to its own.
            {u"", MB_OK, u"Warning", kBoxExclamationIconId, "MessageBeep 0x00000030"},
            {u"Warning", MB_ICONSTOP, u"Warning", kBoxExclamationIconId, "MessageBeep 0x00000030"},
            {u"Warning", MB_ICONINFORMATION, u"Warning", 0, nullptr},  // 0x70: neither icon nor beep
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.style << " " << (c.caption[0] ? "captioned" : "empty"));
        // Drops the beeps of the case before, since the records gather until they are taken.
        platform::ui::takeShellRecords();
        std::u16string title;
        std::u16string text;
        std::vector<UINT> icons;
        int textLeft = -1;
        BoxProbe probe([&](HWND box) {
            title = textOf(box);
            text = textOf(GetDlgItem(box, static_cast<int>(kBoxTextId)));
            // Every visible icon is gathered, not just the expected one, so a box showing two
            // pictures at once fails the comparison.
            for (UINT id : {kBoxStopIconId, kBoxInformationIconId, kBoxQuestionIconId, kBoxExclamationIconId}) {
                if (IsWindowVisible(GetDlgItem(box, static_cast<int>(id))))
                    icons.push_back(id);
            }
            // The text's left edge is turned from screen to client coordinates, so that the
            // position of the box on the screen does not enter into the check for 10.
            RECT r {};
            GetWindowRect(GetDlgItem(box, static_cast<int>(kBoxTextId)), &r);
            POINT at {r.left, r.top};
            ScreenToClient(box, &at);
            textLeft = at.x;
            // Posted rather than sent: the action finishes its reading before the box handles the
            // cancel.
            PostMessageW(box, WM_COMMAND, IDCANCEL, 0);
        });
        toolkitMessageBox(nullptr, u"Save & exit?", c.caption, c.style, MessageBoxOptions {});
        EXPECT_EQ(title, c.title);
        EXPECT_EQ(text, u"Save && exit?") << "the ampersand is shown, not an underline";
        EXPECT_EQ(icons, c.icon ? std::vector<UINT> {c.icon} : std::vector<UINT> {});
        if (!c.icon) {
            EXPECT_EQ(textLeft, 10) << "without an icon the text takes the box's width";
        }
        // Other shell calls may be recorded as well, so only the entries that begin with
        // "MessageBeep" are compared. A null beep in the table asks for none at all.
        const std::vector<std::string> records = platform::ui::takeShellRecords();
        std::vector<std::string> beeps;
        for (const std::string& r : records) {
            if (r.rfind("MessageBeep", 0) == 0)
                beeps.push_back(r);
        }
        EXPECT_EQ(beeps, c.beep ? std::vector<std::string> {c.beep} : std::vector<std::string> {});
    }
}

// Without an open dialog or a message window the box is owned by the desktop, and answers.
TEST(MessageBox, BoxWithoutParentAnswersItsButton)
{
    ShownBoxes shown;
    BoxProbe probe([](HWND box) { platform::ui::tap(centreOf(recordControl(box, 1))); });
    EXPECT_EQ(toolkitMessageBoxNoParent(u"Copied", u"Files", MB_OK), IDOK);
    EXPECT_TRUE(BoxProbe::fired());
    // A modal dialog disables its owner while it runs. With the desktop as owner, a box that left
    // it disabled would spoil the tests that follow.
    EXPECT_TRUE(IsWindowEnabled(GetDesktopWindow()));
}

TEST(MessageBox, TimeOutLockedButtonsAndCheckBox)
{
    ShownBoxes shown;
    bool locked = false;
    ULONGLONG start = 0;
    ULONGLONG waited = 0;
    {
        BoxProbe probe([&](HWND box) {
            locked = !IsWindowEnabled(recordControl(box, 1));
            // The check on IDCANCEL is made only where the box has such a control. It has to be
            // locked as well, or it would offer a way out before the time is up.
            if (HWND cancel = GetDlgItem(box, IDCANCEL))
                locked = locked && !IsWindowEnabled(cancel);
            platform::ui::tap(centreOf(recordControl(box, 1)));  // refused: the buttons are locked
            // The clock moves on while the box waits, until the time-out ends its run.
            auto* dialog = static_cast<CDialog*>(CWnd::FromHandlePermanent(box));
            // Each step moves the clock on by 50 and then gives the box up to 50 short real waits
            // to notice it. ContinueModal turns false when the box's run has ended, which happens
            // inside this nested pump, and both loops then stop. The limit of 40 steps keeps a box
            // that does not time out from holding the loop forever.
            for (int step = 0; step < 40 && dialog->ContinueModal(); ++step) {
                Sleep(50);
                for (int poll = 0; poll < 50 && dialog->ContinueModal(); ++poll) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    uitest::pump();
                }
            }
            waited = platform::VirtualClock::now() - start;
        });
        MessageBoxOptions options;
        options.timeOut = 250;
        options.lockButtons = true;
        // On the virtual clock from before the box counts its time, so that a loaded machine
        // cannot end the time-out on real time before the box was looked at.
        platform::VirtualClock::enable();
        // Taken before the call, so the measured wait covers the whole time-out. The action reads
        // this variable by reference once the box is up.
        start = platform::VirtualClock::now();
        EXPECT_EQ(toolkitMessageBox(nullptr, u"Saving", u"Files", MB_OK, options), IDOK);
    }
    platform::VirtualClock::disable();
    EXPECT_TRUE(locked);
    // Steps of 50 reach 250 on the fifth, and the upper limit leaves about three more steps for
    // the box to react. The lower limit also shows that the tap did nothing: an accepted tap would
    // have ended the box with the same IDOK well before 250.
    EXPECT_GE(waited, 250u);
    EXPECT_LE(waited, 400u);
    resetTicTimerForTests();

    for (bool check : {false, true}) {
        bool checkShown = false;
        BoxProbe probe([&](HWND box) {
            HWND checkBox = GetDlgItem(box, static_cast<int>(kBoxCheckId));
            checkShown = IsWindowVisible(checkBox);
            if (check)
                platform::ui::tap(centreOf(checkBox));
            platform::ui::tap(centreOf(recordControl(box, 1)));
        });
        // Starts as the opposite of the expected value, so the box has to write it in both runs.
        // In the first run it begins true, nobody taps the check box, and false must come back:
        // the box does not take its first state from this variable.
        bool result = !check;
        MessageBoxOptions options;
        options.checkResult = &result;
        EXPECT_EQ(toolkitMessageBox(nullptr, u"Saved", u"Files", MB_OK, options), IDOK);
        EXPECT_TRUE(checkShown);
        EXPECT_EQ(result, check);
    }
}

TEST(MessageBox, ModelessBoxAnswersAtOnceAndGoesWhenClosed)
{
    ShownBoxes shown;
    MessageBoxOptions options;
    options.modeless = true;
    // The answer is IDCANCEL whatever button is pressed later, because the call returns while the
    // box is still open. The caller learns nothing of the user's choice.
    EXPECT_EQ(toolkitMessageBox(nullptr, u"Copied", u"Files", MB_OK, options), IDCANCEL);
    ASSERT_EQ(CModelessMessageBoxDlg::openCount(), 1u);
    HWND box = FindWindowW(nullptr, u"Files");
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(IsWindowVisible(box));
    EXPECT_TRUE(GetWindowLongW(box, GWL_EXSTYLE) & WS_EX_TOPMOST);
    platform::ui::tap(centreOf(recordControl(box, 1)));
    // No modal loop runs for this box, so the tap takes effect only when the test pumps.
    uitest::pump();
    EXPECT_FALSE(IsWindow(box));
    EXPECT_EQ(CModelessMessageBoxDlg::openCount(), 0u);
}

// A window that holds the pen is told to let go when a box opens.
TEST(MessageBox, TheCaptureIsCancelled)
{
    ShownBoxes shown;
    // Static because a lambda that serves as a window procedure cannot capture. It is set to zero
    // separately, since a static keeps its value when the test is run again in the same process.
    static int cancelled;
    cancelled = 0;
    ASSERT_TRUE(uitest::registerTestClass(u"KxCaptureHolder", [](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        cancelled += m == WM_CANCELMODE;
        return DefWindowProcW(w, m, wp, lp);
    }));
    HWND owner = CreateWindowExW(0, uitest::recordingClass(), u"", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr,
                                 nullptr, nullptr, nullptr);
    HWND child = CreateWindowExW(0, u"KxCaptureHolder", u"", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, owner, nullptr,
                                 nullptr, nullptr);
    // The child holds the capture, not the owner handed to the box. The cancel message therefore
    // has to reach the window that has the capture, and exactly once.
    SetCapture(child);
    BoxProbe probe([](HWND box) { PostMessageW(box, WM_COMMAND, IDCANCEL, 0); });
    toolkitMessageBox(owner, u"Card full", u"Files", MB_OK, MessageBoxOptions {});
    EXPECT_EQ(cancelled, 1);
    DestroyWindow(owner);
}

// Where no view or test takes input, no box is made: the text goes to standard error and every
// entry point answers 2 at once.
TEST(MessageBox, WithoutInputAnswersTwoAndWritesTheText)
{
    uitest::UiDevice device;
    ASSERT_FALSE(platform::ui::messageBoxesShown());
    BoxProbe probe([](HWND) { });
    // One call for each way in: the plain box, the box without a parent, the filtering box and the
    // modeless one. The first offers only Yes and No when shown, yet answers IDCANCEL here, so a
    // caller that asks a yes-or-no question must be ready for 2.
    const std::function<int()> calls[] = {
            [] { return toolkitMessageBox(nullptr, u"Card full", u"Files", MB_YESNO, MessageBoxOptions {}); },
            [] { return toolkitMessageBoxNoParent(u"Card full", u"Files", MB_OK | MB_DEFBUTTON2); },
            [] { return messageBoxWithFiltering(u"Card full", u"Files", MB_RETRYCANCEL, MessageBoxOptions {}); },
            [] {
                MessageBoxOptions options;
                options.modeless = true;
                return toolkitMessageBox(nullptr, u"Card full", u"Files", MB_OK, options);
            },
    };
    for (const auto& call : calls) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(call(), IDCANCEL);
        EXPECT_NE(testing::internal::GetCapturedStderr().find("Files: Card full"), std::string::npos);
    }
    EXPECT_FALSE(BoxProbe::fired());
}

// The filtering box serves the thread's messages up to 0x8000 while it waits.
TEST(MessageBoxWithFiltering, DropsMessage1848AndKeepsPrivateMessagesQueued)
{
    ShownBoxes shown;
    HWND target = CreateWindowExW(0, uitest::recordingClass(), u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                  nullptr, nullptr);
    static std::vector<UINT> arrived;
    arrived.clear();
    // The window procedure is replaced so that only messages from WM_USER up are noted; the
    // system's own messages to the window would blur the comparison. The plus sign turns the
    // lambda into the function pointer that the cast needs.
    auto previous = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
            target, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
                if (m >= WM_USER)
                    arrived.push_back(m);
                return DefWindowProcW(w, m, wp, lp);
            })));
    // All three messages are queued before the tap that ends the box. 1848 is 0x738, within the
    // served range and above WM_USER, so its absence from the list means it was dropped, not
    // filtered. 0x8001 lies just past the range, and the message posted after it must still
    // arrive.
    BoxProbe probe([&](HWND box) {
        PostMessageW(target, 1848, 0, 0);
        PostMessageW(target, 0x8001, 0, 0);
        PostMessageW(target, WM_USER + 1, 0, 0);
        platform::ui::tap(centreOf(recordControl(box, 4)));
    });
    EXPECT_EQ(messageBoxWithFiltering(u"Go on?", u"Files", MB_YESNO, MessageBoxOptions {}), IDNO);
    EXPECT_EQ(arrived, std::vector<UINT> {WM_USER + 1});
    MSG msg {};
    EXPECT_TRUE(PeekMessageW(&msg, target, 0x8001, 0x8001, PM_REMOVE)) << "a private message stays queued";
    // The earlier procedure goes back before the window is destroyed, so the noting lambda does
    // not see its last messages.
    SetWindowLongPtrW(target, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
    DestroyWindow(target);
}

TEST(MessageBoxWithFiltering, EndsOnQuitAndWhenTheBoxGoesWithItsOwner)
{
    ShownBoxes shown;
    {
        // The quit ends the box's loop with answer 0, which is no button's value. The box posts
        // the quit again with its code 7, so that the loop around it can end as well.
        BoxProbe probe([](HWND) { PostQuitMessage(7); });
        EXPECT_EQ(messageBoxWithFiltering(u"Go on?", u"Files", MB_YESNO, MessageBoxOptions {}), 0);
        MSG msg {};
        // Also takes the quit off the queue. Left there, it would end the boxes of the cases below
        // before they were answered.
        ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << "the quit is posted again";
        EXPECT_EQ(msg.wParam, 7u);
    }
    struct Case {
        bool answered;  // a button was pressed before the owner went
        int result;
    } cases[] = {{false, IDCANCEL}, {true, IDYES}};
    for (const Case& c : cases) {
        HWND owner = CreateWindowExW(0, uitest::recordingClass(), u"", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100,
                                     nullptr, nullptr, nullptr, nullptr);
        // The filtering box has no parent argument: it takes its owner from here.
        setMessageParentWindow(owner);
        BoxProbe probe([&](HWND box) {
            EXPECT_EQ(GetWindow(box, GW_OWNER), owner);
            if (c.answered)
                SendMessageW(box, WM_COMMAND, kBoxFirstButtonId + 3, 0);
            // Destroying an owner destroys the windows it owns, so the box disappears while its
            // own loop is still running. The loop has to notice this and return.
            DestroyWindow(owner);
        });
        EXPECT_EQ(messageBoxWithFiltering(u"Go on?", u"Files", MB_YESNO, MessageBoxOptions {}), c.result);
        setMessageParentWindow(nullptr);
    }
}

TEST(MessageDisplay, InstallsItselfForItsLifetime)
{
    // The toolkit is stopped first so that the reporter and translator noted next are the
    // fallbacks, not the toolkit's display. It is started again at the end because other tests use
    // the installed reporter.
    stopToolkit();
    const MessageReporter* fallbackReporter = getMessageReporter();
    const TextTranslator* fallbackTranslator = getTextTranslator();
    {
        MessageDisplay display;
        EXPECT_EQ(getMessageReporter(), &display);
        EXPECT_EQ(getTextTranslator(), &display);
        // The part from "@@" on is not shown text and is dropped, in the wide and the narrow call
        // alike. A lone ampersand, by contrast, passes through prepareText unchanged.
        EXPECT_EQ(getTextTranslator()->translate(u"Close@@button"), CString(u"Close"));
        EXPECT_EQ(getTextTranslator()->translateA("Close@@button"), CString(u"Close"));
        EXPECT_EQ(getMessageReporter()->prepareText(u"a & b"), CString(u"a & b"));
    }
    EXPECT_EQ(getMessageReporter(), fallbackReporter);
    EXPECT_EQ(getTextTranslator(), fallbackTranslator);
    startToolkit();
    EXPECT_NE(getMessageReporter(), fallbackReporter);
}

// The start-up call installs the display and the wait-cursor hook once; stopping takes both away.
TEST(ToolkitStartup, InstallsTheDisplayAndTheWaitCursorHook)
{
    stopToolkit();
    EXPECT_EQ(getWaitCursorHook(), nullptr);
    const MessageReporter* fallback = getMessageReporter();
    startToolkit();
    auto* display = dynamic_cast<MessageDisplay*>(getMessageReporter());
    ASSERT_NE(display, nullptr);
    // The display serves as both reporter and translator. The cast gives the address of its
    // translator part, which may differ from that of the whole object.
    EXPECT_EQ(getTextTranslator(), static_cast<TextTranslator*>(display));
    void* hook = getWaitCursorHook();
    EXPECT_NE(hook, nullptr);
    // A second start must keep the same display and hook. Starts are not counted either: the
    // single stop below undoes both.
    startToolkit();
    EXPECT_EQ(getMessageReporter(), display);
    EXPECT_EQ(getWaitCursorHook(), hook);
    stopToolkit();
    EXPECT_EQ(getMessageReporter(), fallback);
    EXPECT_EQ(getWaitCursorHook(), nullptr);
    startToolkit();
}

TEST(MessageDisplay, AskShowsAYesNoQuestionWithTheFlagsButtons)
{
    ShownBoxes shown;
    // Flag 0x1 adds the two to-all buttons, and 0x10000 moves the focus from "Yes" (record 3) to
    // "No" (record 4). With 0x10001 both hold: the focus is on record 4, and a tap on record 2,
    // "No to All", answers 25.
    struct Case {
        unsigned flags;
        int record;  // tapped
        int focus;
        bool toAll;
        int answer;
    } cases[] = {
            {0, 4, 3, false, IDNO},
            {0x10000, 3, 4, false, IDYES},
            {0x1, 0, 3, true, 24},
            {0x10001, 2, 4, true, 25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        Seen seen;
        std::u16string title;
        bool question = false;
        BoxProbe probe([&](HWND box) {
            seen = look(box);
            title = textOf(box);
            question = IsWindowVisible(GetDlgItem(box, static_cast<int>(kBoxQuestionIconId)));
            platform::ui::tap(centreOf(recordControl(box, c.record)));
        });
        EXPECT_EQ(getMessageReporter()->ask(u"Overwrite?", c.flags), c.answer);
        EXPECT_EQ(seen.focus, c.focus);
        EXPECT_EQ(seen.buttons[0], c.toAll ? u"Yes to All" : u"");
        EXPECT_EQ(seen.buttons[2], c.toAll ? u"No to All" : u"");
        EXPECT_EQ(title, u"Warning");
        EXPECT_TRUE(question);
    }
}

// Without a message window a message goes to the system's box, captioned by its kind; with one,
// the window gets a copy of the text and shows it in the toolkit's box.
TEST(MessageDisplay, MessagesOfEachKindWithAndWithoutAMessageWindow)
{
    // The low digits of the type are the icon bits: 0x30 exclamation, 0x40 information, 0x10 stop.
    // A debug report is expected to look just like a warning on both ways.
    struct Case {
        void (MessageReporter::*show)(const CString&);
        const char* caption;
        const char* type;
        UINT icon;
    } cases[] = {
            {&MessageReporter::showWarning, "Warning", "0x40030", kBoxExclamationIconId},
            {&MessageReporter::showInfo, "Info", "0x40040", kBoxInformationIconId},
            {&MessageReporter::showError, "Error", "0x40010", kBoxStopIconId},
            {&MessageReporter::reportDebug, "Warning", "0x40030", kBoxExclamationIconId},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        {
            // This device belongs to the part without a message window and is gone before
            // ShownBoxes makes its own. Boxes are not shown here, so the text can be read back
            // from standard error.
            uitest::UiDevice device;
            testing::internal::CaptureStderr();
            (getMessageReporter()->*c.show)(u"Card full");
            const std::string err = testing::internal::GetCapturedStderr();
            EXPECT_NE(err.find(std::string("\"") + c.caption + "\" (type " + c.type + "): Card full"),
                      std::string::npos)
                    << err;
        }
        ShownBoxes shown;
        CBlankDlg window(messageBoxTemplates());
        ASSERT_TRUE(window.Create(getScreenTemplateId(messageBoxTemplates())));
        setMessageParentWindow(window.m_hWnd);
        std::u16string title;
        bool icon = false;
        BoxProbe probe([&](HWND box) {
            title = textOf(box);
            icon = IsWindowVisible(GetDlgItem(box, static_cast<int>(c.icon)));
            PostMessageW(box, WM_COMMAND, IDCANCEL, 0);
        });
        (getMessageReporter()->*c.show)(u"Card full");
        EXPECT_FALSE(BoxProbe::fired()) << "the message window shows it when it gets to it";
        // The window's message is served here. It opens a modal box inside this pump, which goes
        // on only after the probe has cancelled that box.
        uitest::pump();
        EXPECT_TRUE(BoxProbe::fired());
        // Widens the plain ASCII caption character by character to compare it with the box's
        // title.
        EXPECT_EQ(title, std::u16string(c.caption, c.caption + std::char_traits<char>::length(c.caption)));
        EXPECT_TRUE(icon);
        window.DestroyWindow();
    }
}

// Only a copy the toolkit handed out is shown, and only once: another sender's 41913 shows nothing.
TEST(MessageDisplay, AMessageWindowShowsOnlyTextsHandedToIt)
{
    uitest::UiDevice device;
    uitest::SavedTheme theme;  // the toolkit's resources, which the window's template comes from
    CBlankDlg window(messageBoxTemplates());
    ASSERT_TRUE(window.Create(getScreenTemplateId(messageBoxTemplates())));
    // A real string that stays alive through the pump, so the silence comes from the window's
    // refusal and not from a pointer gone stale. The second message carries a number that is no
    // string at all and must not be read as one.
    CString stranger(u"Not handed out");
    testing::internal::CaptureStderr();
    PostMessageW(window.m_hWnd, kShowMessageOfKind, kMessageWarning, reinterpret_cast<LPARAM>(&stranger));
    PostMessageW(window.m_hWnd, kShowMessageOfKind, kMessageError, 12345);
    uitest::pump();
    // Boxes are not shown in this test, so a text that was accepted would have been written to
    // standard error. Empty output means neither message was displayed.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    window.DestroyWindow();
}

}  // namespace
