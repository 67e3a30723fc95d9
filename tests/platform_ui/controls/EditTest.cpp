/*
 * Drives the Edit control with keys, pointer and messages and checks the resulting text,
 * selection, parent notifications and clipboard. The first test runs a table of scenarios: a row
 * gets a fresh device, host window and field, its steps run, and the four outcomes are compared
 * with the row. The host window records the commands it receives in one shared log, and changes()
 * takes that log and keeps just the text notifications. Tests that judge particular input
 * therefore take the log once after setup, so that older entries don't mix in. The later tests
 * cover the pointer, narrow fields, margins and colours, and the CEdit wrapper.
 */
#include <functional>

#include "platform/ui/clipboard/ClipboardApi.h"
#include "platform/ui/controls/EditApi.h"
#include "platform/ui/mfc/CEdit.h"
#include "platform_ui/controls/ControlTestSupport.h"

using namespace uitest;

namespace {

constexpr int kEditId = 30;

// The host's log reduced to the field's change notifications.
std::vector<std::string> changes()
{
    std::vector<std::string> out;
    for (const std::string& e : HostLog::instance().take()) {
        // An entry reads "command ID CODE". The 30 repeats kEditId as text, so the two must change
        // together; 1024, 768 and 1281 are EN_UPDATE, EN_CHANGE and EN_MAXTEXT in decimal. Other
        // entries, such as the focus codes 256 and 512, are dropped.
        if (e == "command 30 1024")
            out.push_back("update");
        else if (e == "command 30 768")
            out.push_back("change");
        else if (e == "command 30 1281")
            out.push_back("maxtext");
    }
    return out;
}

std::pair<int, int> selectionOf(HWND edit)
{
    DWORD start = 0;
    DWORD end = 0;
    // The positions come back through the pointers because the message's return value has room for
    // just 16 bits of each.
    SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return {static_cast<int>(start), static_cast<int>(end)};
}

void putOnClipboard(std::u16string_view text)
{
    // A failed ASSERT leaves this helper but not the test that called it; the scenario goes on and
    // fails again at its own checks.
    ASSERT_TRUE(platform::ui::writeClipboardText(nullptr, text));
}

std::u16string clipboardText()
{
    std::u16string text;
    platform::ui::readClipboardText(nullptr, text);
    return text;
}

void select(HWND edit, int start, int end)
{
    // An end of -1 means the end of the text, so (0, -1) selects everything, as the password
    // scenario does.
    SendMessageW(edit, EM_SETSEL, static_cast<WPARAM>(start), end);
}

using Steps = std::function<void(HWND)>;

struct EditScenario {
    const char* name;
    DWORD style;
    // Text the field is created with; `text` below is what it must hold after the steps.
    const char16_t* start;
    Steps steps;
    const char16_t* text;
    std::pair<int, int> selection;
    std::vector<std::string> notifications;
    // The test puts "old" there before the steps, so "old" here means that nothing was copied.
    const char16_t* clipboard;  // afterwards
};

// Replacing a selection counts as one change: the removal and the insertion share a single update
// and change pair.
const std::vector<std::string> oneChange {"update", "change"};

}  // namespace

