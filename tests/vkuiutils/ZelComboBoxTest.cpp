// The toolkit's combo box in a plain dialog: its keys open and closed, the choice kept or restored,
// its drop button, the list's item height, width and place on the screen, the edit part's word
// source, and a combo taken down while its list is open.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "common/DeathTestStyle.h"
#include "platform/os/system/DeviceInfoApi.h"
#include "platform/ui/dialog/DialogApi.h"
#include "platform/ui/gdi/GdiApi.h"
#include "platform/ui/window/WindowStyles.h"
#include "source_vk/vkUiUtils/ColorSchemes.h"
#include "source_vk/vkUiUtils/DialogFonts.h"
#include "source_vk/vkUiUtils/View3D.h"
#include "source_vk/vkUiUtils/controls/CZelComboBox.h"
#include "source_vk/vkUiUtils/controls/CZelComboEdit.h"
#include "vkuiutils/ButtonTestSupport.h"

using uitest::ButtonDialog;

namespace {

// The control id the dialog's events carry: a notification from the combo is recorded as "command
// 20" and its code.
constexpr int kComboTestId = 20;
// This index and the next go to GetSystemMetrics, for the width of a vertical scroll bar and the
// thickness of a window border.
constexpr int kComboVScrollMetric = 2;
constexpr int kComboBorderMetric = 5;

// Every combo here starts with 12-pixel items, so whichever opens first sets the base height.
constexpr int kStartItemHeight = 12;

// Delivers queued messages as a toolkit dialog's loop does: the objects' key handling first, then
// the dialog's navigation.
void comboDialogPump(HWND dialog)
{
    // The loop ends as soon as the queue is empty, so it never blocks; what a handler posts
    // meanwhile is still delivered in the same call.
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // The order matters: a key the combo takes in the first call never gets to
        // IsDialogMessageW, which would turn Enter into the default button and Escape into a
        // cancel command. A message either of them handled must not be dispatched again.
        if (CWnd::WalkPreTranslateTree(dialog, &msg) || IsDialogMessageW(dialog, &msg))
            continue;
        // Makes the character messages out of key presses, without which text typed into the edit
        // part would not arrive.
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// A combo box in a dialog on a screen of the given size, filled with "Item 0", "Item 1" and so on,
// focused, closed, and with item 1 chosen. The window is made as a plain combo box first and then
// subclassed.
struct ComboFixture {
    // The place is left, top, right, bottom in the dialog's client area: the default is a field
    // 140 wide and 24 high.
    explicit ComboFixture(DWORD type = CBS_DROPDOWNLIST, int items = 5, RECT place = {10, 60, 150, 84},
                          SIZE screen = {480, 640})
        : device(screen.cx, screen.cy)
    {
        // For a child window the menu argument carries the control id, hence the cast.
        HWND window = CreateWindowExW(0, u"ComboBox", u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | type, place.left,
                                      place.top, place.right - place.left, place.bottom - place.top, dialog.window(),
                                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(kComboTestId)), nullptr, nullptr);
        EXPECT_NE(window, nullptr);
        combo = std::make_unique<CZelComboBox>();
        EXPECT_TRUE(combo->SubclassWindow(window));
        for (int i = 0; i < items; ++i)
            {
            std::u16string text = u"Item ";
            // The digits are plain ASCII, so widening them one by one gives the right UTF-16 text.
            for (char digit : std::to_string(i))
                text += static_cast<char16_t>(digit);
            combo->AddString(text.c_str());
        }
        // Has to come before the first opening, which takes the base height from here.
        combo->SetItemHeight(0, kStartItemHeight);
        // Neither the first item nor none, so a test can tell a restored choice from a reset one.
        combo->SetCurSel(1);
        combo->SetFocus();
        pump();
        // Drops what the dialog recorded during the set-up, so that a test sees only the events it
        // causes.
        dialog.take();
    }
    void pump() { comboDialogPump(dialog.window()); }
    // Presses the key and delivers everything it leads to, so the result can be checked as soon as
    // this returns.
    void key(int virtualKey)
    {
        platform::ui::pressKey(virtualKey);
        pump();
    }
    // Asks the window itself; isComboListOpen() is the toolkit's own record, and the tests check
    // that the two agree.
    bool open() const { return combo->GetDroppedState() != FALSE; }
    // The list is a window of its own, found through the combo's info, which needs cbSize filled
    // in first. The result is in screen coordinates.
    RECT listRect() const
    {
        COMBOBOXINFO info {};
        info.cbSize = sizeof(info);
        combo->GetComboBoxInfo(&info);
        RECT r {};
        GetWindowRect(info.hwndList, &r);
        return r;
    }

    // The order of these members is a rule: they are built downwards and destroyed upwards, so the
    // screen is there before the dialog, and the combo object goes while the dialog's window still
    // exists.
    uitest::UiDevice device;
    uitest::SavedTheme theme;
    ButtonDialog dialog;
    std::unique_ptr<CZelComboBox> combo;
};

// Compares whole strings, so "command 20 1" is not found in "command 20 10".
bool comboHeard(const std::vector<std::string>& events, const std::string& event)
{
    return std::find(events.begin(), events.end(), event) != events.end();
}

}  // namespace

