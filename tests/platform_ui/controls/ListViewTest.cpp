/*
 * Checks list views from both sides: a test acts on a CListCtrl by calls or injected input, then
 * compares the list's own state with what its parent was told. The parent's window procedure
 * writes notifications into the global listParent and takes its answers from the same object, so a
 * test steers vetoes, custom draw and label editing by setting fields there. makeListParent resets
 * that object and fillList clears its records, which fixes the order: parent, list, answers,
 * action. Points for taps and pixels are in screen coordinates, points for hit tests in client
 * coordinates.
 */
#include <algorithm>
#include <functional>

#include "platform/os/system/SystemApi.h"
#include "platform/os/system/VirtualClock.h"
#include "platform/ui/window/InputApi.h"

#include "platform/ui/mfc/CListCtrl.h"
#include "platform_ui/controls/ControlTestSupport.h"

using namespace uitest;

namespace {

// What the parent of a list view heard and how it answers custom draw.
struct ListParent {
    std::vector<std::string> events;  // "changed ITEM NEWSTATE", "click ITEM", "column N", "key VK"
    std::vector<std::string> draws;   // "STAGE ITEM SUBITEM"
    LRESULT prePaint = CDRF_DODEFAULT;
    LRESULT itemPrePaint = CDRF_DODEFAULT;
    LRESULT subItemPrePaint = CDRF_DODEFAULT;
    COLORREF background = CLR_INVALID;  // set as the item's text background at item pre-paint
    int refuseItem = -1;                // LVN_ITEMCHANGING for this item is refused
    LRESULT beginAnswer = 0;            // LVN_BEGINLABELEDITW: non-zero refuses
    LRESULT endAnswer = 1;              // LVN_ENDLABELEDITW: non-zero keeps the text
};
ListParent listParent;

// Messages other than WM_NOTIFY go on to hostProc. For notifications the return value is the
// decision the list acts on, so a code that is not handled here gets 0, the default.
LRESULT listParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_NOTIFY)
        return hostProc(window, message, wParam, lParam);
    // Both pointers view the same lParam. The code in the header tells which structure was really
    // passed, so the fields of note are read just in the cases whose notification carries an
    // NMLISTVIEW or begins like one.
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    const auto* note = reinterpret_cast<const NMLISTVIEW*>(lParam);
    switch (header->code) {
    case NM_CUSTOMDRAW: {
        auto* draw = reinterpret_cast<NMLVCUSTOMDRAW*>(lParam);
        listParent.draws.push_back(std::to_string(draw->nmcd.dwDrawStage) + " " +
                                   std::to_string(draw->nmcd.dwItemSpec) + " " + std::to_string(draw->iSubItem));
        if (draw->nmcd.dwDrawStage == CDDS_PREPAINT)
            return listParent.prePaint;
        if (draw->nmcd.dwDrawStage == CDDS_ITEMPREPAINT) {
            // The colour goes into the list's own structure and so affects the painting that
            // follows, unless the answer returned skips it. CLR_INVALID leaves the structure
            // untouched.
            if (listParent.background != CLR_INVALID)
                draw->clrTextBk = listParent.background;
            return listParent.itemPrePaint;
        }
        // A sub-item's pre-paint stage is both flags together, so it does not equal the item stage
        // tested above. The post-paint stages are recorded and answered with 0.
        return draw->nmcd.dwDrawStage == (CDDS_ITEMPREPAINT | CDDS_SUBITEM) ? listParent.subItemPrePaint : 0;
    }
    case LVN_ITEMCHANGING:
        // A non-zero answer stops the change before it takes place, so no LVN_ITEMCHANGED follows
        // for it.
        return note->iItem == listParent.refuseItem;
    case LVN_ITEMCHANGED:
        // The new state is recorded whole, not as a difference: an item that has lost both focus
        // and selection appears as 0.
        listParent.events.push_back("changed " + std::to_string(note->iItem) + " " + std::to_string(note->uNewState));
        return 0;
    case NM_CLICK:
        listParent.events.push_back("click " + std::to_string(note->iItem));
        return 0;
    case LVN_COLUMNCLICK:
        listParent.events.push_back("column " + std::to_string(note->iSubItem));
        return 0;
    case LVN_BEGINLABELEDITW:
    case LVN_ENDLABELEDITW: {
        const auto* info = reinterpret_cast<const NMLVDISPINFOW*>(lParam);
        // A cancelled edit arrives with a null pszText. The text is narrowed unit by unit further
        // down, which keeps its meaning just for ASCII labels.
        const std::u16string text = info->item.pszText ? info->item.pszText : u"(none)";
        listParent.events.push_back(std::string(header->code == LVN_BEGINLABELEDITW ? "begin " : "end ") +
                                    std::to_string(info->item.iItem) + " " + std::string(text.begin(), text.end()));
        return header->code == LVN_BEGINLABELEDITW ? listParent.beginAnswer : listParent.endAnswer;
    }
    case NM_DBLCLK:
        listParent.events.push_back("double " + std::to_string(note->iItem));
        return 0;
    case LVN_KEYDOWN:
        listParent.events.push_back("key " + std::to_string(reinterpret_cast<const NMLVKEYDOWN*>(lParam)->wVKey));
        return 0;
    default:
        return 0;
    }
}

