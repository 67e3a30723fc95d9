// The soft keyboard dialog: its key tables and templates, the faces of its keys per layout, typing,
// the long press, suggestions, and what the field, its parent and the launcher hear when it ends.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/base/Utf8.h"
#include "platform/os/system/DeviceInfoApi.h"
#include "platform/os/system/SystemApi.h"
#include "platform/os/system/VirtualClock.h"
#include "platform/ui/controls/EditApi.h"
#include "platform/ui/dialog/DialogApi.h"
#include "platform/ui/shell/ShellUiApi.h"
#include "platform/ui/window/InputApi.h"
#include "platform/ui/window/WindowApi.h"
#include "platform_ui/UiTestSupport.h"
#include "source_vk/vkUiUtils/DialogTemplates.h"
#include "source_vk/vkUiUtils/SoftKeyboardLaunch.h"
#include "source_vk/vkUiUtils/controls/CSuggestionEdit.h"
#include "source_vk/vkUiUtils/keyboard/KeyInputMFCDlg.h"
#include "source_vk/vkUiUtils/keyboard/KeyboardKeys.h"
#include "source_vk/vkUiUtils/keyboard/KeyboardLayouts.h"
#include "source_vk/vkutils/SuggestionDict.h"
#include "vkuiutils/ToolkitTestSupport.h"

namespace keyinputtest {

// UTF-8 lets the tests compare keyboard text with ordinary string literals such as "я" or "°", and
// lets a failed expectation print readable text.
std::string narrow(const CString& text)
{
    return platform::utf16ToUtf8Lossy(text.str());
}

CString textOf(HWND window)
{
    // Text of more than 255 characters is cut to fit the buffer, which the words in these tests
    // stay far below. The zero fill makes the result an empty string when the call writes nothing.
    WCHAR buffer[256] = {};
    GetWindowTextW(window, buffer, 256);
    return CString(buffer);
}

// What the field, its parent and the launcher were told, in order of arrival.
std::vector<std::string> heard;

// A dictionary that must not be asked once its field is gone.
struct WatchedDict : SuggestionDict {
    // Set by a test right after it destroys the field. From then on, each call below is a failure
    // of that test.
    bool fieldGone = false;
    // The words passed to useWord, in call order, so that a test can check both which word was
    // reported and that it was reported once.
    std::vector<std::string> used;
    void useWord(const CString& text) override
    {
        // ADD_FAILURE does not leave the function, so the word is still recorded and handed to the
        // base class, and the keyboard runs on to its normal end.
        if (fieldGone)
            ADD_FAILURE() << "the word source was used after its field went";
        used.push_back(narrow(text));
        SuggestionDict::useWord(text);
    }
    unsigned query(const CString& prefix, std::vector<CString>& results, unsigned maxCount) const override
    {
        if (fieldGone)
            ADD_FAILURE() << "the word source was asked after its field went";
        return SuggestionDict::query(prefix, results, maxCount);
    }
};
// Not owned: it points to a dictionary local to the running test. Null makes the field answer 0,
// meaning it has no words. The fixture resets it before and after each test, so the pointer does
// not outlast its test.
SuggestionSource* fieldWords = nullptr;

// The field: keeps its text, answers for its words and password character, records the rest.
LRESULT fieldProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    // The system value is read while the request is being handled, not afterwards. That is how the
    // record can show a value the keyboard sets just for the time of the question: a test that
    // stores 7 beforehand sees 248 here and 7 again at the end.
    case kSuggestionSourceMessage: {
        UINT value = 0;
        SystemParametersInfoW(SPI_VALUE65, 0, &value, 0);
        heard.push_back("field asked for words, value 65 at " + std::to_string(value));
        return reinterpret_cast<LRESULT>(fieldWords);
    }
    // A fixed, unusual mask, given whether or not the field has the password style. A keyboard
    // edit that shows '#' must therefore have taken its mask from the field.
    case EM_GETPASSWORDCHAR:
        return u'#';
    case EM_SETSEL:
        // The cast to a signed type makes an end position of -1 read as "-1" in the record instead
        // of a huge unsigned number.
        heard.push_back("field selects " + std::to_string(static_cast<long>(wParam)) + "," +
                        std::to_string(static_cast<long>(lParam)));
        return 0;
    case EM_SETMODIFY:
        heard.push_back("field modified " + std::to_string(wParam));
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

LRESULT parentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The tests expect wParam 0 when the text was confirmed unchanged and 1 when it was changed.
    if (message == kKeyboardTextWrittenMessage)
        heard.push_back("parent: written " + std::to_string(wParam));
    else if (message == kKeyboardClosedMessage)
        heard.push_back("parent: closed");
    return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT launcherProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // A nonzero wParam means that lParam points to the text. The text is copied into the record
    // within the handler, so the sender's buffer need not live longer than the message. With
    // wParam 0, lParam is not read.
    if (message == kKeyboardOpenedMessage)
        heard.push_back("launcher: opened");
    else if (message == kKeyboardGoneMessage)
        heard.push_back(wParam ? "launcher: gone with \"" + narrow(CString(reinterpret_cast<LPCWSTR>(lParam))) + "\""
                               : std::string("launcher: gone"));
    return DefWindowProcW(window, message, wParam, lParam);
}

INT_PTR quietDialogProc(HWND, UINT, WPARAM, LPARAM)
{
    // FALSE leaves the message to the default dialog handling, so a template can be created and
    // examined without any code of the keyboard class.
    return FALSE;
}