TEST(ZelComboBox, KeysOpenAndClosed)
{
    // One key pressed with the list closed or open, and what must follow: whether the list is
    // open, whether the combo reports an accepted choice, and whether the dialog gets a cancel
    // command.
    struct Case {
        DWORD type;
        bool startOpen;
        int key;
        bool openAfter;
        bool selEndOk;
        bool dialogCancel;
    };
    const Case cases[] = {
            {CBS_DROPDOWNLIST, false, VK_RETURN, true, false, false},  // not the dialog's default button
            {CBS_DROPDOWNLIST, true, VK_RETURN, false, true, false},
            {CBS_DROPDOWNLIST, false, VK_ESCAPE, false, false, true},  // reaches the dialog
            {CBS_DROPDOWNLIST, true, VK_ESCAPE, false, false, false},
            {CBS_DROPDOWNLIST, false, VK_DOWN, true, false, false},
            {CBS_DROPDOWNLIST, false, VK_UP, true, false, false},
            {CBS_DROPDOWNLIST, true, VK_DOWN, true, false, false},
            // Keys typed into the edit part reach the combo the same way.
            {CBS_DROPDOWN, false, VK_RETURN, true, false, false},
            {CBS_DROPDOWN, true, VK_RETURN, false, true, false},
            {CBS_DROPDOWN, false, VK_ESCAPE, false, false, true},
            {CBS_DROPDOWN, false, VK_UP, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " key " << c.key << (c.startOpen ? " open" : " closed"));
        // A fresh combo for each row, so no open list or moved choice carries over to the next.
        ComboFixture f(c.type);
        // Only a combo with an edit field has this part; the focus goes there so that the key
        // starts in the child window, not in the combo.
        if (f.combo->editPart())
            f.combo->editPart()->SetFocus();
        if (c.startOpen) {
            f.key(VK_RETURN);
            ASSERT_TRUE(f.open());
            EXPECT_TRUE(isComboListOpen());
            // Forgets the events of the opening, so the counts below belong to the tested key
            // alone.
            f.dialog.take();
        }
        f.key(c.key);
        EXPECT_EQ(f.open(), c.openAfter);
        EXPECT_EQ(isComboListOpen(), c.openAfter);
        const auto events = f.dialog.take();
        const std::string combo = "command " + std::to_string(kComboTestId);
        // Code 9 is CBN_SELENDOK and 10 is CBN_SELENDCANCEL. Counting, rather than searching, also
        // catches a choice reported twice.
        EXPECT_EQ(std::count(events.begin(), events.end(), combo + " 9"), c.selEndOk ? 1 : 0);
        if (c.selEndOk) {
            EXPECT_FALSE(comboHeard(events, combo + " 10")) << "no cancel before the choice";
        }
        // Ids 2 and 1 are IDCANCEL and IDOK, the commands the dialog's navigation makes of Escape
        // and Enter when nobody took the key before.
        EXPECT_EQ(comboHeard(events, "command 2 0"), c.dialogCancel);
        EXPECT_FALSE(comboHeard(events, "command 1 0")) << "Enter never reaches the default button";
    }
}

