// The keyboard host: the keyboards it runs one after the other as each one asks, what it carries
// from one to the next, and the launch of the host for a tapped control.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/Utf8.h"
#include "platform/ui/window/WindowApi.h"
#include "platform_ui/UiTestSupport.h"
#include "source_vk/vkUiUtils/DialogTemplates.h"
#include "source_vk/vkUiUtils/SoftKeyboardLaunch.h"
#include "source_vk/vkUiUtils/controls/CZelEdit.h"
#include "source_vk/vkUiUtils/keyboard/KeyboardBkgndDlg.h"
#include "source_vk/vkUiUtils/keyboard/KeyboardLayouts.h"
#include "source_vk/vkUiUtils/keyboard/KeyInputMFCDlg.h"
#include "vkuiutils/ToolkitTestSupport.h"
#include "vkuiutils/keyboard/ModalSteps.h"

namespace {

// How one fake keyboard ends.
struct Ending {
    // From the script rows: 0 ends the run, 1 asks for the next variant, 2 switches between
    // letters and digits, and other codes such as 7 or -1 start the same keyboard again.
    int exitCode;
    INT_PTR result = IDCANCEL;
    const char16_t* text = nullptr;  // typed: becomes the keyboard's text, selection (1, 2)
};

// A fake keyboard per pass, ending as the script says; records what each was started with.
struct FakeKeyboards {
    // The runner captures this object by pointer, so the object has to stay where it was
    // constructed for as long as the runner is installed. The destructor removes the runner, which
    // is why the tests keep the object in a scope around the run.
    explicit FakeKeyboards(std::vector<Ending> script) : endings(std::move(script))
    {
        KeyboardBkgndDlg::setPassRunner([this](KeyboardPass& pass, CWnd*, HWND, HWND) {
            std::string seen = "layout " + std::to_string(pass.layout);
            // The text part is left out when the pass arrives without text, so most expected
            // strings hold just layout and variant. With text, a pass reads: layout 11 with "ab"
            // 1-2 variant 2.
            if (!pass.text.IsEmpty())
                seen += " with \"" + platform::utf16ToUtf8Lossy(pass.text.str()) + "\" " +
                        std::to_string(pass.selectionStart) + "-" + std::to_string(pass.selectionEnd);
            // Recorded before the ending is looked up, so the count already includes this pass:
            // the first pass has size 1 and takes endings[0]. Past the end of the script the
            // fallback code 0 stops the loop instead of letting it run on.
            passes.push_back(seen + " variant " + std::to_string(getKeyboardKind()));
            // A keyboard that keeps asking for more than the script holds is a failure of the loop.
            const Ending ending = passes.size() <= endings.size() ? endings[passes.size() - 1] : Ending {0};
            if (passes.size() > endings.size())
                ADD_FAILURE() << "a keyboard more than expected";
            pass.exitCode = ending.exitCode;
            pass.result = ending.result;
            // Without scripted text the pass keeps the text and selection it was given, so a
            // keyboard that types nothing hands them back unchanged.
            if (ending.text) {
                pass.text = ending.text;
                pass.selectionStart = 1;
                pass.selectionEnd = 2;
            }
        });
    }
    ~FakeKeyboards() { KeyboardBkgndDlg::setPassRunner(nullptr); }

    std::vector<Ending> endings;
    std::vector<std::string> passes;
};

// A control that reports an input kind, as the themed edit does.
int targetKind = 0;
// Answers with the global targetKind, so a test has to set it before the host runs. The value
// survives from one test to the next, which is why the tests that depend on it set it themselves.
LRESULT kindProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kEditGetInputKindMessage)
        return targetKind;
    return DefWindowProcW(window, message, wParam, lParam);
}

class KeyboardHostTest : public ::testing::Test {
protected:
    KeyboardHostTest()
    {
        EXPECT_TRUE(uitest::registerTestClass(u"KeyboardHostTestTarget", kindProc));
        target_ = CreateWindowExW(0, u"KeyboardHostTestTarget", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                  nullptr, nullptr);
        // The variants 2, 4 and 8 to switch between, starting at 2.
        settings_.setInt(2024, KEYBOARD_VARIANT_LATIN, false);
        // 0x0E is 2 + 4 + 8, so variant 1 is not in the set and a switch from 8 comes round to 2.
        settings_.setInt(2026, 0x0E, false);
        setKeyboardSettings(&settings_);
    }
    ~KeyboardHostTest() override
    {
        // Has to happen in the destructor body: settings_ is a member and is destroyed only after
        // the body has run, so the pointer is withdrawn while the store still exists.
        setKeyboardSettings(nullptr);
        DestroyWindow(target_);
    }