// A keyboard that runs a script, one step per tick once it is open; a step answers false to be
// asked again a millisecond later.
class ScriptedKeyboard : public KeyInputMFCDlg {
public:
    using Step = std::function<bool(ScriptedKeyboard&)>;
    using KeyInputMFCDlg::KeyInputMFCDlg;

    // Filled before DoModal and run from a timer inside its message loop, on the same thread. A
    // step may therefore call the keyboard directly, and messages it causes can be handled before
    // the next step begins.
    std::vector<Step> steps;

    // The result is in screen coordinates, which the pointer functions are given. It works for
    // windows outside the keyboard as well, such as the popup of accented letters.
    POINT centreOf(HWND window) const
    {
        RECT r {};
        ::GetWindowRect(window, &r);
        return POINT {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    HWND key(int id) const { return ::GetDlgItem(m_hWnd, id); }
    // The tap goes to a place on the screen rather than to the button's handle, so it takes the
    // way of real pointer input. The key is looked up at the moment of the tap, after any new
    // layout.
    void tap(int id) const { platform::ui::tap(centreOf(key(id))); }

    // The script starts from here because the base class calls this while opening the dialog. The
    // base work comes first, so that the keys are in place when the first step runs. A repeated
    // call restarts the same timer instead of adding a second one.
    void checkDialogSize() override
    {
        KeyInputMFCDlg::checkDialogSize();
        SetTimer(kStepTimer, 0);
    }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // The step timer is consumed here; timers with other ids still reach the keyboard's own
        // handling.
        if (message == WM_TIMER && wParam == kStepTimer) {
            runStep();
            return 0;
        }
        return KeyInputMFCDlg::WindowProc(message, wParam, lParam);
    }

private:
    // Must differ from the timer ids of the base class, since WindowProc above would swallow a
    // timer that shared this number.
    static constexpr UINT_PTR kStepTimer = 4711;

    void runStep()
    {
        // The guard against a hanging test: a step that keeps answering false, or a script whose
        // last step does not close the keyboard, would otherwise leave DoModal running for good.
        // IDABORT differs from the IDOK and IDCANCEL that the tests expect.
        if (++ticks_ > 5000) {
            KillTimer(kStepTimer);
            ADD_FAILURE() << "the script did not end the keyboard";
            EndDialog(IDABORT);
            return;
        }
        if (next_ < steps.size()) {
            // The index moves on only after the step has answered true. A step that answers false
            // is called again from its start, so it must not change anything before it knows that
            // it can finish.
            if (steps[next_](*this))
                ++next_;
            else
                Sleep(1);
        } else {
            // The script is used up but the dialog is still open, for example after a tap on a
            // suggestion that is to close it. Ticks go on until it ends by itself or the limit is
            // reached.
            Sleep(1);
        }
        // Armed again after the step, so that a long step is not followed at once by ticks that
        // fell due while it ran.
        SetTimer(kStepTimer, 0);
    }

    size_t next_ = 0;
    // Counts waiting ticks and repeated attempts too, not just completed steps.
    int ticks_ = 0;
};

const ScriptedKeyboard::Step kClose = [](ScriptedKeyboard& keyboard) {
    keyboard.close();
    return true;
};
// The id is captured by value because the step runs later, inside DoModal, when this function has
// long returned. The key's window does not exist yet while the script is being built.
ScriptedKeyboard::Step tapKey(int id)
{
    return [id](ScriptedKeyboard& keyboard) {
        keyboard.tap(id);
        return true;
    };
}
// For commands that are not reached by tapping a key, such as those of the title bar. The zero
// lParam names no control as the sender, as with a menu command.
ScriptedKeyboard::Step command(UINT id)
{
    return [id](ScriptedKeyboard& keyboard) {
        keyboard.SendMessage(WM_COMMAND, id, 0);
        return true;
    };
}

class KeyboardDialogTest : public ::testing::Test {
protected:
    KeyboardDialogTest()
    {
        // The shell state and the clock are set up before any window exists. With the virtual
        // clock the long press tests can tell 1499 ms from 1500 ms without depending on the speed
        // of the machine.
        platform::ui::resetShellForTests();
        platform::VirtualClock::enable(1000);
        // EXPECT is used because the ASSERT macros return from the function they stand in, which a
        // constructor does not allow.
        EXPECT_TRUE(uitest::registerTestClass(u"KeyInputTestParent", parentProc));
        EXPECT_TRUE(uitest::registerTestClass(u"KeyInputTestField", fieldProc));
        EXPECT_TRUE(uitest::registerTestClass(u"KeyInputTestLauncher", launcherProc));
        parent_ = CreateWindowExW(0, u"KeyInputTestParent", u"", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr, nullptr,
                                  nullptr);
        launcher_ = CreateWindowExW(0, u"KeyInputTestLauncher", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                    nullptr, nullptr);
        // The keyboard code receives just a pointer to the fixture's member, so the destructor
        // must take it back before settings_ goes.
        setKeyboardSettings(&settings_);
        setKeyboardSubKind(0x0E);
        heard.clear();
        fieldWords = nullptr;
    }
    ~KeyboardDialogTest() override
    {
        // The body runs before the members are destroyed, so the settings pointer is cleared while
        // settings_ still exists. The field goes before its parent, because destroying the parent
        // would destroy the child too and leave field_ stale. A null field_ merely makes the call
        // fail.
        setKeyboardSettings(nullptr);
        fieldWords = nullptr;
        DestroyWindow(field_);
        DestroyWindow(parent_);
        DestroyWindow(launcher_);
        platform::VirtualClock::disable();
    }

