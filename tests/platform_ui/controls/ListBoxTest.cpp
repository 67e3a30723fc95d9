/*
 * Drives list boxes by injected taps, drags and keys, by messages and through CListBox, and checks
 * what ends up selected and what the parent hears. The scenario table gives each row a fresh
 * device, host and five-item list, while the two longer tests carry one list through a chain of
 * dependent steps. What the parent hears gathers in the shared HostLog; take() empties it, so
 * calling it before the step under test keeps setup noise out.
 */
#include <functional>

#include "platform/ui/mfc/CListBox.h"
#include "platform_ui/controls/ControlTestSupport.h"

using namespace uitest;

namespace {

constexpr int kListId = 40;

// LB_GETITEMRECT answers in the list's client coordinates; at() turns the middle of that rectangle
// into the screen point that tapAt and dragTo use.
POINT itemPoint(HWND list, int index)
{
    RECT r {};
    SendMessageW(list, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
    return at(list, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

// Works for single and multiple selection alike. LB_GETSEL answers LB_ERR, a negative value, on
// failure, hence the test for greater than zero.
std::vector<int> selectedOf(HWND list)
{
    std::vector<int> out;
    const int n = static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
        if (SendMessageW(list, LB_GETSEL, static_cast<WPARAM>(i), 0) > 0)
            out.push_back(i);
    }
    return out;
}

// With LBS_SORT the indices become apple 0, banana 1, cherry 2, date 3, elder 4. Without it they
// keep the order added: date 0, banana 1, elder 2, apple 3, cherry 4. The indices a scenario
// expects depend on which applies.
HWND makeList(HWND host, DWORD style, int height = 150)
{
    HWND list = makeControl(host, u"ListBox", style | WS_BORDER, kListId, u"", RECT {10, 10, 200, 10 + height});
    for (const char16_t* fruit : {u"date", u"banana", u"elder", u"apple", u"cherry"})
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(fruit));
    pump();
    return list;
}

struct ListScenario {
    const char* name;
    DWORD style;
    std::function<void(HWND)> steps;
    std::vector<std::string> notifications;
    int current;  // LB_GETCURSEL: the selection, or the caret of a multiple-selection list
    std::vector<int> selected;
};

// LBN_SELCHANGE is 1. The 40 is written out here, so it has to follow any change of kListId.
const std::string selChange = "command 40 1";

}  // namespace

TEST(ListBoxes, InputGivesTheSelectionAndNotifications)
{
    const ListScenario scenarios[] = {
            {"a tap chooses", LBS_NOTIFY | LBS_SORT, [](HWND l) { tapAt(itemPoint(l, 2)); }, {selChange}, 2, {2}},
            {"a quick second tap on the same item is a double-click, not a change",
             LBS_NOTIFY | LBS_SORT,
             [](HWND l) {
                 tapAt(itemPoint(l, 2));
                 tapAt(itemPoint(l, 2));
             },
             {selChange, "command 40 2"},
             2,
             {2}},
            {"without LBS_NOTIFY the parent hears nothing",
             LBS_SORT,
             [](HWND l) { tapAt(itemPoint(l, 1)); },
             {},
             1,
             {1}},
            {"keys move the selection",
             LBS_NOTIFY | LBS_SORT,
             [](HWND l) {
                 // Nothing is selected at first, so Down chooses 0, the next Down 1, End 4 and Up
                 // 3: four presses, four changes.
                 SetFocus(l);
                 press(VK_DOWN);
                 press(VK_DOWN);
                 press(VK_END);
                 press(VK_UP);
             },
             {selChange, selChange, selChange, selChange},
             3,
             {3}},
            {"typing jumps to the next item with that letter",
             LBS_NOTIFY | LBS_SORT,
             [](HWND l) {
                 SetFocus(l);
                 type(u"C");
             },
             {selChange},
             2,
             {2}},
            {"a drag follows the pointer",
             LBS_NOTIFY | LBS_SORT,
             [](HWND l) { dragTo(itemPoint(l, 0), itemPoint(l, 4)); },
             {selChange, selChange, selChange},
             4,
             {4}},
            {"the program's choice is not announced",
             LBS_NOTIFY,
             [](HWND l) { SendMessageW(l, LB_SETCURSEL, 3, 0); },
             {},
             3,
             {3}},
            {"multiple: taps turn items over",
             LBS_NOTIFY | LBS_MULTIPLESEL,
             [](HWND l) {
                 // Item 1 goes on and off again while item 3 stays on. The caret remains where the
                 // last tap was, so LB_GETCURSEL gives 1 although just 3 is selected.
                 tapAt(itemPoint(l, 1));
                 tapAt(itemPoint(l, 3));
                 tapAt(itemPoint(l, 1));
             },
             {selChange, selChange, selChange},
             1,
             {3}},
            {"multiple: arrows move the caret, Space turns over",
             LBS_NOTIFY | LBS_MULTIPLESEL,
             [](HWND l) {
                 // The caret starts on item 0 and two Downs bring it to 2 unannounced; the one
                 // change heard comes from Space.
                 SetFocus(l);
                 press(VK_DOWN);
                 press(VK_DOWN);
                 press(VK_SPACE);
             },
             {selChange},
             2,
             {2}},
    };
    for (const ListScenario& s : scenarios) {
        SCOPED_TRACE(s.name);
        UiDevice device;
        HWND host = makeHost();
        HWND list = makeList(host, s.style);
        HostLog::instance().take();
        s.steps(list);
        std::vector<std::string> heard;
        for (const std::string& e : HostLog::instance().take()) {
            if (e.rfind("command 40 ", 0) == 0 && e != "command 40 4" && e != "command 40 5")
                heard.push_back(e);  // focus notifications left out
        }
        EXPECT_EQ(heard, s.notifications);
        EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), s.current);
        EXPECT_EQ(selectedOf(list), s.selected);
        EXPECT_EQ(GetCapture(), nullptr);
        DestroyWindow(host);
    }
}