TEST(ZelComboBox, EscapeAndTheDropButtonRestoreTheChoiceShownAtOpening)
{
    // The choice starts at 1. Two steps down make it 3, and Escape brings back 1.
    ComboFixture f;
    f.key(VK_RETURN);
    f.key(VK_DOWN);
    f.key(VK_DOWN);
    EXPECT_EQ(f.combo->GetCurSel(), 3);
    f.key(VK_ESCAPE);
    EXPECT_EQ(f.combo->GetCurSel(), 1);

    RECT button {};
    GetWindowRect(f.combo->dropButton()->m_hWnd, &button);
    // The combo does not move, so the same screen point serves for the tap that opens the list and
    // the one that closes it.
    const POINT middle {(button.left + button.right) / 2, (button.top + button.bottom) / 2};
    platform::ui::tap(middle);
    f.pump();
    ASSERT_TRUE(f.open());
    // Moves the choice from 1 to 2, so the second tap has something to undo.
    f.key(VK_DOWN);
    platform::ui::tap(middle);
    f.pump();
    EXPECT_FALSE(f.open());
    EXPECT_EQ(f.combo->GetCurSel(), 1);

    f.key(VK_RETURN);
    f.key(VK_DOWN);
    f.key(VK_RETURN);
    EXPECT_EQ(f.combo->GetCurSel(), 2) << "Enter keeps the new choice";
}

TEST(ZelComboBox, ListItemsAreFiveThirdsOfTheFirstHeightSeen)
{
    // The first height is 12, and 12 * 5 / 3 = 20. Were the base taken again after the change to
    // 30, the second opening would give 50.
    ComboFixture f;
    f.key(VK_RETURN);
    EXPECT_EQ(f.combo->GetItemHeight(0), 20);
    f.key(VK_ESCAPE);
    f.combo->SetItemHeight(0, 30);
    f.key(VK_RETURN);
    EXPECT_EQ(f.combo->GetItemHeight(0), 20) << "the base is taken once";
}

TEST(ZelComboBox, ListWidthFollowsOnlyTheFirstHundredItems)
{
    ComboFixture f(CBS_DROPDOWNLIST, 150);
    const CString longText(u"A very long item text that is much wider than the field");
    // Deleting and inserting at one index keeps the count at 150. Index 120 lies past the first
    // hundred items, index 50 within them.
    f.combo->DeleteString(120);
    f.combo->InsertString(120, longText);
    f.key(VK_RETURN);
    const int shortWidth = f.combo->GetDroppedWidth();
    f.key(VK_ESCAPE);
    f.combo->DeleteString(50);
    f.combo->InsertString(50, longText);
    f.key(VK_RETURN);
    const int longWidth = f.combo->GetDroppedWidth();
    EXPECT_GT(longWidth, shortWidth);
    // The expected width is measured in the dialog font, selected here because a fresh device
    // context would measure with another one.
    HDC dc = GetDC(f.combo->m_hWnd);
    HGDIOBJ old = SelectObject(dc, getDialogFont());
    SIZE size {};
    GetTextExtentPoint32W(dc, longText.GetString(), longText.GetLength(), &size);
    SelectObject(dc, old);
    ReleaseDC(f.combo->m_hWnd, dc);
    // Room for the text and one and a half scroll bars, in whole pixels: a bar 13 wide would add
    // 39 / 2 = 19.
    EXPECT_EQ(longWidth, size.cx + 3 * GetSystemMetrics(kComboVScrollMetric) / 2);
}