HWND makeListParent()
{
    makeHost();
    // A second registration of the same class name would fail, so the static initialiser registers
    // once per process and later calls reuse its result.
    static const bool registered = [] {
        WNDCLASSW wc {};
        wc.lpfnWndProc = listParentProc;
        wc.lpszClassName = u"KxListParent";
        return RegisterClassW(&wc) != 0;
    }();
    EXPECT_TRUE(registered);
    // Reset before the window exists, so that its first messages already meet default answers and
    // no record of an earlier test is left.
    listParent = ListParent {};
    HWND window = CreateWindowExW(0, u"KxListParent", u"", WS_POPUP | WS_VISIBLE, 0, 0, 480, 640, nullptr, nullptr,
                                  nullptr, nullptr);
    SetForegroundWindow(window);
    pump();
    return window;
}

// A report of `rows` items ("Item N", "N kB", "Kind N") in columns of 100, 60 and 80 at (10, 10).
void fillList(CListCtrl& list, HWND owner, DWORD style, DWORD extended, int rows = 5)
{
    // A failed ASSERT_TRUE returns from this function alone; the calling test carries on. It also
    // needs the function to return void.
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | style, RECT {10, 10, 310, 210}, CWnd::FromHandle(owner), 9));
    list.SetExtendedStyle(extended);
    EXPECT_EQ(list.InsertColumn(0, u"Name", LVCFMT_LEFT, 100), 0);
    EXPECT_EQ(list.InsertColumn(1, u"Size", LVCFMT_RIGHT, 60), 1);
    EXPECT_EQ(list.InsertColumn(2, u"Kind", LVCFMT_LEFT, 80), 2);
    for (int i = 0; i < rows; ++i) {
        // A single digit keeps the labels equally long, but they repeat from the eleventh row on:
        // item 13 is also "Item 3".
        const std::u16string n(1, static_cast<char16_t>(u'0' + i % 10));
        EXPECT_EQ(list.InsertItem(i, (u"Item " + n).c_str()), i);
        list.SetItemText(i, 1, (n + u" kB").c_str());
        list.SetItemText(i, 2, (u"Kind " + n).c_str());
        list.SetItemData(i, 100 + i);
    }
    // Lets the painting caused by the setup happen first. Cleared before the pump, the lists would
    // still pick up those draws and the test would count them as its own.
    pump();
    listParent.events.clear();
    listParent.draws.clear();
}

// A point of the list (screen coordinates) in item `index`, `dx` from the left of the part.
POINT pointIn(CListCtrl& list, int index, UINT part, int dx)
{
    RECT r {};
    EXPECT_TRUE(list.GetItemRect(index, &r, part));
    // dx counts from the left of the chosen part. With LVIR_BOUNDS it starts at the row's edge, so
    // 130 lies in the second column (100 to 159); with LVIR_LABEL it starts at the label, past any
    // check box.
    return at(list, r.left + dx, (r.top + r.bottom) / 2);
}