TEST(ListBoxes, ItemsAreFoundSortedDeletedAndScrolledTo)
{
    UiDevice device;
    HWND host = makeHost();
    CListBox list;
    // Created with no height, because the row height is asked of the existing window; MoveWindow
    // then makes room for exactly three rows.
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LBS_SORT | LBS_NOTIFY, RECT {10, 10, 200, 10},
                            CWnd::FromHandle(host), kListId));
    for (const char16_t* fruit : {u"date", u"Banana", u"elder", u"apple", u"cherry"})
        list.AddString(fruit);
    // Three items show.
    list.MoveWindow(10, 10, 190, list.GetItemHeight() * 3);
    // Sorting ignores case: by character code Banana would come before apple and be item 0.
    CString text;
    list.GetText(1, text);
    EXPECT_EQ(text, CString(u"Banana"));
    EXPECT_EQ(list.FindString(-1, u"b"), 1);
    EXPECT_EQ(list.FindString(1, u"b"), 1);  // wraps round to the start
    EXPECT_EQ(list.FindString(-1, u"x"), LB_ERR);
    EXPECT_EQ(list.FindStringExact(-1, u"CHERRY"), 2);
    EXPECT_EQ(list.FindStringExact(-1, u"cher"), LB_ERR);
    EXPECT_EQ(list.InsertString(9, u"late"), LB_ERR);
    EXPECT_EQ(list.InsertString(-1, u"zeta"), 5);
    EXPECT_EQ(list.SetItemData(5, 77), LB_OKAY);
    EXPECT_EQ(list.GetItemData(5), 77u);
    EXPECT_EQ(list.GetSelCount(), LB_ERR);  // a single-selection list
    EXPECT_EQ(list.SelectString(-1, u"ch"), 2);
    // DeleteString answers the number of items left. Cherry slides from 2 to 1 and stays selected;
    // deleting cherry itself then leaves no selection.
    EXPECT_EQ(list.DeleteString(0), 5);
    EXPECT_EQ(list.GetCurSel(), 1);  // the selection stays on its item
    EXPECT_EQ(list.DeleteString(1), 4);
    EXPECT_EQ(list.GetCurSel(), LB_ERR);
    EXPECT_EQ(list.SetCurSel(4), LB_ERR);  // four items are left
    EXPECT_EQ(list.SetCurSel(3), 3);
    // With four items in three rows, the last one comes into view when the top is 1, which is also
    // as far as SB_BOTTOM can scroll.
    EXPECT_EQ(list.GetTopIndex(), 1);
    list.SetFocus();
    press(VK_HOME);
    EXPECT_EQ(list.GetTopIndex(), 0);
    BOOL outside = FALSE;
    EXPECT_EQ(list.ItemFromPoint(CPoint(5, list.GetItemHeight() + 1), outside), 1u);
    EXPECT_FALSE(outside);
    SendMessageW(list, WM_VSCROLL, SB_BOTTOM, 0);
    EXPECT_EQ(list.GetTopIndex(), 1);
    list.ResetContent();
    EXPECT_EQ(list.GetCount(), 0);
    list.DestroyWindow();
    DestroyWindow(host);
}

TEST(ListBoxes, OwnerDrawnFixedItemsAreMeasuredAndDrawnByTheParent)
{
    UiDevice device;
    HWND host = makeHost();
    HostLog& log = HostLog::instance();
    // Has to be set before the list is created, since a fixed-height owner-drawn list asks its
    // parent for the item height during creation.
    log.itemHeight = 30;
    log.recordDraws = true;
    HWND list = makeControl(host, u"ListBox", LBS_OWNERDRAWFIXED | LBS_NOTIFY, kListId, u"", RECT {10, 10, 200, 200});
    EXPECT_EQ(SendMessageW(list, LB_GETITEMHEIGHT, 0, 0), 30);
    // Without LBS_HASSTRINGS the lParam is the item's data, not text. LB_GETTEXT therefore copies
    // out a ULONG_PTR, and LB_FINDSTRING looks for the value 1002.
    SendMessageW(list, LB_ADDSTRING, 0, 1001);
    SendMessageW(list, LB_ADDSTRING, 0, 1002);
    EXPECT_EQ(SendMessageW(list, LB_GETITEMDATA, 1, 0), 1002);
    ULONG_PTR data = 0;
    EXPECT_EQ(SendMessageW(list, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(&data)), static_cast<LRESULT>(sizeof data));
    EXPECT_EQ(data, 1001u);
    EXPECT_EQ(SendMessageW(list, LB_FINDSTRING, static_cast<WPARAM>(-1), 1002), 1);
    pump();
    EXPECT_EQ(log.take(), (std::vector<std::string> {"draw 40 0", "draw 40 1"}));
    log.drawStates.clear();
    // With rows of 30, y 45 falls in the second item. The tap also brings the focus, whose
    // notification, code 4, arrives before the selection change.
    tapAt(at(list, 5, 45));
    EXPECT_EQ(log.take(), (std::vector<std::string> {"command 40 4", "command 40 1", "draw 40 0", "draw 40 1"}));
    ASSERT_EQ(log.drawStates.size(), 2u);
    EXPECT_EQ(log.drawStates[0], 0u);
    EXPECT_EQ(log.drawStates[1], ODS_SELECTED | ODS_FOCUS);
    DestroyWindow(host);
}