TEST(EditFields, InputGivesTheTextSelectionNotificationsAndClipboard)
{
    const std::vector<std::string> three {"update", "change", "update", "change", "update", "change"};
    const EditScenario scenarios[] = {
            {"typing", ES_AUTOHSCROLL, u"", [](HWND) { type(u"abc"); }, u"abc", {3, 3}, three, u"old"},
            {"Shift and arrows select, typing replaces",
             ES_AUTOHSCROLL,
             u"abc",
             [](HWND e) {
                 // From the caret at 3, two Shift+Left steps select 1 to 3, "bc"; the X replaces
                 // them, which leaves "aX" and the caret at 2.
                 select(e, 3, 3);
                 chord(VK_SHIFT, VK_LEFT);
                 chord(VK_SHIFT, VK_LEFT);
                 type(u"X");
             },
             u"aX",
             {2, 2},
             oneChange,
             u"old"},
            {"Home then Shift End",
             ES_AUTOHSCROLL,
             u"abc",
             [](HWND) {
                 press(VK_HOME);
                 chord(VK_SHIFT, VK_END);
             },
             u"abc",
             {0, 3},
             {},
             u"old"},
            {"Left drops a selection at its start",
             ES_AUTOHSCROLL,
             u"abcd",
             [](HWND e) {
                 select(e, 1, 3);
                 // With 1 to 3 selected the caret goes to 1, the start of the selection, and not
                 // one further left to 0.
                 press(VK_LEFT);
             },
             u"abcd",
             {1, 1},
             {},
             u"old"},
            {"pasting over a selection",
             ES_AUTOHSCROLL,
             u"hello",
             [](HWND e) {
                 putOnClipboard(u"xyz");
                 select(e, 1, 4);
                 // Character 0x16 is what Ctrl+V types. "ell" gives way to "xyz", so the caret
                 // ends at 1 + 3 = 4.
                 type(u"\x16");
             },
             u"hxyzo",
             {4, 4},
             oneChange,
             u"xyz"},
            {"a single line takes the first line pasted",
             ES_AUTOHSCROLL,
             u"",
             [](HWND) {
                 putOnClipboard(u"one\r\ntwo");
                 // The paste stops before the line break and drops "two", while the clipboard
                 // keeps both lines.
                 type(u"\x16");
             },
             u"one",
             {3, 3},
             oneChange,
             u"one\r\ntwo"},
            {"copy and cut",
             ES_AUTOHSCROLL,
             u"hello",
             [](HWND e) {
                 select(e, 0, 2);
                 // Character 0x03 is Ctrl+C. It puts "he" on the clipboard without a notification;
                 // the cut after it replaces that with "lo" and is the one change reported.
                 type(u"\x03");
                 select(e, 3, 5);
                 chord(VK_SHIFT, VK_DELETE);
             },
             u"hel",
             {3, 3},
             oneChange,
             u"lo"},
            {"backspace and delete",
             ES_AUTOHSCROLL,
             u"abcd",
             [](HWND e) {
                 select(e, 2, 2);
                 // Backspace at 2 removes "b" and moves the caret to 1; Delete then removes "c"
                 // from in front of it and leaves the caret there.
                 type(u"\b");
                 press(VK_DELETE);
             },
             u"ad",
             {1, 1},
             {"update", "change", "update", "change"},
             u"old"},
            {"the text limit cuts typing short",
             ES_AUTOHSCROLL,
             u"abc",
             [](HWND e) {
                 SendMessageW(e, EM_LIMITTEXT, 5, 0);
                 select(e, 3, 3);
                 // "d" and "e" fill the field up to five units. "f" and "g" are refused one by
                 // one, so EN_MAXTEXT comes twice.
                 type(u"defg");
             },
             u"abcde",
             {5, 5},
             {"update", "change", "update", "change", "maxtext", "maxtext"},
             u"old"},
            {"read-only takes no typing but copies",
             ES_AUTOHSCROLL | ES_READONLY,
             u"fixed",
             [](HWND e) {
                 select(e, 0, 5);
                 // The refused keys leave the selection alone, which is why the copy that follows
                 // still yields the whole text.
                 type(u"zz\b");
                 type(u"\x03");
                 type(u"\x16");
             },
             u"fixed",
             {0, 5},
             {},
             u"fixed"},
            {"a password field never gives its text away",
             ES_AUTOHSCROLL | ES_PASSWORD,
             u"",
             [](HWND e) {
                 type(u"pw");
                 select(e, 0, -1);
                 type(u"\x03");
                 // Character 0x18 is Ctrl+X. The third change is this cut removing both
                 // characters, yet the clipboard still holds "old" after the copy and the cut.
                 type(u"\x18");
             },
             u"",
             {0, 0},
             {"update", "change", "update", "change", "update", "change"},
             u"old"},
            {"digits only",
             ES_AUTOHSCROLL | ES_NUMBER,
             u"",
             [](HWND) { type(u"1a2"); },
             u"12",
             {2, 2},
             {"update", "change", "update", "change"},
             u"old"},
            {"upper case",
             ES_AUTOHSCROLL | ES_UPPERCASE,
             u"",
             [](HWND) { type(u"aB"); },
             u"AB",
             {2, 2},
             {"update", "change", "update", "change"},
             u"old"},
            {"multi-line Enter, Up and the pair kept whole",
             ES_MULTILINE | ES_AUTOHSCROLL,
             u"",
             [](HWND) {
                 // Enter inserts two units, "\r\n", but reports one change, so four keys give four
                 // pairs.
                 type(u"ab\rc");
                 press(VK_UP);
                 press(VK_END);
                 // End on the first line puts the caret at 2, before the break. One Shift+Right
                 // then reaches 4, as the caret must not stop between "\r" and "\n".
                 chord(VK_SHIFT, VK_RIGHT);
             },
             u"ab\r\nc",
             {2, 4},
             {"update", "change", "update", "change", "update", "change", "update", "change"},
             u"old"},
            {"text set by the program on one line",
             ES_AUTOHSCROLL,
             u"",
             [](HWND e) { SetWindowTextW(e, u"set"); },
             u"set",
             {0, 0},
             oneChange,
             u"old"},
            {"text set by the program on many lines",
             ES_MULTILINE,
             u"",
             [](HWND e) { SetWindowTextW(e, u"set"); },
             u"set",
             {0, 0},
             {},
             u"old"},
    };
    for (const EditScenario& s : scenarios) {
        SCOPED_TRACE(s.name);
        UiDevice device;
        HWND host = makeHost();
        HWND edit = makeControl(host, u"Edit", s.style | WS_BORDER, kEditId, s.start, RECT {10, 10, 250, 90});
        putOnClipboard(u"old");
        // The typing helpers take no window, so the input reaches the field through the focus.
        SetFocus(edit);
        pump();
        // Drops what creating and focusing the field logged, so that changes() reports the steps
        // alone.
        HostLog::instance().take();
        s.steps(edit);
        EXPECT_EQ(windowText(edit), s.text);
        EXPECT_EQ(selectionOf(edit), s.selection);
        EXPECT_EQ(changes(), s.notifications);
        EXPECT_EQ(clipboardText(), s.clipboard);
        DestroyWindow(host);
    }
}