std::vector<int> selected(const CListCtrl& list)
{
    // GetNextItem searches after the index it is given, so -1 begins at item 0. Feeding each
    // result back in walks the selection in ascending order until a negative answer ends it.
    std::vector<int> out;
    for (int i = list.GetNextItem(-1, LVNI_SELECTED); i >= 0; i = list.GetNextItem(i, LVNI_SELECTED))
        out.push_back(i);
    return out;
}

}  // namespace

TEST(ListViews, ItemsSubItemsDataAndColumns)
{
    UiDevice device;
    HWND owner = makeListParent();
    CListCtrl list;
    fillList(list, owner, LVS_REPORT, 0);
    EXPECT_EQ(list.GetItemCount(), 5);
    EXPECT_EQ(list.GetItemText(3, 2), CString(u"Kind 3"));
    EXPECT_EQ(list.GetItemText(3, 7), CString(u""));  // a sub-item never set
    EXPECT_EQ(list.GetItemData(4), 104u);

    // An item inserted in the middle moves the later ones, with their texts and data.
    EXPECT_EQ(list.InsertItem(1, u"New"), 1);
    // The old item 1 is now item 2 and has brought "1 kB" and its data 101 along.
    EXPECT_EQ(list.GetItemText(2, 1), CString(u"1 kB"));
    EXPECT_EQ(list.GetItemData(2), 101u);
    // An index past the end is lowered to the item count: six items exist, so the new one becomes
    // item 6.
    EXPECT_EQ(list.InsertItem(99, u"Last"), 6);
    EXPECT_TRUE(list.DeleteItem(0));
    EXPECT_FALSE(list.DeleteItem(40));
    EXPECT_EQ(list.GetItemText(0, 0), CString(u"New"));

    EXPECT_EQ(list.GetColumnWidth(1), 60);
    EXPECT_TRUE(list.SetColumnWidth(2, LVSCW_AUTOSIZE_USEHEADER));  // the last column fills the client width
    RECT client {};
    list.GetClientRect(&client);
    // The first two columns still take 100 + 60 = 160, and the last gets what remains.
    EXPECT_EQ(list.GetColumnWidth(2), client.right - 160);
    EXPECT_TRUE(list.SetColumnWidth(1, LVSCW_AUTOSIZE));
    // Row 0 with its "0 kB" has been deleted by now, so this compares with the texts of other rows
    // and relies on the digits being equally wide.
    EXPECT_EQ(list.GetColumnWidth(1), list.GetStringWidth(u"0 kB") + 12);
    EXPECT_TRUE(list.DeleteColumn(0));
    HWND header = reinterpret_cast<HWND>(list.SendMessage(LVM_GETHEADER));
    EXPECT_EQ(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0), 2);

    EXPECT_TRUE(list.SetItemState(2, LVIS_SELECTED, LVIS_SELECTED));
    EXPECT_TRUE(list.SetItemState(4, LVIS_SELECTED, LVIS_SELECTED));
    EXPECT_EQ(selected(list), (std::vector<int> {2, 4}));
    EXPECT_EQ(list.GetSelectedCount(), 2u);
    // From here the parent refuses changes to item 3, and the refusal reaches the caller as FALSE
    // from SetItemState.
    listParent.refuseItem = 3;
    EXPECT_FALSE(list.SetItemState(3, LVIS_SELECTED, LVIS_SELECTED));
    EXPECT_TRUE(list.DeleteAllItems());
    EXPECT_EQ(list.GetItemCount(), 0);
}