    HWND makeField(const char16_t* text, DWORD style = 0)
    {
        // Replaces the field of an earlier case, so that a test looping over cases starts each one
        // with fresh text. As a child of parent_, the field has a parent whose messages are
        // recorded too.
        DestroyWindow(field_);
        field_ = CreateWindowExW(0, u"KeyInputTestField", text, WS_CHILD | WS_VISIBLE | style, 0, 0, 100, 20, parent_,
                                 nullptr, nullptr, nullptr);
        return field_;
    }

    struct Run {
        INT_PTR result = 0;
        // The start value -1 differs from the codes the tests expect, which are 0 for an ordinary
        // end, 1 for switching the variant and 2 for switching the keys.
        int exitCode = -1;
        CString text;
    };
    // Runs a keyboard of the layout and variant over the field (made with `text` when there is none).
    Run run(int layout, int variant, std::vector<ScriptedKeyboard::Step> steps,
            std::function<void(ScriptedKeyboard&)> before = nullptr)
    {
        if (!field_)
            makeField(u"");
        // The variant is not a constructor argument but a setting outside the object, so it has to
        // be set before the keyboard is made.
        setKeyboardKind(variant);
        Run result;
        {
            // The inner block ends the keyboard's life before the messages are pumped below. Exit
            // code and text are copied out first, while the object still exists.
            ScriptedKeyboard keyboard(nullptr, launcher_, field_, layout);
            keyboard.steps = std::move(steps);
            // Runs before DoModal, when there is no window yet. What it sets, such as text and
            // selection, is the state the keyboard opens with.
            if (before)
                before(keyboard);
            result.result = keyboard.DoModal();
            result.exitCode = keyboard.getExitCode();
            result.text = keyboard.getText();
        }
        // Messages still waiting are dispatched before the caller compares the record of what was
        // heard.
        uitest::pump();
        return result;
    }

    // A portrait screen, 480 wide and 640 high, for the dialog tests. The template test below
    // makes a device of its own and does not use this fixture.
    uitest::UiDevice device_ {480, 640};
    uitest::SavedTheme theme_;
    SettingsStore settings_ {u"\\Field\\TARVEN_Field.ini"};
    HWND parent_ = nullptr;
    HWND launcher_ = nullptr;
    HWND field_ = nullptr;
};

}  // namespace keyinputtest

using namespace keyinputtest;

TEST(KeyboardKeys, TablesHoldTheSameKeysShiftedAndNot)
{
    const struct {
        KeyTableKind kind;
        size_t count;
    } kinds[] = {{KeyTableKind::Alphabetical, 56}, {KeyTableKind::Latin, 57},          {KeyTableKind::Cyrillic, 64},
                 {KeyTableKind::Numeric, 21},      {KeyTableKind::NumericCompass, 25}, {KeyTableKind::NumericFractions, 25}};
    for (const auto& k : kinds) {
        SCOPED_TRACE(static_cast<int>(k.kind));
        const KeyTable normal = buildKeyTable(k.kind, false);
        const KeyTable shifted = buildKeyTable(k.kind, true);
        // Fatal on a difference, because the loop below indexes both tables with the same i.
        ASSERT_EQ(normal.size(), k.count);
        ASSERT_EQ(shifted.size(), k.count);
        std::set<int> ids;
        for (size_t i = 0; i < normal.size(); ++i) {
            // The same position must mean the same key in both tables, and an id may occur once
            // per table, since the dialog finds its buttons by id.
            EXPECT_EQ(normal[i].id, shifted[i].id);
            EXPECT_TRUE(ids.insert(normal[i].id).second) << "twice: " << normal[i].id;
        }
    }
}

