/*
 * Operates combo boxes by tap, key and message, and checks the chosen item, the text shown and the
 * order of notifications. A combo is up to three parts, the field, an edit control and a list
 * window, and the helpers find them through GetComboBoxInfo to aim input at them. The host logs
 * WM_COMMAND in HostLog, and heard() turns those entries into readable names. The remaining tests
 * cover sizes and item data through CComboBox, and owner drawing by the parent.
 */
#include <algorithm>
#include <functional>

#include "platform/ui/controls/ListBoxApi.h"
#include "platform/ui/mfc/CComboBox.h"
#include "platform_ui/controls/ControlTestSupport.h"

using namespace uitest;

namespace {

constexpr int kComboId = 70;

// The list has no sort style in these tests, so the colours keep the order of adding: red is 0,
// green 1, blue 2. Nothing is selected yet.
HWND makeCombo(HWND host, DWORD style)
{
    HWND combo = makeControl(host, u"ComboBox", style | WS_TABSTOP, kComboId, u"", RECT {10, 10, 200, 160});
    for (const char16_t* colour : {u"red", u"green", u"blue"})
        SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(colour));
    pump();
    return combo;
}

// The size field has to be filled in before the call. If the call fails, the other fields stay
// zero, as its result is not checked here.
COMBOBOXINFO infoOf(HWND combo)
{
    COMBOBOXINFO info {};
    info.cbSize = sizeof info;
    GetComboBoxInfo(combo, &info);
    return info;
}