// The columns are 100, 60 and 80 wide, so a tap 130 from the row's left hits the second one.
// Without LVS_EX_FULLROWSELECT that is no item: nothing is selected and the click reports -1. With
// it, the same tap selects item 1.
TEST(ListViews, InjectedInputSelectsChecksAndTellsTheParent)
{
    // LVIS_FOCUSED is 1 and LVIS_SELECTED is 2, so this reads "3". A check box is kept as a state
    // image in bits 12 to 15: image 1 is unchecked (4096), image 2 checked (8192).
    const std::string selectedFocused = std::to_string(LVIS_SELECTED | LVIS_FOCUSED);
    const std::string checked = std::to_string(INDEXTOSTATEIMAGEMASK(2));
    struct Case {
        const char* name;
        DWORD style;
        DWORD extended;
        std::function<void(CListCtrl&)> act;
        std::vector<int> selected;
        std::vector<int> checked;
        std::vector<std::string> events;
    } cases[] = {
            {"tap a label",
             LVS_REPORT,
             0,
             [](CListCtrl& l) { tapAt(pointIn(l, 1, LVIR_LABEL, 5)); },
             {1},
             {},
             {"changed 1 " + selectedFocused, "click 1"}},
            {"tap a sub-item",
             LVS_REPORT,
             0,
             [](CListCtrl& l) { tapAt(pointIn(l, 1, LVIR_BOUNDS, 130)); },
             {},
             {},
             {"click -1"}},
            {"tap a sub-item, full row",
             LVS_REPORT,
             LVS_EX_FULLROWSELECT,
             [](CListCtrl& l) { tapAt(pointIn(l, 1, LVIR_BOUNDS, 130)); },
             {1},
             {},
             {"changed 1 " + selectedFocused, "click 1"}},
            {"tap a check box",
             LVS_REPORT,
             LVS_EX_CHECKBOXES,
             [](CListCtrl& l) { tapAt(pointIn(l, 2, LVIR_BOUNDS, 6)); },
             {},
             {2},
             {"changed 2 " + checked, "click 2"}},
            {"space on the focused item",
             LVS_REPORT,
             LVS_EX_CHECKBOXES,
             [](CListCtrl& l) {
                 // Focusing and checking item 3 are announced too, so those events are cleared
                 // before the key. Space then unchecks it, and the recorded state is 1 + 4096 =
                 // 4097: still focused, image 1, not selected.
                 l.SetItemState(3, LVIS_FOCUSED, LVIS_FOCUSED);
                 l.SetCheck(3);
                 listParent.events.clear();
                 l.SetFocus();
                 press(VK_SPACE);
             },
             {},
             {},
             {"key 32", "changed 3 " + std::to_string(LVIS_FOCUSED | INDEXTOSTATEIMAGEMASK(1))}},
            {"down moves the selection",
             LVS_REPORT | LVS_SINGLESEL,
             0,
             [](CListCtrl& l) {
                 // The tap also gives the list the keyboard focus that Down needs. Item 1 is then
                 // announced twice, first without its selection (1) and then without its focus
                 // (0), before item 2 gains both (3).
                 tapAt(pointIn(l, 1, LVIR_LABEL, 5));
                 listParent.events.clear();
                 press(VK_DOWN);
             },
             {2},
             {},
             {"key 40", "changed 1 " + std::to_string(LVIS_FOCUSED), "changed 1 0", "changed 2 " + selectedFocused}},
            {"a second tap keeps one selected",
             LVS_REPORT,
             0,
             [](CListCtrl& l) {
                 tapAt(pointIn(l, 0, LVIR_LABEL, 5));
                 listParent.events.clear();
                 tapAt(pointIn(l, 3, LVIR_LABEL, 5));
             },
             {3},
             {},
             {"changed 0 " + std::to_string(LVIS_FOCUSED), "changed 0 0", "changed 3 " + selectedFocused, "click 3"}},
            {"a column title",
             LVS_REPORT,
             0,
             [](CListCtrl& l) {
                 HWND header = reinterpret_cast<HWND>(l.SendMessage(LVM_GETHEADER));
                 // x 120 in the header lies in the second title, which spans 100 to 159.
                 tapAt(at(header, 120, 5));
             },
             {},
             {},
             {"column 1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UiDevice device;
        HWND owner = makeListParent();
        CListCtrl list;
        fillList(list, owner, c.style, c.extended);
        c.act(list);
        EXPECT_EQ(selected(list), c.selected);
        std::vector<int> checks;
        for (int i = 0; i < list.GetItemCount(); ++i) {
            if (list.GetCheck(i))
                checks.push_back(i);
        }
        EXPECT_EQ(checks, c.checked);
        EXPECT_EQ(listParent.events, c.events);
    }
}

TEST(ListViews, HitTestScrollingAndTheStyleSwitchedAtRunTime)
{
    UiDevice device;
    HWND owner = makeListParent();
    CListCtrl list;
    fillList(list, owner, LVS_REPORT, LVS_EX_CHECKBOXES, 40);
    // More than two rows must show for the hits on rows 0 to 2 to be on screen, and fewer than 40
    // for the list to have anything to scroll.
    const int page = list.GetCountPerPage();
    ASSERT_GT(page, 2);
    ASSERT_LT(page, 40);

    // 6 from the row's left is inside the check box. 170 is in the third column, which starts at
    // 160, and a hit on a sub-item's text is also flagged as LVHT_ONITEMLABEL.
    struct Hit {
        int item;
        UINT part;
        int dx;
        UINT flags;
        int subItem;
    } hits[] = {{0, LVIR_BOUNDS, 6, LVHT_ONITEMSTATEICON, 0},
                {1, LVIR_LABEL, 5, LVHT_ONITEMLABEL, 0},
                {2, LVIR_BOUNDS, 170, LVHT_ONITEMLABEL, 2}};
    for (const Hit& h : hits) {
        SCOPED_TRACE(h.item);
        POINT p = pointIn(list, h.item, h.part, h.dx);
        ScreenToClient(list, &p);
        LVHITTESTINFO info {p, 0, 0, 0};
        EXPECT_EQ(list.SubItemHitTest(&info), h.item);
        EXPECT_EQ(info.flags, h.flags);
        EXPECT_EQ(info.iSubItem, h.subItem);
    }
    LVHITTESTINFO below {POINT {5, 5000}, 0, 0, 0};
    EXPECT_EQ(list.HitTest(&below), -1);

    // Scrolls no further than needed, so row 30 becomes the last whole row. With a page of 10, for
    // example, the top would be 30 - 10 + 1 = 21.
    EXPECT_TRUE(list.EnsureVisible(30, FALSE));
    EXPECT_EQ(list.GetTopIndex(), 30 - page + 1);
    RECT row {};
    list.GetItemRect(30, &row, LVIR_BOUNDS);
    RECT client {};
    list.GetClientRect(&client);
    EXPECT_LE(row.bottom, client.bottom);
    // Row 2 now lies above the view and so becomes the top row. Scroll counts in pixels, hence
    // three row heights to move on from 2 to 5.
    EXPECT_TRUE(list.EnsureVisible(2, FALSE));
    EXPECT_EQ(list.GetTopIndex(), 2);
    list.Scroll(SIZE {0, (row.bottom - row.top) * 3});
    EXPECT_EQ(list.GetTopIndex(), 5);
    list.SendMessage(WM_VSCROLL, SB_PAGEDOWN);
    EXPECT_EQ(list.GetTopIndex(), 5 + page);
    // A thumb position beyond the range is held at the last full page, whose top is 40 - page.
    list.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 1000));
    EXPECT_EQ(list.GetTopIndex(), 40 - page);

    // As a list the items run down in columns and the header goes.
    SetWindowLongW(list, GWL_STYLE, (GetWindowLongW(list, GWL_STYLE) & ~LVS_TYPEMASK) | LVS_LIST);
    // The view is still at the end of the report; without going back to item 0, the positions
    // expected below would be off by the scrolling.
    list.EnsureVisible(0, FALSE);
    list.Invalidate();
    pump();
    HWND header = reinterpret_cast<HWND>(list.SendMessage(LVM_GETHEADER));
    EXPECT_FALSE(GetWindowLongW(header, GWL_STYLE) & WS_VISIBLE);
    RECT first {};
    RECT second {};
    list.GetItemRect(0, &first, LVIR_BOUNDS);
    list.GetItemRect(1, &second, LVIR_BOUNDS);
    EXPECT_EQ(first.top, 0);
    EXPECT_EQ(second.top, first.bottom);
    // The whole rows that fit make one column. With a client height of 200 and rows of 20, for
    // example, items 0 to 9 would fill the first column and item 10 would head the second.
    const int rows = client.bottom / (first.bottom - first.top);
    RECT nextColumn {};
    list.GetItemRect(rows, &nextColumn, LVIR_BOUNDS);
    EXPECT_EQ(nextColumn.top, 0);
    EXPECT_EQ(nextColumn.left, list.GetColumnWidth(0));
    // 40 from the column's left is past the check box and on the label, so the tap selects the
    // item instead of checking it.
    tapAt(at(list, nextColumn.left + 40, 3));
    EXPECT_EQ(selected(list), (std::vector<int> {rows}));

    // Sized to its contents, the list's column holds the pictures and the widest label.
    ASSERT_TRUE(list.SetColumnWidth(0, LVSCW_AUTOSIZE));
    RECT label {};
    list.GetItemRect(1, &label, LVIR_LABEL);
    EXPECT_GT(label.right - label.left, 12);
    // The width runs from the item's left edge, before the check box, to the end of the label;
    // measured from the label's own left it would come out too small.
    EXPECT_EQ(list.GetColumnWidth(0), label.right - first.left);
    POINT onLabel = pointIn(list, 1, LVIR_LABEL, 5);
    ScreenToClient(list, &onLabel);
    LVHITTESTINFO info {onLabel, 0, 0, 0};
    EXPECT_EQ(list.HitTest(&info), 1);
    EXPECT_EQ(info.flags, static_cast<UINT>(LVHT_ONITEMLABEL));
}