    // Members are built in this order and destroyed in reverse, so the device exists before the
    // settings store and the window that use it, and outlives the store.
    uitest::UiDevice device_;
    uitest::SavedTheme theme_;
    SettingsStore settings_ {u"\\Field\\TARVEN_Field.ini"};
    HWND target_ = nullptr;
};

}  // namespace

// Each row scripts how its keyboards end and compares the passes the host made of it. For override
// 5 and the codes 2, 2, 0, the kind gives layout 4, the first switch goes to 11, the second
// returns to 4, and 0 ends the run.
TEST_F(KeyboardHostTest, RunsKeyboardsUntilOneIsDone)
{
    struct Case {
        const char* name;
        int override;    // 0: the target's kind
        int targetKind;
        std::vector<Ending> endings;
        std::vector<std::string> passes;
        INT_PTR result;
        // An empty string is not the same as null here: a run ended with IDOK writes its text even
        // when nothing was typed, while a cancelled run must not touch the caller's string.
        const char16_t* resultText;  // null: left alone
    } cases[] = {
            {"done at once", 0, 23, {{0, IDOK}}, {"layout 16 variant 2"}, IDOK, u""},
            {"letters to digits and back", 5, 0, {{2}, {2}, {0}},
             {"layout 4 variant 2", "layout 11 variant 2", "layout 4 variant 2"}, IDCANCEL, nullptr},
            {"digits to letters and back", 18, 0, {{2}, {2}, {0}},
             {"layout 11 variant 2", "layout 0 variant 2", "layout 11 variant 2"}, IDCANCEL, nullptr},
            {"the field's numeric kind comes back", 0, 23, {{2}, {2}, {0}},
             {"layout 16 variant 2", "layout 0 variant 2", "layout 16 variant 2"}, IDCANCEL, nullptr},
            {"a field that does not answer", 0, 0, {{2}, {0}}, {"layout 0 variant 2", "layout 11 variant 2"},
             IDCANCEL, nullptr},
            {"variants switch in the set", 11, 0, {{1}, {1}, {1}, {0}},
             {"layout 10 variant 2", "layout 10 variant 4", "layout 10 variant 8", "layout 10 variant 2"}, IDCANCEL,
             nullptr},
            {"an unknown exit code repeats the keyboard", 11, 0, {{7}, {-1}, {0}},
             {"layout 10 variant 2", "layout 10 variant 2", "layout 10 variant 2"}, IDCANCEL, nullptr},
            {"the text goes on to the next keyboard and out", 11, 0, {{2, IDCANCEL, u"ab"}, {0, IDOK, u"abc"}},
             {"layout 10 variant 2", "layout 11 with \"ab\" 1-2 variant 2"}, IDOK, u"abc"},
            {"a cancelled run gives no text", 11, 0, {{1, IDCANCEL, u"ab"}, {0, IDCANCEL}},
             {"layout 10 variant 2", "layout 10 with \"ab\" 1-2 variant 4"}, IDCANCEL, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        targetKind = c.targetKind;
        FakeKeyboards keyboards(c.endings);
        // A marker no keyboard types, so that a result cleared by mistake can be told from one
        // that was left alone.
        CString result = u"untouched";
        KeyboardBkgndDlg host(nullptr, nullptr, target_, &result);
        host.setInputKindOverride(c.override);
        EXPECT_EQ(host.runKeyboards(), c.result);
        EXPECT_EQ(keyboards.passes, c.passes);
        EXPECT_EQ(result, c.resultText ? CString(c.resultText) : CString(u"untouched"));
    }
}

// With no window to ask for a kind, the host behaves as for a field that answers 0: layout 0
// first, then 11 after the switch.
TEST_F(KeyboardHostTest, WithoutATargetTheLettersOpen)
{
    FakeKeyboards keyboards({{2}, {0}});
    KeyboardBkgndDlg host(nullptr, nullptr, nullptr);
    EXPECT_EQ(host.runKeyboards(), IDCANCEL);
    EXPECT_EQ(keyboards.passes, (std::vector<std::string> {"layout 0 variant 2", "layout 11 variant 2"}));
}

TEST_F(KeyboardHostTest, OpenedForATappedControlEndsWithTheKeyboardsResult)
{
    // The host's templates have the size the dialog base checks: no size complaint on any screen.
    const struct {
        UINT id;
        SIZE size;
    } templates[] = {{173, {137, 183}}, {175, {183, 137}}, {174, {183, 137}}, {131, {315, 166}}};
    for (const auto& t : templates) {
        // Measured in dialog units, not pixels, so the expected sizes do not depend on the font or
        // the screen.
        const SIZE size = getTemplateDialogUnits(nullptr, t.id);
        EXPECT_EQ(size.cx, t.size.cx) << t.id;
        EXPECT_EQ(size.cy, t.size.cy) << t.id;
    }

    installKeyboardHost();
    HWND dialog = CreateWindowExW(0, uitest::recordingClass(), u"", WS_POPUP | WS_VISIBLE, 0, 0, 480, 640, nullptr,
                                  nullptr, nullptr, nullptr);
    // Kind 3 stands for layout 2. The first launch passes 0 and so takes it from the target; the
    // second passes 11, which wins over the target's 3 and gives layout 10.
    targetKind = 3;
    {
        FakeKeyboards keyboards({{0, IDOK}});
        EXPECT_EQ(openKeyboardFor(dialog, target_, 0), IDOK);
        EXPECT_EQ(keyboards.passes, (std::vector<std::string> {"layout 2 variant 2"}));
    }
    {
        FakeKeyboards keyboards({{2}, {0, IDCANCEL}});
        EXPECT_EQ(openKeyboardFor(dialog, target_, 11), IDCANCEL);
        EXPECT_EQ(keyboards.passes, (std::vector<std::string> {"layout 10 variant 2", "layout 11 variant 2"}));
    }
    installKeyboardHost();  // as the toolkit's start-up left it
    DestroyWindow(dialog);
}

// No fake runner is installed here, so the real keyboards open and the text has to pass through
// their own edit controls, across the switch and back into the field.
TEST_F(KeyboardHostTest, SwitchingKeysCarriesTheTypedTextToTheNextKeyboard)
{
    installKeyboardHost();
    HWND dialog = CreateWindowExW(0, uitest::recordingClass(), u"", WS_POPUP | WS_VISIBLE, 0, 0, 480, 640, nullptr,
                                  nullptr, nullptr, nullptr);
    HWND field = CreateWindowExW(0, u"Edit", u"", WS_CHILD | WS_VISIBLE, 10, 10, 200, 30, dialog, nullptr, nullptr,
                                 nullptr);
    // The keyboard shown with the layout asked for, once there is one.
    const auto keyboardWithLayout = [](int layout) -> KeyInputMFCDlg* {
        // The callback handed to EnumWindows cannot capture anything, so the layout wanted and the
        // keyboard found travel through its LPARAM. The call is synchronous, which keeps the
        // pointer to this local valid.
        struct Search {
            int layout;
            KeyInputMFCDlg* found = nullptr;
        } search {layout};
        EnumWindows(
                [](HWND window, LPARAM param) -> BOOL {
                    auto* s = reinterpret_cast<Search*>(param);
                    // The permanent map yields null for windows without a lasting CWnd object, and
                    // dynamic_cast passes null on and rejects other window classes, so only real
                    // keyboards reach the test below.
                    auto* keyboard = dynamic_cast<KeyInputMFCDlg*>(CWnd::FromHandlePermanent(window));
                    if (keyboard && keyboard->IsWindowVisible() && keyboard->getLayout() == s->layout)
                        s->found = keyboard;
                    // Returning FALSE ends the enumeration at the first match.
                    return s->found == nullptr;
                },
                reinterpret_cast<LPARAM>(&search));
        return search.found;
    };
    std::vector<std::string> seen;
    // The script has to exist before openKeyboardFor, which returns only when the last keyboard
    // has closed. A step returns false while the keyboard it needs is not up yet.
    keysettest::ModalSteps steps({
            [&] {
                KeyInputMFCDlg* letters = keyboardWithLayout(KEYBOARD_LAYOUT_LETTERS_FIRST);
                if (!letters)
                    return false;
                SetWindowTextW(GetDlgItem(letters->m_hWnd, 5001), u"ab");
                // Posted rather than sent, so the step returns before the keyboard handles the
                // command and closes.
                letters->PostMessage(WM_COMMAND, kSwitchKeysCommand);
                return true;
            },
            [&] {
                KeyInputMFCDlg* digits = keyboardWithLayout(KEYBOARD_LAYOUT_NUMERIC);
                if (!digits)
                    return false;
                // Read before IDOK is posted, while this keyboard is still open.
                seen.push_back(platform::utf16ToUtf8Lossy(digits->getText().str()));
                digits->PostMessage(WM_COMMAND, IDOK);
                return true;
            },
    });
    EXPECT_EQ(openKeyboardFor(dialog, field, 0), IDOK);
    EXPECT_EQ(seen, std::vector<std::string> {"ab"});
    WCHAR written[16] = {};
    GetWindowTextW(field, written, 16);
    EXPECT_EQ(std::u16string(written), u"ab");
    installKeyboardHost();  // as the toolkit's start-up left it
    DestroyWindow(dialog);
}