// A screen point on item `index` of the combo's list (shown or not).
POINT listItem(HWND combo, int index)
{
    // The list is a window even while it is hidden, so its item rectangles can be asked for before
    // it drops.
    HWND list = infoOf(combo).hwndList;
    RECT r {};
    SendMessageW(list, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
    return at(list, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

POINT buttonOf(HWND combo)
{
    // The button is a rectangle in the combo's client coordinates, not a window of its own, so the
    // point is converted from the combo.
    const RECT b = infoOf(combo).rcButton;
    return at(combo, (b.left + b.right) / 2, (b.top + b.bottom) / 2);
}

const char* cbnName(int code)
{
    // The position in the table is the CBN_ code, so the order must not change: 7 gives "dropdown"
    // and 10 gives "selendcancel". Codes outside 0 to 10 give "?".
    static const char* names[] = {"?",          "selchange", "dblclk",  "setfocus", "killfocus",   "editchange",
                                  "editupdate", "dropdown",  "closeup", "selendok", "selendcancel"};
    return code >= 0 && code <= 10 ? names[code] : "?";
}

// The combo's notifications, without the focus ones.
std::vector<std::string> heard()
{
    std::vector<std::string> out;
    // The closing space keeps a longer id that starts with the same digits from matching. For
    // "command 70 7" the prefix is 11 characters long, and the rest, "7", becomes "dropdown".
    const std::string prefix = "command " + std::to_string(kComboId) + " ";
    for (const std::string& e : HostLog::instance().take()) {
        if (e.rfind(prefix, 0) != 0)
            continue;
        const std::string name = cbnName(std::stoi(e.substr(prefix.size())));
        // Focus changes depend on how a scenario reaches the combo, so they are left out to keep
        // the expected lists about the choice alone.
        if (name != "setfocus" && name != "killfocus")
            out.push_back(name);
    }
    return out;
}

struct ComboScenario {
    const char* name;
    DWORD style;
    std::function<void(HWND)> steps;
    std::vector<std::string> notifications;
    // Expected CB_GETCURSEL result; -1 stands for no selection.
    int current;
    const char16_t* text;
};

}  // namespace

// Runs each scenario on a fresh host and combo. Besides the notifications, it compares the
// selection with the text of the combo and of its edit control, so that the parts cannot disagree.
// All scenarios must end with the list closed, except the simple combo's, which stays visible.
TEST(ComboBoxes, InputGivesTheChoiceAndNotifications)
{
    const ComboScenario scenarios[] = {
            {"drop a list and tap an item",
             CBS_DROPDOWNLIST,
             [](HWND c) {
                 tapAt(centreOf(c));
                 // A failed ASSERT inside a lambda leaves only the lambda; the checks after
                 // s.steps still run.
                 ASSERT_TRUE(SendMessageW(c, CB_GETDROPPEDSTATE, 0, 0));
                 tapAt(listItem(c, 1));
             },
             {"dropdown", "selchange", "selendok", "closeup"},
             1,
             u"green"},
            {"arrows choose in a closed list",
             CBS_DROPDOWNLIST,
             [](HWND c) {
                 SetFocus(c);
                 // With nothing selected, the first Down chooses item 0 and the second item 1.
                 press(VK_DOWN);
                 press(VK_DOWN);
             },
             {"selchange", "selchange"},
             1,
             u"green"},
            {"drop with F4, choose with keys, Enter",
             CBS_DROPDOWNLIST,
             [](HWND c) {
                 SetFocus(c);
                 press(0x73);
                 press(VK_DOWN);
                 press(VK_DOWN);
                 press(VK_DOWN);
                 press(VK_RETURN);
             },
             {"dropdown", "selchange", "selchange", "selchange", "selendok", "closeup"},
             2,
             u"blue"},
            {"Escape closes without confirming",
             CBS_DROPDOWNLIST,
             [](HWND c) {
                 SetFocus(c);
                 press(0x73);
                 press(VK_DOWN);
                 // Escape ends the drop with selendcancel, yet the item reached by the arrow key,
                 // red, stays selected.
                 press(VK_ESCAPE);
             },
             {"dropdown", "selchange", "selendcancel", "closeup"},
             0,
             u"red"},
            {"typing jumps to an item",
             CBS_DROPDOWNLIST,
             [](HWND c) {
                 SetFocus(c);
                 type(u"b");
             },
             {"selchange"},
             2,
             u"blue"},
            {"keys typed before the tap is handled reach the list it dropped",
             CBS_DROPDOWNLIST,
             [](HWND c) {
                 // Queued together while the focus is elsewhere, as on a busy device.
                 SetFocus(GetParent(c));
                 // The plain input calls only queue the input, unlike tapAt, type and press, which
                 // pump after each step. The single pump below therefore handles the key presses
                 // after the tap has dropped the list.
                 platform::ui::tap(centreOf(c));
                 platform::ui::typeText(u"b");
                 platform::ui::pressKey(VK_RETURN);
                 pump();
             },
             {"dropdown", "selchange", "selendok", "closeup"},
             2,
             u"blue"},
            {"the program drops and closes",
             CBS_DROPDOWNLIST,
             [](HWND c) {
                 SendMessageW(c, CB_SHOWDROPDOWN, TRUE, 0);
                 // Closing by message confirms nothing, so it is reported as selendcancel and the
                 // selection stays -1.
                 SendMessageW(c, CB_SHOWDROPDOWN, FALSE, 0);
             },
             {"dropdown", "selendcancel", "closeup"},
             -1,
             u""},
            {"a drop-down's button drops its list into the edit field",
             CBS_DROPDOWN,
             [](HWND c) {
                 tapAt(buttonOf(c));
                 tapAt(listItem(c, 2));
             },
             {"dropdown", "selchange", "selendok", "closeup"},
             2,
             u"blue"},
            {"typing in a drop-down's edit field",
             CBS_DROPDOWN | CBS_AUTOHSCROLL,
             [](HWND c) {
                 // This point lies in the edit field rather than on the button, so the list must
                 // stay closed.
                 tapAt(at(c, 10, 10));
                 ASSERT_FALSE(SendMessageW(c, CB_GETDROPPEDSTATE, 0, 0));
                 // Each character gives editupdate and then editchange, so two characters give
                 // four notifications.
                 type(u"xy");
             },
             {"editupdate", "editchange", "editupdate", "editchange"},
             -1,
             u"xy"},
            {"a simple combo's list is always there",
             CBS_SIMPLE,
             [](HWND c) { tapAt(listItem(c, 0)); },
             {"selchange"},
             0,
             u"red"},
    };
    for (const ComboScenario& s : scenarios) {
        SCOPED_TRACE(s.name);
        UiDevice device;
        HWND host = makeHost();
        HWND combo = makeCombo(host, s.style);
        // Clears what creating and filling the combo logged.
        HostLog::instance().take();
        s.steps(combo);
        EXPECT_EQ(heard(), s.notifications);
        EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), s.current);
        EXPECT_EQ(windowText(combo), s.text);
        const COMBOBOXINFO info = infoOf(combo);
        // A drop-down list has no edit control and reports itself as the item window; only the
        // other styles have a second text to compare.
        if (info.hwndItem != combo) {
            EXPECT_EQ(windowText(info.hwndItem), s.text);
        }
        EXPECT_FALSE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
        EXPECT_FALSE(IsWindowVisible(info.hwndList) && s.style != CBS_SIMPLE);
        DestroyWindow(host);
    }
}