// The parent offers the same background colour in every case. The answers decide whether it is
// asked at item level at all and whether the list then paints, which the sampled pixel shows.
TEST(ListViews, CustomDrawAnswersChangeOrSkipTheDefault)
{
    const COLORREF window = GetSysColor(COLOR_WINDOW);
    const COLORREF chosen = RGB(200, 40, 40);
    struct Case {
        const char* name;
        LRESULT prePaint;
        LRESULT itemPrePaint;
        LRESULT subItemPrePaint;
        // Stage 1 comes before painting and 2 after it. An item adds 65536 and a sub-item a
        // further 131072, so 65537 is an item's pre-paint, 196609 a sub-item's and 65538 an item's
        // post-paint.
        std::vector<std::string> draws;
        COLORREF kindCell;  // a pixel of item 0's third cell, away from its text
    } cases[] = {
            {"default", CDRF_DODEFAULT, 0, 0, {"1 0 0"}, window},
            {"item colours", CDRF_NOTIFYITEMDRAW, CDRF_NEWFONT, 0, {"1 0 0", "65537 0 0"}, chosen},
            {"item skipped", CDRF_NOTIFYITEMDRAW, CDRF_SKIPDEFAULT, 0, {"1 0 0", "65537 0 0"}, window},
            {"sub-items",
             CDRF_NOTIFYITEMDRAW | CDRF_NOTIFYPOSTPAINT,
             CDRF_NOTIFYSUBITEMDRAW | CDRF_NOTIFYPOSTPAINT,
             0,
             {"1 0 0", "65537 0 0", "196609 0 0", "196609 0 1", "196609 0 2", "65538 0 0", "2 0 0"},
             chosen},
            {"sub-items skipped",
             CDRF_NOTIFYITEMDRAW,
             CDRF_NOTIFYSUBITEMDRAW,
             CDRF_SKIPDEFAULT,
             {"1 0 0", "65537 0 0", "196609 0 0", "196609 0 1", "196609 0 2"},
             window},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UiDevice device;
        HWND owner = makeListParent();
        CListCtrl list;
        // A single row keeps the expected draws to item 0.
        fillList(list, owner, LVS_REPORT, 0, 1);
        listParent.prePaint = c.prePaint;
        listParent.itemPrePaint = c.itemPrePaint;
        listParent.subItemPrePaint = c.subItemPrePaint;
        // The answers are set after fillList, whose painting used the defaults, so the list has to
        // be invalidated for them to take effect.
        listParent.background = chosen;
        list.Invalidate();
        pump();
        EXPECT_EQ(listParent.draws, c.draws);
        // The third cell spans 160 to 239 and its text starts at the left, so 230 samples plain
        // background.
        const POINT p = pointIn(list, 0, LVIR_BOUNDS, 230);
        EXPECT_EQ(platform::ui::screenPixel(p.x, p.y), c.kindCell);
    }
}