TEST(KeyboardKeys, TextsOfSelectedKeys)
{
    const auto textOfKey = [](KeyTableKind kind, bool shifted, int id) {
        for (const KeyRecord& key : buildKeyTable(kind, shifted))
            if (key.id == id)
                return narrow(key.text);
        // An absent key gets a text of its own, so the same comparison can also prove that a table
        // lacks a key: KEY_A is not in the Cyrillic table, nor 5022 in the plain numeric one.
        return std::string("missing");
    };
    const struct {
        KeyTableKind kind;
        int id;
        const char* normal;
        const char* shifted;
    } cases[] = {
            {KeyTableKind::Alphabetical, KEY_A, "a", "A"},   {KeyTableKind::Alphabetical, KEY_0 + 1, "1", "1"},
            {KeyTableKind::Alphabetical, 5061, "\"", ";"},   {KeyTableKind::Alphabetical, KEY_SHIFT, "abc", "ABC"},
            {KeyTableKind::Alphabetical, KEY_BACK, "Bk", "Del"}, {KeyTableKind::Latin, KEY_0, "0", ")"},
            {KeyTableKind::Latin, KEY_0 + 8, "8", "_"},      {KeyTableKind::Latin, KEY_QUESTION, "?", "|"},
            {KeyTableKind::Latin, 5070, "`", "~"},           {KeyTableKind::Cyrillic, 5131, "я", "Я"},
            {KeyTableKind::Cyrillic, KEY_A, "missing", "missing"}, {KeyTableKind::Cyrillic, 5067, ".", ":"},
            {KeyTableKind::Numeric, KEY_DEGREE, "°", "°"},   {KeyTableKind::NumericCompass, 5031, "W", "W"},
            {KeyTableKind::NumericFractions, 5092, "/16", "/16"}, {KeyTableKind::Numeric, 5022, "missing", "missing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(textOfKey(c.kind, false, c.id), c.normal);
        EXPECT_EQ(textOfKey(c.kind, true, c.id), c.shifted);
    }
}

TEST(KeyboardKeys, StatesPerLayout)
{
    // The state depends on the text on the face as well as on the id. In layout 2 the same key is
    // shown as "?" but disabled as "|", so a change of Shift can change what may be tapped. Hidden
    // goes by key and layout: KEY_QUOTE is hidden in 11 and 13 but shown in 32.
    const struct {
        int layout;
        int id;
        const char16_t* text;
        KeyState state;
    } cases[] = {
            {1, 5063, u",", KeyState::Disabled},  {1, KEY_QUESTION, u"?", KeyState::Disabled},
            {1, 5059, u"%", KeyState::Disabled},  {1, KEY_LEFT, u"<-", KeyState::Shown},
            {1, KEY_A, u"a", KeyState::Shown},    {2, 5063, u",", KeyState::Disabled},
            {2, KEY_QUESTION, u"|", KeyState::Disabled}, {2, KEY_QUESTION, u"?", KeyState::Shown},
            {7, 5063, u",", KeyState::Shown},     {7, 5068, u"{", KeyState::Disabled},
            {8, KEY_0 + 1, u"!", KeyState::Disabled}, {9, 5069, u">", KeyState::Disabled},
            {9, 5063, u",", KeyState::Shown},     {0, 5063, u",", KeyState::Shown},
            {10, 5063, u",", KeyState::Shown},    {11, KEY_DEGREE, u"°", KeyState::Hidden},
            {11, KEY_QUOTE, u"\"", KeyState::Hidden}, {11, KEY_LEFT, u"<-", KeyState::Shown},
            {13, KEY_QUOTE, u"\"", KeyState::Hidden}, {13, KEY_APOSTROPHE, u"'", KeyState::Shown},
            {14, KEY_APOSTROPHE, u"'", KeyState::Hidden}, {14, KEY_DEGREE, u"°", KeyState::Shown},
            {30, KEY_DEGREE, u"°", KeyState::Hidden}, {30, KEY_APOSTROPHE, u"'", KeyState::Shown},
            {16, KEY_DEGREE, u"°", KeyState::Shown},  {32, KEY_QUOTE, u"\"", KeyState::Shown},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.layout) + " " + std::to_string(c.id));
        EXPECT_EQ(keyStateFor(c.layout, c.id, CString(c.text), keyboardForbiddenChars(c.layout)), c.state);
    }
    // This explains two cases above: in layout 7 "{" is among the forbidden characters and its key
    // is disabled, while "," is not among them and its key is shown.
    EXPECT_EQ(keyboardForbiddenChars(7), CString(u"|{}\t\r\n"));
    EXPECT_TRUE(keyboardForbiddenChars(0).IsEmpty());
    EXPECT_TRUE(keyboardForbiddenChars(10).IsEmpty());
}

// Every key of a layout's table is a button of its template on every screen, and the template has
// the size a toolkit dialog has there.
TEST(KeyboardKeys, TemplatesHoldEveryKeyOfTheirTable)
{
    uitest::UiDevice device;
    uitest::SavedTheme theme;
    const struct {
        int layout;
        int variant;
    } kinds[] = {{0, 1}, {0, 2}, {5, 4}, {10, 8}, {15, 0}, {30, 0}, {11, 0}};
    // Sizes are in dialog units, not pixels. The order must match the array of template ids below,
    // because one index s goes through both.
    const struct {
        const char* name;
        SIZE required;
    } screens[] = {{"PPC", {137, 183}}, {"PPC Wide", {183, 137}}, {"QVGA", {183, 137}}, {"IC", {315, 166}}};
    for (const auto& k : kinds) {
        const KeyboardLayoutInfo info = keyboardLayoutInfo(k.layout, k.variant);
        const DWORD ids[] = {info.templates.ppc.id, info.templates.ppcWide.id, info.templates.qvga.id,
                             info.templates.ic.id};
        for (size_t s = 0; s < 4; ++s) {
            SCOPED_TRACE(std::to_string(k.layout) + "/" + std::to_string(k.variant) + " " + screens[s].name);
            const SIZE units = getTemplateDialogUnits(nullptr, ids[s]);
            EXPECT_EQ(units.cx, screens[s].required.cx);
            EXPECT_EQ(units.cy, screens[s].required.cy);
            // Created from the bare template, so a key found here comes from the resource and was
            // not added by the keyboard's code. A failure is fatal for the test, as the lookups
            // below need the window.
            HWND dialog = CreateDialogParamW(nullptr, MAKEINTRESOURCE(ids[s]), nullptr, quietDialogProc, 0);
            ASSERT_NE(dialog, nullptr);
            EXPECT_NE(GetDlgItem(dialog, KEY_EDIT), nullptr);
            // The unshifted table is enough, since the shifted one has the same ids, as the first
            // test checks.
            for (const KeyRecord& key : buildKeyTable(info.table, false))
                EXPECT_NE(GetDlgItem(dialog, key.id), nullptr) << "key " << key.id;
            DestroyWindow(dialog);
        }
    }
}