// Follows one combo through its sizes: the window is only as tall as its field, while the height
// given at creation or by a move belongs to the dropped list.
TEST(ComboBoxes, PartsSizesAndItemData)
{
    UiDevice device;
    HWND host = makeHost();
    CComboBox combo;
    ASSERT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWN, RECT {10, 10, 150, 200}, CWnd::FromHandle(host),
                             kComboId));
    COMBOBOXINFO info {};
    info.cbSize = sizeof info;
    ASSERT_TRUE(combo.GetComboBoxInfo(&info));
    EXPECT_EQ(info.hwndCombo, combo.m_hWnd);
    EXPECT_EQ(GetDlgItem(combo, kComboEditId), info.hwndItem);
    EXPECT_NE(GetParent(info.hwndList), combo.m_hWnd);  // a window of its own
    EXPECT_TRUE(GetWindowLongW(info.hwndList, GWL_STYLE) & WS_POPUP);
    RECT r {};
    combo.GetWindowRect(&r);
    EXPECT_EQ(r.bottom - r.top, combo.GetItemHeight(-1));  // the field's height; the rest is the list's
    combo.GetDroppedControlRect(&r);
    // The rectangle given to Create runs from 10 to 200, which makes 190.
    EXPECT_EQ(r.bottom - r.top, 190);
    // Moved to another height (a dialog layout stretching it), the window stays its field and the
    // height goes to the list: the combo covers nothing below its field.
    combo.MoveWindow(10, 20, 140, 300);
    combo.GetWindowRect(&r);
    EXPECT_EQ(r.bottom - r.top, combo.GetItemHeight(-1));
    combo.GetDroppedControlRect(&r);
    EXPECT_EQ(r.bottom - r.top, 300);
    combo.MoveWindow(10, 10, 140, 190);
    EXPECT_EQ(combo.GetDroppedWidth(), 140);
    EXPECT_EQ(combo.SetDroppedWidth(220), 220);
    EXPECT_EQ(combo.AddString(u"one"), 0);
    EXPECT_EQ(combo.AddString(u"two"), 1);
    EXPECT_EQ(combo.SetItemData(1, 42), CB_OKAY);
    EXPECT_EQ(combo.GetItemData(1), 42u);
    EXPECT_EQ(combo.SetItemHeight(0, 25), CB_OKAY);
    EXPECT_EQ(combo.GetItemHeight(0), 25);
    // The search takes a prefix and ignores case, so "TW" finds "two"; -1 starts it at the first
    // item.
    EXPECT_EQ(combo.SelectString(-1, u"TW"), 1);
    CString text;
    combo.GetLBText(1, text);
    EXPECT_EQ(text, CString(u"two"));
    EXPECT_EQ(windowText(info.hwndItem), u"two");
    EXPECT_EQ(combo.SetCurSel(-1), CB_ERR);  // no choice, and the field empties
    EXPECT_EQ(windowText(info.hwndItem), u"");
    combo.SetCurSel(1);
    combo.ShowDropDown();
    RECT list {};
    GetWindowRect(info.hwndList, &list);
    EXPECT_EQ(list.right - list.left, 220);
    // Two items of 25 pixels and 2 more make 52, well below the 190 allowed for the dropped list.
    EXPECT_EQ(list.bottom - list.top, 2 * 25 + 2);  // as tall as its items
    combo.ShowDropDown(FALSE);
    WCHAR name[16] {};
    GetClassNameW(info.hwndList, name, 16);
    EXPECT_EQ(std::u16string(name), u"ComboLBox");
    EXPECT_FALSE(GetComboBoxInfo(host, &info));
    combo.DestroyWindow();
    // The list is not a child of the combo, so the combo itself has to destroy it.
    EXPECT_FALSE(IsWindow(info.hwndList));
    DestroyWindow(host);
}

TEST(ComboBoxes, OwnerDrawnFixedItemsAreMeasuredAndDrawnByTheParent)
{
    UiDevice device;
    HWND host = makeHost();
    HostLog& log = HostLog::instance();
    // Set after makeHost, which resets the log, and before the combo exists, because the parent is
    // asked for the item height during creation.
    log.itemHeight = 24;
    log.recordDraws = true;
    HWND combo = makeControl(host, u"ComboBox", CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED, kComboId, u"",
                             RECT {10, 10, 200, 160});
    EXPECT_EQ(SendMessageW(combo, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0), 24);
    EXPECT_EQ(SendMessageW(combo, CB_GETITEMHEIGHT, 0, 0), 24);
    // Without CBS_HASSTRINGS the last argument is not a string pointer but the item's own data.
    SendMessageW(combo, CB_ADDSTRING, 0, 501);
    SendMessageW(combo, CB_ADDSTRING, 0, 502);
    SendMessageW(combo, CB_SETCURSEL, 1, 0);
    pump();
    EXPECT_EQ(log.take(), (std::vector<std::string> {"draw 70 1"}));
    EXPECT_EQ(log.drawStates.back() & ODS_COMBOBOXEDIT, ODS_COMBOBOXEDIT);
    SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
    // Cleared after the drop and before the pump, so that only the states painted by the pump are
    // collected.
    log.drawStates.clear();
    pump();
    std::vector<std::string> draws;
    for (const std::string& e : log.take()) {
        // Dropping the list also logs a command entry, which is filtered out here.
        if (e.rfind("draw", 0) == 0)
            draws.push_back(e);
    }
    // The field and the list are separate windows whose painting order is not part of the test, so
    // both the draws and the states are sorted. In rising order the states belong to item 0, the
    // selected item 1 and the field.
    std::sort(draws.begin(), draws.end());
    EXPECT_EQ(draws, (std::vector<std::string> {"draw 70 0", "draw 70 1", "draw 70 1"}));  // the field and both items
    std::sort(log.drawStates.begin(), log.drawStates.end());
    EXPECT_EQ(log.drawStates, (std::vector<UINT> {0, ODS_SELECTED, ODS_COMBOBOXEDIT}));
    SendMessageW(combo, CB_SHOWDROPDOWN, FALSE, 0);
    DestroyWindow(host);
}