TEST(ListViews, LabelsAreEditedInPlaceWithTheParentsConsent)
{
    UiDevice device;
    // One parent serves all the cases, so each round sets both answers anew and destroys its list
    // at the end.
    HWND owner = makeListParent();
    struct Case {
        const char* what;
        LRESULT beginAnswer, endAnswer;
        // Null marks the case in which no editor may open; the loop derives that expectation from
        // it.
        void (*edit)(HWND editor, HWND list);
        std::vector<std::string> events;
        const char16_t* label;
    };
    const Case cases[] = {
            {"Enter keeps the new text",
             0,
             1,
             [](HWND editor, HWND) {
                 SetWindowTextW(editor, u"Renamed");
                 platform::ui::pressKey(VK_RETURN);
                 pump();
             },
             {"begin 2 Item 2", "end 2 Renamed"},
             u"Renamed"},
            {"the parent refuses the new text",
             0,
             0,
             [](HWND editor, HWND) {
                 SetWindowTextW(editor, u"Refused");
                 platform::ui::pressKey(VK_RETURN);
                 pump();
             },
             {"begin 2 Item 2", "end 2 Refused"},
             u"Item 2"},
            {"Escape cancels",
             0,
             1,
             [](HWND editor, HWND) {
                 SetWindowTextW(editor, u"Dropped");
                 platform::ui::pressKey(VK_ESCAPE);
                 pump();
             },
             {"begin 2 Item 2", "end 2 (none)"},
             u"Item 2"},
            {"the focus moving away keeps the text",
             0,
             1,
             [](HWND editor, HWND list) {
                 SetWindowTextW(editor, u"Moved");
                 // Ends the edit without a key: losing the focus commits the text just as Enter
                 // does, and the parent is still asked.
                 SetFocus(list);
                 pump();
             },
             {"begin 2 Item 2", "end 2 Moved"},
             u"Moved"},
            {"the parent refuses the edit", 1, 1, nullptr, {"begin 2 Item 2"}, u"Item 2"},
    };
    for (const Case& c : cases) {
        CListCtrl list;
        fillList(list, owner, LVS_REPORT | LVS_EDITLABELS, 0);
        listParent.beginAnswer = c.beginAnswer;
        listParent.endAnswer = c.endAnswer;
        list.SetFocus();
        pump();
        listParent.events.clear();
        // Answers the editor's window, or null when the parent refuses. LVM_GETEDITCONTROL must
        // agree in either case.
        HWND editor = reinterpret_cast<HWND>(list.SendMessage(LVM_EDITLABELW, 2, 0));
        EXPECT_EQ(editor != nullptr, c.edit != nullptr) << c.what;
        EXPECT_EQ(reinterpret_cast<HWND>(list.SendMessage(LVM_GETEDITCONTROL, 0, 0)), editor);
        if (editor) {
            // The injected keys go to the window with the focus, so Enter and Escape reach the
            // editor only if this holds.
            EXPECT_EQ(GetFocus(), editor);
            c.edit(editor, list.GetSafeHwnd());
            // However the edit ends, the editor window is destroyed and the list forgets its
            // handle.
            EXPECT_FALSE(IsWindow(editor)) << c.what;
            EXPECT_EQ(list.SendMessage(LVM_GETEDITCONTROL, 0, 0), 0);
        }
        std::vector<std::string> heard;
        for (const std::string& e : listParent.events) {
            // Changes of selection, focus and text may be recorded as well; just the begin and end
            // of editing are compared.
            if (e.rfind("begin", 0) == 0 || e.rfind("end", 0) == 0)
                heard.push_back(e);
        }
        EXPECT_EQ(heard, c.events) << c.what;
        EXPECT_EQ(list.GetItemText(2, 0), CString(c.label)) << c.what;
        list.DestroyWindow();
    }
}