namespace {

// Opens lists where they fit below, only above, neither way, and past the right edge on a screen
// of the size; what differs from the expected place, one line each.
std::string comboPlacementFaults(SIZE screen)
{
    struct Case {
        int comboTop;
        int comboLeft;
        int items;
        const char* where;
    };
    // The height a list may use, from 16 pixels below the top of the screen to 10 above its
    // bottom: 214 on a screen 240 high.
    const int areaHeight = screen.cy - 10 - 16;
    // On a 320x240 screen the second field ends at 224, too low for three items of 20. The third
    // case has 214 / 20 + 2 = 12 items, 240 pixels, more than the whole area. The last field ends
    // at 310, so a wide list would pass the edge.
    const Case cases[] = {
            {30, 10, 3, "below"},
            {screen.cy - 40, 10, 3, "above"},
            {screen.cy / 2 - 12, 10, areaHeight / 20 + 2, "top"},
            {30, static_cast<int>(screen.cx) - 70, 3, "right"},
    };
    std::string faults;
    for (const Case& c : cases) {
        ComboFixture f(CBS_DROPDOWNLIST, c.items, RECT {0, 0, 60, 24}, screen);
        // The dialog covers the screen, so a combo near an edge is not cut off by its parent.
        MoveWindow(f.dialog.window(), 0, 0, screen.cx, screen.cy, TRUE);
        if (std::string(c.where) == "right") {
            // Replaces item 0 and so keeps the count, on which the expected height depends.
            f.combo->DeleteString(0);
            f.combo->InsertString(0, u"An item wider than the field by far");
        }
        f.combo->MoveWindow(c.comboLeft, c.comboTop, 60, 24, TRUE);
        f.pump();
        f.key(VK_RETURN);
        RECT field {};
        f.combo->GetWindowRect(&field);
        const RECT list = f.listRect();
        // Items of 20 pixels and both borders, cut to the usable area: three items need 60 and the
        // borders, while the long list gets exactly the area's height.
        const int needed = std::min(20 * c.items + 2 * GetSystemMetrics(kComboBorderMetric), areaHeight);
        const std::string where = c.where;
        // The "right" case also expects the list directly under the field; only its horizontal
        // place differs.
        const bool placed = where == "below" || where == "right" ? list.top == field.bottom
                            : where == "above"                  ? list.bottom == field.top
                                                                : list.top == 16;
        // A list wider than the screen starts at its left edge.
        const bool wider = list.right - list.left > screen.cx;
        const bool inside = list.left >= 0 && (wider || list.right <= screen.cx);
        // A list that would pass the right edge is moved left until it ends there, or starts at 0
        // if it is wider than the screen.
        const bool flush = where != "right" || list.right == screen.cx || (wider && list.left == 0);
        if (!f.open() || !placed || !inside || !flush || list.bottom - list.top != needed) {
            faults += where + ": list " + std::to_string(list.left) + "," + std::to_string(list.top) + " to " +
                      std::to_string(list.right) + "," + std::to_string(list.bottom) + ", field " +
                      std::to_string(field.top) + " to " + std::to_string(field.bottom) + "\n";
        }
    }
    return faults;
}

}  // namespace

TEST(ZelComboBox, ListPlacedBelowAboveOrFromTheTopOnEachScreen)
{
    for (const SIZE screen : {SIZE {320, 240}, SIZE {480, 640}, SIZE {640, 480}}) {
        SCOPED_TRACE(testing::Message() << screen.cx << "x" << screen.cy);
        EXPECT_EQ(comboPlacementFaults(screen), "");
    }
}

// The wide screen's type is decided once per process: it is tried in a fresh one.
TEST(ZelComboBox, ListPlacedOnTheWideScreen)
{
    // In this style the child process runs the test program again from its start, so nothing
    // decided earlier in this process reaches it.
    ScopedDeathTestStyle style("threadsafe");
    // The exit code carries the verdict, and the printed faults show up in the failure message.
    // The empty pattern accepts whatever is printed.
    EXPECT_EXIT(
            {
                const std::string faults = comboPlacementFaults(SIZE {800, 480});
                fputs(faults.c_str(), stderr);
                std::exit(faults.empty() ? 0 : 1);
            },
            testing::ExitedWithCode(0), "");
}

TEST(ZelComboBoxPixels, FieldAndListFramesAndFieldColours)
{
    ComboFixture f(CBS_DROPDOWN);
    f.combo->RedrawWindow();
    f.pump();
    RECT field {};
    f.combo->GetWindowRect(&field);
    EXPECT_EQ(platform::ui::screenPixel(field.left, field.top), getThemeColor(5));
    EXPECT_EQ(platform::ui::screenPixel(field.left, field.bottom - 1), getThemeColor(5)) << "the button hides the right side";
    RECT edit {};
    f.combo->editPart()->GetWindowRect(&edit);
    // Near the right end at half height, clear of the short item text at the left.
    EXPECT_EQ(platform::ui::screenPixel(edit.right - 3, (edit.top + edit.bottom) / 2), getThemeColor(2))
            << "the edit part's background";
    f.combo->SetFocus();
    f.key(VK_RETURN);
    ASSERT_TRUE(f.open());
    const RECT list = f.listRect();
    // Two opposite corners touch all four sides of the list's frame.
    EXPECT_EQ(platform::ui::screenPixel(list.left, list.top), getThemeColor(4));
    EXPECT_EQ(platform::ui::screenPixel(list.right - 1, list.bottom - 1), getThemeColor(4));
}