TEST_F(KeyboardDialogTest, FacesAndStatesOfTheKeys)
{
    // Shares the list of taps with the key ids, so it has to be a number that no key uses.
    constexpr int kRelayout = -1;  // instead of a tap: the layout for a new screen
    struct Face {
        int id;
        const char* text;  // null: not checked
        bool visible;
        bool enabled;
    };
    // Caps and Shift together show the rule for faces: with the Caps setting at 1, a tap on Shift
    // turns "A" back into "a", but "0" becomes ")". Shift reverses the case of letters, while
    // signs follow Shift alone. A sign "&" is stored as "&&", because a single one in a button
    // text would mark the next letter as its shortcut.
    const struct {
        const char* name;
        int layout;
        int variant;
        int capsSetting;
        std::vector<int> taps;
        std::vector<Face> faces;
    } cases[] = {
            {"Latin", 0, 2, 0, {}, {{KEY_A, "a", true, true}, {KEY_0, "0", true, true}, {5063, ",", true, true}}},
            {"Latin with Shift", 0, 2, 0, {KEY_SHIFT}, {{KEY_A, "A", true, true}, {KEY_0, ")", true, true}}},
            {"Latin with Caps", 0, 2, 1, {}, {{KEY_A, "A", true, true}, {KEY_0, "0", true, true}}},
            {"Caps and Shift", 0, 2, 1, {KEY_SHIFT}, {{KEY_A, "a", true, true}, {KEY_0, ")", true, true}}},
            {"names refuse signs", 1, 2, 0, {},
             {{5063, ",", true, false}, {KEY_QUESTION, "?", true, false}, {KEY_LEFT, nullptr, true, true},
              {KEY_RIGHT, nullptr, true, true}, {KEY_A, "a", true, true}}},
            {"an ampersand is doubled", 0, 1, 0, {}, {{5062, "&&", true, true}, {5061, "\"", true, true}}},
            {"alphabetical abc", 0, 1, 0, {KEY_SHIFT}, {{KEY_A, "A", true, true}, {5062, ":", true, true}}},
            {"Cyrillic", 3, 8, 0, {}, {{5131, "я", true, true}, {5067, ".", true, true}}},
            {"digits hide the angle signs", 11, 2, 0, {},
             {{KEY_DEGREE, nullptr, false, true}, {KEY_APOSTROPHE, nullptr, false, true},
              {KEY_QUOTE, nullptr, false, true}, {KEY_0 + 5, "5", true, true}}},
            {"fractions hide only the degree", 30, 2, 0, {},
             {{KEY_DEGREE, nullptr, false, true}, {KEY_APOSTROPHE, "'", true, true}, {5090, "/4", true, true}}},
            {"compass points", 15, 2, 0, {}, {{5022, "N", true, true}, {KEY_QUOTE, "\"", true, true}}},
            {"a new screen layout keeps the hidden keys hidden", 11, 2, 0, {kRelayout},
             {{KEY_DEGREE, nullptr, false, true}, {KEY_0, "0", true, true}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Written before the run, because the keyboard is to open with this Caps state; the cases
        // with 1 never tap the Caps key.
        settings_.setInt(2025, c.capsSetting, false);
        std::vector<ScriptedKeyboard::Step> steps;
        // The lambda is wrapped in Step because both branches of the conditional need one common
        // type.
        for (int id : c.taps)
            steps.push_back(id == kRelayout ? ScriptedKeyboard::Step([](ScriptedKeyboard& keyboard) {
                keyboard.relayoutForScreen();
                return true;
            })
                                            : tapKey(id));
        // Capturing the case by reference holds, as run() returns only after the keyboard has
        // ended, still within this pass of the loop.
        steps.push_back([&c](ScriptedKeyboard& keyboard) {
            for (const Face& face : c.faces) {
                SCOPED_TRACE(face.id);
                HWND key = keyboard.key(face.id);
                if (!key) {
                    ADD_FAILURE() << "no key";
                    continue;
                }
                if (face.text) {
                    EXPECT_EQ(narrow(textOf(key)), face.text);
                }
                // A child window counts as visible only when its parents are visible too, so this
                // also shows that the dialog itself is on screen. The hidden keys are expected to
                // stay enabled: hiding and disabling are separate states.
                EXPECT_EQ(IsWindowVisible(key) != FALSE, face.visible);
                EXPECT_EQ(IsWindowEnabled(key) != FALSE, face.enabled);
            }
            return true;
        });
        steps.push_back(kClose);
        run(c.layout, c.variant, steps);
    }
}

// The field's text, a word of eight letters, is seen whole in every layout: its width in the field's
// font (the text call the edit draws with) fits the field. The digits' tall, narrow field on a
// portrait screen took a font so large that only "eyboard" showed.
TEST_F(KeyboardDialogTest, TheFieldShowsAWordWhole)
{
    const struct {
        const char* name;
        int layout;
    } cases[] = {{"Latin", 0}, {"Cyrillic", 3}, {"digits", 11}, {"compass points", 15}, {"fractions", 30}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        makeField(u"Keyboard");
        run(c.layout, 2, {[](ScriptedKeyboard& keyboard) {
                              HWND edit = keyboard.key(5001);
                              EXPECT_NE(edit, nullptr);
                              if (!edit)
                                  return true;
                              const CString text = textOf(edit);
                              EXPECT_EQ(narrow(text), "Keyboard");
                              HDC dc = GetDC(edit);
                              // A device context starts with a default font, and measuring with
                              // that would say nothing about the edit. The font is therefore taken
                              // from the edit, and the earlier one is selected again before the
                              // context is released.
                              HGDIOBJ previous = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(edit, WM_GETFONT, 0, 0)));
                              SIZE extent {};
                              GetTextExtentPoint32W(dc, text.GetString(), text.GetLength(), &extent);
                              SelectObject(dc, previous);
                              ReleaseDC(edit, dc);
                              RECT client {};
                              GetClientRect(edit, &client);
                              const LRESULT margins = SendMessageW(edit, EM_GETMARGINS, 0, 0);
                              // The margins come packed in one value, left in the low word and
                              // right in the high word. With a client width of 200 and margins of
                              // 3 each, the text has 194 pixels.
                              const int room = client.right - LOWORD(margins) - HIWORD(margins);
                              EXPECT_LE(extent.cx, room) << "font height " << extent.cy;
                              // The lower bound keeps the width check honest, since a tiny font
                              // would fit any field. In a field 30 pixels high the text must be
                              // more than 10 high.
                              EXPECT_GT(extent.cy, (client.bottom - client.top) / 3) << "still a readable size";
                              return true;
                          },
                          kClose});
    }
}