TEST(EditFields, ThePointerPlacesTheCaretAndDragsASelection)
{
    UiDevice device;
    HWND host = makeHost();
    HWND edit = makeControl(host, u"Edit", ES_AUTOHSCROLL, kEditId, u"hello world", RECT {10, 10, 250, 40});
    pump();
    const LRESULT fourth = SendMessageW(edit, EM_POSFROMCHAR, 4, 0);
    const LRESULT eighth = SendMessageW(edit, EM_POSFROMCHAR, 8, 0);
    const int y = HIWORD(fourth) + 4;
    // EM_POSFROMCHAR packs x into the low word and y into the high word. One pixel right of unit
    // 4's left edge is still in its left half, so the caret lands before it, at 4.
    tapAt(at(edit, LOWORD(fourth) + 1, y));
    EXPECT_EQ(GetFocus(), edit);
    EXPECT_EQ(selectionOf(edit), std::make_pair(4, 4));
    dragTo(at(edit, LOWORD(fourth) + 1, y), at(edit, LOWORD(eighth) + 1, y));
    EXPECT_EQ(selectionOf(edit), std::make_pair(4, 8));
    EXPECT_EQ(GetCapture(), nullptr);
    // A drag back past the start selects from the anchor to the first unit.
    dragTo(at(edit, LOWORD(eighth) + 1, y), at(edit, -30, y));
    EXPECT_EQ(selectionOf(edit), std::make_pair(0, 8));
    platform::ui::keyDown(VK_SHIFT);
    // The last drag began at 8, so the anchor is still there; a Shift tap at 4 moves the other end
    // and gives 4 to 8.
    tapAt(at(edit, LOWORD(fourth) + 1, y));
    platform::ui::keyUp(VK_SHIFT);
    pump();
    EXPECT_EQ(selectionOf(edit), std::make_pair(4, 8));
    // The log isn't taken earlier in this test, so creating the field with a text must not notify
    // either.
    EXPECT_EQ(changes(), std::vector<std::string> {});
    DestroyWindow(host);
}