TEST(ListViews, APressOnTheFocusedLabelEditsItUnlessASecondPressFollows)
{
    UiDevice device;
    // Enabled before the windows are created, so the waits below run on this clock from the start.
    platform::VirtualClock::enable(1000);
    HWND owner = makeListParent();
    CListCtrl list;
    fillList(list, owner, LVS_REPORT | LVS_EDITLABELS | LVS_SINGLESEL, 0);
    platform::ui::tap(pointIn(list, 1, LVIR_LABEL, 5));  // selects and focuses item 1
    pump();
    // An edit started by a press opens after a delay. The wait and the pump after it would let a
    // pending one appear, so finding no editor means none was due.
    Sleep(600);
    pump();
    EXPECT_EQ(list.SendMessage(LVM_GETEDITCONTROL, 0, 0), 0) << "the first press only selects";

    // Item 1 is focused by now, so one press alone would lead to an edit. Both taps are injected
    // before the pump, and the second one calls the edit off.
    platform::ui::tap(pointIn(list, 1, LVIR_LABEL, 5));
    platform::ui::tap(pointIn(list, 1, LVIR_LABEL, 5));
    pump();
    Sleep(600);
    pump();
    EXPECT_EQ(list.SendMessage(LVM_GETEDITCONTROL, 0, 0), 0) << "a double-click opens, it does not edit";

    listParent.events.clear();
    // The same press without a second one. The wait above also separates it from the earlier taps,
    // so it does not count as part of a double-click.
    platform::ui::tap(pointIn(list, 1, LVIR_LABEL, 5));
    pump();
    Sleep(600);
    pump();
    HWND editor = reinterpret_cast<HWND>(list.SendMessage(LVM_GETEDITCONTROL, 0, 0));
    ASSERT_NE(editor, nullptr);
    list.SendMessage(LVM_CANCELEDITLABEL, 0, 0);
    EXPECT_FALSE(IsWindow(editor));
    // Cancelling is reported once, with no text. The next line asks for item 9 of a list of five
    // and gets no editor.
    EXPECT_EQ(std::count(listParent.events.begin(), listParent.events.end(), "end 1 (none)"), 1);
    EXPECT_EQ(list.SendMessage(LVM_EDITLABELW, 9, 0), 0) << "no such item";
    // The clock is switched by static calls and does not end with the scope of device, so it is
    // turned off by hand.
    platform::VirtualClock::disable();
    list.DestroyWindow();
}

TEST(ListViews, CheckBoxesGrowWithTheScreenAsRowsDo)
{
    for (const CheckBoxScreen& s : kCheckBoxScreens) {
        SCOPED_TRACE(s.width);
        UiDevice device(s.width, s.height);
        HWND owner = makeListParent();
        CListCtrl list;
        fillList(list, owner, LVS_REPORT, LVS_EX_CHECKBOXES, 3);
        RECT label {};
        ASSERT_TRUE(list.GetItemRect(1, &label, LVIR_LABEL));
        // Starts one pixel left of the label at mid-height and measures the box from the screen,
        // so it checks what was painted and not just a reported size.
        EXPECT_EQ(checkBoxWidthLeftOf(at(list, label.left - 1, (label.top + label.bottom) / 2)), s.side);
        // A row has to be at least 3 pixels taller than its box: a box of 16, for example, needs a
        // row of 19 or more.
        EXPECT_GE(label.bottom - label.top, s.side + 3);
        DestroyWindow(owner);
    }
}