TEST_F(KeyboardDialogTest, Typing)
{
    // The case with arrows and Home, step by step: "bd" with the caret at 1, right moves it to 2,
    // "e" gives "bde", Home goes to 0, and "a" gives "abde". One-shot Shift gives "Ab", as it ends
    // after one letter, while on the alphabetical keys it stays on and gives "AB".
    const struct {
        const char* name;
        int layout;
        int variant;
        const char16_t* text;
        int selection;  // caret position at opening
        std::vector<int> taps;
        const char* typed;
        int beeps;
    } cases[] = {
            {"one-shot Shift", 0, 2, u"", 0, {KEY_SHIFT, KEY_A, KEY_A + 1}, "Ab", 0},
            {"Caps stays", 0, 2, u"", 0, {KEY_CAPS, KEY_A, KEY_A + 1, KEY_CAPS, KEY_A + 2}, "ABc", 0},
            {"abc stays on the alphabetical keys", 0, 1, u"", 0, {KEY_SHIFT, KEY_A, KEY_A + 1}, "AB", 0},
            {"space and signs", 0, 2, u"", 0, {KEY_A, KEY_SPACE, 5068, KEY_0 + 1}, "a -1", 0},
            {"the alphabetical space", 0, 1, u"", 0, {KEY_A, KEY_SPACE, 5062}, "a &", 0},
            {"backspace", 0, 2, u"xyz", 2, {KEY_BACK}, "xz", 0},
            {"backspace at the start beeps", 0, 2, u"xyz", 0, {KEY_BACK}, "xyz", 1},
            {"Del with Shift deletes forward", 0, 2, u"xyz", 1, {KEY_SHIFT, KEY_BACK}, "xz", 0},
            {"arrows and Home", 0, 2, u"bd", 1, {KEY_RIGHT, KEY_A + 4, KEY_HOME, KEY_A}, "abde", 0},
            {"left at the start beeps", 0, 2, u"b", 0, {KEY_LEFT, KEY_A}, "ab", 1},
            {"right at the end beeps", 0, 2, u"b", 1, {KEY_RIGHT, KEY_A}, "ba", 1},
            {"Clear", 11, 2, u"12", 2, {KEY_CLEAR, KEY_0 + 7, 5067}, "7.", 0},
            {"fractions", 30, 2, u"3", 1, {KEY_SPACE, 5089}, "3 /2", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        makeField(c.text);
        std::vector<ScriptedKeyboard::Step> steps;
        for (int id : c.taps)
            steps.push_back(tapKey(id));
        steps.push_back(kClose);
        // Taking the records also empties them, so beeps of an earlier case are not counted in
        // this one.
        platform::ui::takeShellRecords();
        const Run r = run(c.layout, c.variant, steps, [&c](ScriptedKeyboard& keyboard) {
            keyboard.setText(c.text);
            keyboard.setSelection(c.selection, c.selection);
        });
        EXPECT_EQ(narrow(r.text), c.typed);
        int beeps = 0;
        // rfind with start position 0 can match only at the beginning, which makes this a test for
        // the prefix.
        for (const std::string& record : platform::ui::takeShellRecords())
            beeps += record.rfind("MessageBeep", 0) == 0 ? 1 : 0;
        EXPECT_EQ(beeps, c.beeps);
        EXPECT_EQ(narrow(textOf(field_)), narrow(CString(c.text))) << "closing leaves the field alone";
    }
}

TEST_F(KeyboardDialogTest, WhatTheFieldItsParentAndTheLauncherHear)
{
    // The ways to end differ in who gets the text. Enter and OK write it to the field and tell the
    // parent; Cal and Cancel drop it; the title bar's accept hands it to the launcher and leaves
    // the field as it was. The two switches tell neither the launcher nor the parent that the
    // keyboard is gone, and only the exit code tells them apart.
    const struct {
        const char* name;
        int variant;
        std::vector<ScriptedKeyboard::Step> steps;
        INT_PTR result;
        int exitCode;
        const char* fieldText;
        std::vector<std::string> heard;
    } cases[] = {
            {"Enter with the text unchanged", 2, {tapKey(KEY_ENTER)}, IDOK, 0, "ab",
             {"launcher: opened", "launcher: gone", "field selects 0,-1", "parent: written 0"}},
            {"Enter after typing", 2, {tapKey(KEY_A + 2), tapKey(KEY_ENTER)}, IDOK, 0, "abc",
             {"launcher: opened", "launcher: gone", "field selects 0,-1", "field modified 1", "parent: written 1"}},
            {"the title bar's OK", 2, {tapKey(KEY_A + 2), command(IDOK)}, IDOK, 0, "abc",
             {"launcher: opened", "launcher: gone", "field selects 0,-1", "field modified 1", "parent: written 1"}},
            {"Cal", 1, {tapKey(KEY_A + 2), tapKey(KEY_CAL)}, IDCANCEL, 0, "ab",
             {"launcher: opened", "launcher: gone", "parent: closed"}},
            {"Cancel", 2, {tapKey(KEY_A + 2), command(IDCANCEL)}, IDCANCEL, 0, "ab",
             {"launcher: opened", "launcher: gone", "parent: closed"}},
            {"the title bar's accept", 2, {tapKey(KEY_A + 2), command(kKeyboardButtonCommand)}, IDCANCEL, 0, "ab",
             {"launcher: opened", "launcher: gone with \"abc\""}},
            {"switching keys", 2, {command(kSwitchKeysCommand)}, IDCANCEL, 2, "ab", {"launcher: opened"}},
            {"switching the variant", 2, {command(kSwitchVariantCommand)}, IDCANCEL, 1, "ab", {"launcher: opened"}},
    };
    // Any value other than 248 would do. The difference is what lets the check at the end of each
    // case see that the old value came back.
    SystemParametersInfoW(SPI_VALUE65, 7, nullptr, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        makeField(u"ab");
        heard.clear();
        std::vector<ScriptedKeyboard::Step> steps = c.steps;
        // Puts the caret behind "ab" before anything is typed, so that "c" makes "abc" whatever
        // selection the keyboard opens with.
        steps.insert(steps.begin(), [](ScriptedKeyboard& keyboard) {
            ::SendMessageW(keyboard.key(KEY_EDIT), EM_SETSEL, 2, 2);
            return true;
        });
        const Run r = run(0, c.variant, steps);
        EXPECT_EQ(r.result, c.result);
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_EQ(narrow(textOf(field_)), c.fieldText);
        std::vector<std::string> expected = c.heard;
        // The request for words comes second in each case, so it is added here rather than
        // repeated in the lists. The position begin() + 1 is valid because each list holds at
        // least "launcher: opened".
        expected.insert(expected.begin() + 1, "field asked for words, value 65 at 248");
        EXPECT_EQ(heard, expected);
        UINT value = 0;
        SystemParametersInfoW(SPI_VALUE65, 0, &value, 0);
        EXPECT_EQ(value, 7u) << "the keyboard puts the value back";
    }
}

TEST_F(KeyboardDialogTest, PasswordFieldsStayMasked)
{
    makeField(u"secret", ES_PASSWORD);
    WCHAR mask = 0;
    // The mask is read while the keyboard is open, since its edit no longer exists once run() has
    // returned.
    run(0, 2, {[&mask](ScriptedKeyboard& keyboard) {
                   mask = static_cast<WCHAR>(::SendMessageW(keyboard.key(KEY_EDIT), EM_GETPASSWORDCHAR, 0, 0));
                   return true;
               },
               kClose});
    EXPECT_EQ(mask, u'#');
}

// Held for 1500 ms, "e" opens its accented forms; the release of that press leaves the popup open,
// a tap on a letter types it. A shorter press types "e".
TEST_F(KeyboardDialogTest, LongPressOpensTheAccentedLetters)
{
    const struct {
        const char* name;
        DWORD heldMs;
        bool shift;
        const char* letters;
        const char* typed;
    } cases[] = {
            {"held", 1500, false, "èéêë", "é"},
            {"held with Shift", 1500, true, "ÈÉÊË", "É"},
            {"released before", 1499, false, "", "e"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        makeField(u"");
        std::string shown;
        bool openAfterRelease = false;
        HWND popup = nullptr;
        POINT at {};
        std::vector<ScriptedKeyboard::Step> steps;
        if (c.shift)
            steps.push_back(tapKey(KEY_SHIFT));
        // Press and wait are separate steps, so the message loop can handle the press before time
        // moves on.
        steps.push_back([&](ScriptedKeyboard& keyboard) {
            at = keyboard.centreOf(keyboard.key(KEY_A + 4));
            platform::ui::pointerDown(at);
            return true;
        });
        steps.push_back([&](ScriptedKeyboard&) {
            Sleep(c.heldMs);
            // The short press is released in the same step as the wait, with no return to the
            // message loop in between, so that no further time can pass and turn it into a long
            // press.
            if (c.heldMs < kLongPressMs)
                platform::ui::pointerUp(at);
            return true;
        });
        if (c.heldMs >= kLongPressMs) {
            steps.push_back([&](ScriptedKeyboard& keyboard) {
                popup = GetActiveWindow();
                // The popup may need a few more ticks to open. Until the active window is another
                // one than the keyboard and holds key 5140, the step answers false and is asked
                // again.
                if (popup == keyboard.GetSafeHwnd() || !GetDlgItem(popup, 5140))
                    return false;
                // Four letters with consecutive ids, collected in order: "èéêë" for the plain
                // press. The tap on 5140 below is therefore on the second one, "é".
                for (int id = 5139; id <= 5142; ++id)
                    shown += narrow(textOf(GetDlgItem(popup, id)));
                platform::ui::pointerUp(at);
                return true;
            });
            // The check waits for its own step so that the release has been handled by then; made
            // in the step before, it could pass too early.
            steps.push_back([&](ScriptedKeyboard& keyboard) {
                openAfterRelease = IsWindow(popup) && IsWindowVisible(popup);
                platform::ui::tap(keyboard.centreOf(GetDlgItem(popup, 5140)));
                return true;
            });
            // The keyboard is closed only after the popup has gone, and with it the tap on the
            // letter has been handled. IsWindow comes first because the handle may already be
            // dead.
            steps.push_back([&](ScriptedKeyboard&) { return !IsWindow(popup) || !IsWindowVisible(popup); });
        }
        steps.push_back(kClose);
        const Run r = run(0, 2, steps);
        // In the short case no step fills these two, so the text stays empty and the flag false.
        EXPECT_EQ(shown, c.letters);
        EXPECT_EQ(openAfterRelease, c.heldMs >= kLongPressMs);
        EXPECT_EQ(narrow(r.text), c.typed);
    }
}

TEST_F(KeyboardDialogTest, SuggestionsFromTheFieldsWords)
{
    WatchedDict words;
    for (const char16_t* word : {u"apple", u"apricot", u"april", u"banana"})
        words.addWord(word);
    fieldWords = &words;
    makeField(u"ap");
    std::vector<std::string> offered;
    // There is no closing step: the tap on a suggestion has to end the keyboard by itself, with
    // IDOK. If it did not, the tick limit would fail the test.
    const Run r = run(0, 2, {[&offered](ScriptedKeyboard& keyboard) {
                                 for (int id = KEY_SUGGESTION_FIRST; id <= KEY_SUGGESTION_LAST; ++id)
                                     offered.push_back(IsWindowVisible(keyboard.key(id))
                                                               ? narrow(textOf(keyboard.key(id)))
                                                               : std::string("-"));
                                 return true;
                             },
                             [](ScriptedKeyboard& keyboard) {
                                 keyboard.tap(KEY_SUGGESTION_FIRST + 1);
                                 return true;
                             }});
    ASSERT_EQ(offered.size(), 4u);
    EXPECT_EQ(offered[3], "-");
    // The three are compared as a set, so the test does not depend on the order in which matching
    // words are offered. "banana" does not start with "ap", which leaves the fourth key hidden.
    EXPECT_EQ(std::set<std::string>(offered.begin(), offered.begin() + 3),
              (std::set<std::string> {"apple", "apricot", "april"}));
    EXPECT_EQ(r.result, IDOK);
    // Whatever word stood on the second key must reach the field and be reported to the
    // dictionary, exactly once.
    EXPECT_EQ(narrow(textOf(field_)), offered[1]);
    EXPECT_EQ(words.used, std::vector<std::string> {offered[1]});
}

TEST_F(KeyboardDialogTest, WithoutWordsNoSuggestionIsOffered)
{
    // The fixture has left fieldWords null, so the field answers the request for words with 0.
    makeField(u"ap");
    int shown = 0;
    run(0, 2, {[&shown](ScriptedKeyboard& keyboard) {
                   for (int id = KEY_SUGGESTION_FIRST; id <= KEY_SUGGESTION_LAST; ++id)
                       shown += IsWindowVisible(keyboard.key(id)) ? 1 : 0;
                   return true;
               },
               kClose});
    EXPECT_EQ(shown, 0);
}

// The field goes while its keyboard is open; typing and OK then neither write, nor report success,
// nor ask the field's word source, which went with it.
TEST_F(KeyboardDialogTest, AFieldThatGoesTakesItsWordsWithIt)
{
    WatchedDict words;
    words.addWord(u"apple");
    fieldWords = &words;
    makeField(u"ap");
    const Run r = run(0, 2, {[&words, this](ScriptedKeyboard& keyboard) {
                                 // The field is destroyed from within the open keyboard. field_ is
                                 // cleared so that the fixture does not destroy a dead handle
                                 // later, and the flag is set before the text changes, so that a
                                 // lookup caused by the typing would be caught.
                                 DestroyWindow(field_);
                                 field_ = nullptr;
                                 words.fieldGone = true;
                                 ::SendMessageW(keyboard.key(KEY_EDIT), EM_REPLACESEL, 0,
                                                reinterpret_cast<LPARAM>(u"x"));
                                 keyboard.SendMessage(WM_COMMAND, IDOK, 0);
                                 return true;
                             }});
    // OK was sent, yet the result is IDCANCEL, as there was no field left to write to. The record
    // holds the one request for words made at opening and nothing for the parent.
    EXPECT_EQ(r.result, IDCANCEL);
    EXPECT_TRUE(words.used.empty());
    EXPECT_EQ(heard, (std::vector<std::string> {"launcher: opened", "field asked for words, value 65 at 248",
                                                 "launcher: gone"}));
}