TEST(EditFields, ANarrowFieldScrollsWithTheCaretOrRefusesWhatDoesNotFit)
{
    UiDevice device;
    HWND host = makeHost();
    HWND scrolling = makeControl(host, u"Edit", ES_AUTOHSCROLL, kEditId, u"", RECT {10, 10, 70, 40});
    HWND fixed = makeControl(host, u"Edit", 0, kEditId, u"", RECT {10, 50, 70, 80});
    SetFocus(scrolling);
    type(u"a long line of text");
    EXPECT_EQ(windowText(scrolling), u"a long line of text");
    // For a single-line field this message returns the index of the first visible character, so
    // above 0 means that the text has scrolled.
    EXPECT_GT(SendMessageW(scrolling, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
    press(VK_HOME);
    EXPECT_EQ(SendMessageW(scrolling, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
    SetFocus(fixed);
    // Both fields use the same id, so the first one's notifications must go before the second one
    // types.
    HostLog::instance().take();
    type(u"MMMMMMMMMMMMMMMMMMMM");
    const std::u16string kept = windowText(fixed);
    EXPECT_GT(kept.size(), 0u);
    // Without ES_AUTOHSCROLL a character that doesn't fit in the 60 pixel width is refused, so
    // some of the 20 are kept and the last notification is EN_MAXTEXT.
    EXPECT_LT(kept.size(), 20u);
    const std::vector<std::string> seen = changes();
    EXPECT_EQ(seen.back(), "maxtext");
    EXPECT_EQ(SendMessageW(fixed, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
    DestroyWindow(host);
}

TEST(EditFields, MarginsModifyFlagLinesAndColours)
{
    UiDevice device;
    HWND host = makeHost();
    HostLog& log = HostLog::instance();
    log.recordColors = true;
    HWND edit =
            makeControl(host, u"Edit", ES_MULTILINE, kEditId, u"one two three four five six", RECT {10, 10, 90, 120});
    pump();
    EXPECT_EQ(log.take(), (std::vector<std::string> {"color edit 30"}));
    SendMessageW(edit, EM_SETREADONLY, TRUE, 0);
    pump();
    // A read-only field asks its parent for colours as a static control does, not as an edit.
    EXPECT_EQ(log.take(), (std::vector<std::string> {"color static 30"}));
    log.recordColors = false;
    // Wrapped at words: every line starts a word.
    const int lines = static_cast<int>(SendMessageW(edit, EM_GETLINECOUNT, 0, 0));
    EXPECT_GT(lines, 1);
    for (int i = 1; i < lines; ++i) {
        const int start = static_cast<int>(SendMessageW(edit, EM_LINEINDEX, i, 0));
        EXPECT_EQ(windowText(edit)[start - 1], u' ') << i;
    }
    SendMessageW(edit, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELONG(10, 5));
    EXPECT_EQ(SendMessageW(edit, EM_GETMARGINS, 0, 0), MAKELONG(10, 5));
    RECT format {};
    SendMessageW(edit, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
    EXPECT_EQ(format.left, 10);
    EXPECT_EQ(LOWORD(SendMessageW(edit, EM_POSFROMCHAR, 0, 0)), 10);
    EXPECT_FALSE(SendMessageW(edit, EM_GETMODIFY, 0, 0));
    // Typing would be refused while the field is read-only, and the modify flag would stay clear.
    SendMessageW(edit, EM_SETREADONLY, FALSE, 0);
    SetFocus(edit);
    type(u"x");
    EXPECT_TRUE(SendMessageW(edit, EM_GETMODIFY, 0, 0));
    SetWindowTextW(edit, u"fresh");
    EXPECT_FALSE(SendMessageW(edit, EM_GETMODIFY, 0, 0));
    WCHAR line[8] {};
    // EM_GETLINE reads the buffer's capacity from its first unit and adds no terminator, hence the
    // explicit length of 3 when the string is built.
    line[0] = 3;
    EXPECT_EQ(SendMessageW(edit, EM_GETLINE, 0, reinterpret_cast<LPARAM>(line)), 3);
    EXPECT_EQ(std::u16string(line, 3), u"fre");
    DestroyWindow(host);
}

TEST(EditFields, TheParentHearsFocusAndTheFrameworkFieldWrapsTheMessages)
{
    UiDevice device;
    HWND host = makeHost();
    CEdit edit;
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, RECT {10, 10, 200, 40}, CWnd::FromHandle(host),
                            kEditId));
    HWND other = makeControl(host, u"Button", BS_PUSHBUTTON, 31, u"B", RECT {10, 50, 60, 80});
    HostLog::instance().take();
    edit.SetFocus();
    SetFocus(other);
    // 256 is EN_SETFOCUS and 512 is EN_KILLFOCUS; the button that takes the focus adds no entry of
    // its own.
    EXPECT_EQ(HostLog::instance().take(), (std::vector<std::string> {"command 30 256", "command 30 512"}));
    edit.SetWindowText(u"abcdef");
    edit.SetSel(1, 3);
    int start = 0;
    int end = 0;
    edit.GetSel(start, end);
    EXPECT_EQ(std::make_pair(start, end), std::make_pair(1, 3));
    edit.ReplaceSel(u"Z");
    EXPECT_EQ(windowText(edit), u"aZdef");
    edit.SetLimitText(3);
    EXPECT_EQ(edit.GetLimitText(), 3u);
    edit.SetPasswordChar(u'#');
    EXPECT_EQ(edit.GetPasswordChar(), u'#');
    // Setting a password character also turns the style bit on, although the field was created
    // without it.
    EXPECT_TRUE(edit.GetStyle() & ES_PASSWORD);
    edit.SetSel(0, -1);
    edit.Clear();
    EXPECT_EQ(windowText(edit), u"");
    // Setting the text had cleared the flag, so the edits after it are what set it again.
    EXPECT_TRUE(edit.GetModify());
    edit.DestroyWindow();
    DestroyWindow(host);
}