TEST(ZelComboBox, EditPartAnswersItsWordSourceAndEndsAtTheDropButton)
{
    ComboFixture f(CBS_DROPDOWN);
    CZelComboEdit* edit = f.combo->editPart();
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->m_hWnd, GetDlgItem(f.combo->m_hWnd, kComboEditId));
    // The answer travels as a bare number, so it must be made from a SuggestionSource pointer. An
    // object with several bases can have a different address for each, which is why the next check
    // converts the edit part before comparing.
    const auto* source = reinterpret_cast<SuggestionSource*>(SendMessageW(edit->m_hWnd, kSuggestionSourceMessage, 0, 0));
    EXPECT_EQ(source, static_cast<SuggestionSource*>(edit));
    RECT e {};
    RECT b {};
    edit->GetWindowRect(&e);
    f.combo->dropButton()->GetWindowRect(&b);
    EXPECT_EQ(e.right, b.left);
    // Sized and disabled with its combo.
    f.combo->MoveWindow(10, 60, 220, 30, TRUE);
    f.pump();
    edit->GetWindowRect(&e);
    f.combo->dropButton()->GetWindowRect(&b);
    EXPECT_EQ(e.right, b.left);
    RECT field {};
    f.combo->GetWindowRect(&field);
    EXPECT_EQ(b.bottom - b.top, field.bottom - field.top);  // the field's height: the rest is the list's
    EXPECT_EQ(b.right, field.right);
    // The drop button is a window of its own and has to follow the combo's enabled state both
    // ways.
    f.combo->EnableWindow(FALSE);
    EXPECT_FALSE(IsWindowEnabled(f.combo->dropButton()->m_hWnd));
    f.combo->EnableWindow(TRUE);
    EXPECT_TRUE(IsWindowEnabled(f.combo->dropButton()->m_hWnd));

    edit->addWord(u"Main Street");
    edit->SetFocus();
    platform::ui::typeText(u"Ma");
    f.pump();
    CString typed;
    edit->GetWindowText(typed);
    // The known word must not complete the field by itself; it is offered only through the query
    // below.
    EXPECT_EQ(typed, CString(u"Ma"));
    std::vector<CString> found;
    ASSERT_EQ(source->query(typed, found, 5), 1u);
    EXPECT_EQ(found[0], CString(u"Main Street"));

    ComboFixture plain;
    EXPECT_EQ(plain.combo->editPart(), nullptr) << "a drop-down list has no edit field";
}

TEST(ZelComboBox, TakenDownWhileItsListIsOpen)
{
    ComboFixture f;
    // The dialog's window serves as the view whose pauses are counted: one while the list is open,
    // none once the combo is gone.
    register3DViewHandleForTests(f.dialog.window());
    // Opened by its dialog while another control has the focus, so no focus change closes it.
    SetFocus(f.dialog.item(1));
    f.combo->ShowDropDown(TRUE);
    f.pump();
    ASSERT_TRUE(isComboListOpen());
    EXPECT_EQ(getPauseCount(), 1);
    // No key or tap closed the list first, so the destruction itself has to clear the open record
    // and give back the pause.
    f.combo->DestroyWindow();
    f.pump();
    EXPECT_FALSE(isComboListOpen());
    EXPECT_EQ(getPauseCount(), 0);
    // Takes the handle back before the fixture destroys the dialog, so later tests do not find a
    // dead window registered.
    register3DViewHandleForTests(nullptr);
}

// A combo box deleted with its list open, before its window goes, leaves no list open behind it:
// the dialogs after it would otherwise give every key to that list.
TEST(ZelComboBox, DeletedWithItsListOpenLeavesNoListOpen)
{
    {
        // The inner block ends the fixture's life with the list still open; the check after it
        // reads a record that outlives the combo.
        ComboFixture f;
        f.key(VK_RETURN);
        ASSERT_TRUE(f.open());
        ASSERT_TRUE(isComboListOpen());
    }
    EXPECT_FALSE(isComboListOpen());
}
