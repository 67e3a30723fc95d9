// The themed list: the tap-and-hold menu by the number of selected items and its commands, taps
// in multi-select mode, single-choice check boxes, the refit requests after scrolling, resizing
// and keys, no drawing while the application switched drawing off, and rows drawn in theme
// colours at sampled pixels.
#include <gtest/gtest.h>

#include <vector>

#include "platform/ui/controls/ListBoxApi.h"
#include "platform/ui/menu/MenuApi.h"
#include "platform/ui/screen/ScreenCapture.h"
#include "platform/ui/shell/ShellUiApi.h"
#include "platform/ui/window/InputApi.h"
#include "source_vk/vkUiUtils/ColorSchemes.h"
#include "source_vk/vkUiUtils/ToolkitBitmaps.h"
#include "vkuiutils/ListTestSupport.h"
#include "vkuiutils/TestCanvas.h"

namespace {

// What the tap-and-hold menu offered (separators as -1) and the command to choose from it.
struct MenuProbe {
    std::vector<int> offered;
    int choose = 0;
    bool shown = false;
};
MenuProbe probe;

void probeMenu(HWND window, UINT, UINT_PTR id, DWORD)
{
    HMENU menu = platform::ui::menuBeingShown();
    if (!menu)
        return;
    KillTimer(window, id);
    probe.shown = true;
    int downs = 0;
    bool found = false;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        if (GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION) & MF_SEPARATOR) {
            probe.offered.push_back(-1);
            continue;
        }
        const int command = static_cast<int>(GetMenuItemID(menu, i));
        probe.offered.push_back(command);
        if (!found)
            ++downs;
        found = found || command == probe.choose;
    }
    if (!found) {
        PostMessageW(window, WM_KEYDOWN, VK_ESCAPE, 0);
        return;
    }
    for (int i = 0; i < downs; ++i)
        PostMessageW(window, WM_KEYDOWN, VK_DOWN, 0);
    PostMessageW(window, WM_KEYDOWN, VK_RETURN, 0);
}

struct HoldTime {
    HoldTime() { platform::ui::setTapAndHoldTime(30); }
    ~HoldTime() { platform::ui::resetShellForTests(); }
};

std::vector<int> selectedItems(const CListCtrl& list)
{
    std::vector<int> items;
    for (int item = list.GetNextItem(-1, LVNI_SELECTED); item >= 0; item = list.GetNextItem(item, LVNI_SELECTED))
        items.push_back(item);
    return items;
}

POINT itemPoint(uitest::ListHost& host, int item)
{
    RECT r {};
    host.list.GetItemRect(item, &r, LVIR_BOUNDS);
    return host.screenPoint(r.left + 20, (r.top + r.bottom) / 2);
}

// Holds the pen on the item until the menu shows, chooses `command` from it (0: Escape) and lets go.
std::vector<int> holdAndChoose(uitest::ListHost& host, int item, int command)
{
    probe = MenuProbe {};
    probe.choose = command;
    SetTimer(host.list.m_hWnd, 99, 1, probeMenu);
    const POINT at = itemPoint(host, item);
    platform::ui::pointerDown(at);
    uitest::pump();
    platform::ui::pointerUp(at);
    uitest::pump();
    KillTimer(host.list.m_hWnd, 99);
    return probe.offered;
}

}  // namespace

TEST(ZelListCtrl, TheTapAndHoldMenuFollowsTheSelection)
{
    uitest::UiDevice device;
    uitest::SavedTheme theme;
    HoldTime hold;
    struct Case {
        const char* name;
        std::vector<int> selected;
        bool multiSelect;
        int heldItem;
        std::vector<int> offered;
    } cases[] = {
            {"none selected: the held item is selected first", {}, false, 2, {10, 11, 12}},
            {"one selected", {1}, false, 1, {10, 11, 12}},
            {"three selected: only Cancel Selection", {0, 1, 3}, false, 1, {13}},
            {"one selected in multi-select mode", {2}, true, 2, {10, 11, 12, -1, 13}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uitest::ListHost host(LVS_REPORT | LVS_SHOWSELALWAYS);
        host.addColumns({u"Name"});
        host.addRows(5, 1);
        // (Holding a second time on the same spot would be a double-click.)
        if (c.multiSelect)
            holdAndChoose(host, 0, kListSelectMultiple);
        for (int item = 0; item < 5; ++item)
            host.list.SetItemState(item, 0, LVIS_SELECTED);
        for (int item : c.selected)
            host.list.SetItemState(item, LVIS_SELECTED, LVIS_SELECTED);
        EXPECT_EQ(holdAndChoose(host, c.heldItem, 0), c.offered);
        EXPECT_EQ(host.list.isMultiSelectMode(), c.multiSelect);
    }
    // A single-selection list offers none of them, and with nothing else no menu shows.
    uitest::ListHost single(LVS_REPORT | LVS_SINGLESEL);
    single.addColumns({u"Name"});
    single.addRows(5, 1);
    holdAndChoose(single, 1, 0);
    EXPECT_FALSE(probe.shown);
}

TEST(ZelListCtrl, MenuCommandsAndTapsInMultiSelectMode)
{
    uitest::UiDevice device;
    uitest::SavedTheme theme;
    HoldTime hold;
    uitest::ListHost host(LVS_REPORT | LVS_SHOWSELALWAYS);
    host.addColumns({u"Name"});
    host.addRows(6, 1);

    holdAndChoose(host, 3, kListSelectAllBelow);
    EXPECT_TRUE(host.list.isMultiSelectMode());
    EXPECT_EQ(selectedItems(host.list), (std::vector<int> {3, 4, 5}));
    // Taps toggle items: a selected one leaves the selection, the others stay.
    platform::ui::tap(itemPoint(host, 4));
    uitest::pump();
    platform::ui::tap(itemPoint(host, 0));
    uitest::pump();
    EXPECT_EQ(selectedItems(host.list), (std::vector<int> {0, 3, 5}));

    // Holds and taps on one spot in a row would make a double-click: each goes elsewhere.
    holdAndChoose(host, 1, kListCancelSelection);
    EXPECT_FALSE(host.list.isMultiSelectMode());
    EXPECT_EQ(selectedItems(host.list), std::vector<int> {});

    holdAndChoose(host, 2, kListSelectAll);
    EXPECT_TRUE(host.list.isMultiSelectMode());
    EXPECT_EQ(selectedItems(host.list).size(), 6u);
    // Out of multi-select mode a tap selects just the tapped item.
    host.list.cancelSelection();
    platform::ui::tap(itemPoint(host, 3));
    uitest::pump();
    platform::ui::tap(itemPoint(host, 5));
    uitest::pump();
    EXPECT_EQ(selectedItems(host.list), std::vector<int> {5});
    // A double-click in multi-select mode leaves it, the clicked item alone selected.
    holdAndChoose(host, 0, kListSelectAll);
    ASSERT_TRUE(host.list.isMultiSelectMode());
    platform::ui::tap(itemPoint(host, 4));
    platform::ui::tap(itemPoint(host, 4));
    uitest::pump();
    EXPECT_FALSE(host.list.isMultiSelectMode());
    EXPECT_EQ(selectedItems(host.list), std::vector<int> {4});
}

TEST(ZelListCtrl, SingleChoiceCheckBoxes)
{
    uitest::ListSetup setup(LVS_REPORT, {u"Name"}, 3, u"row ", true);
    uitest::ListHost& host = setup.host;
    EXPECT_TRUE(host.list.GetExtendedStyle() & LVS_EX_CHECKBOXES);
    HIMAGELIST boxes = host.list.GetImageList(LVSIL_STATE);
    ASSERT_NE(boxes, nullptr);
    EXPECT_EQ(ImageList_GetImageCount(boxes), 2);

    auto checks = [&] {
        std::vector<int> checked;
        for (int item = 0; item < 3; ++item)
            checked.push_back(host.list.GetCheck(item) ? 1 : 0);
        return checked;
    };
    struct Step {
        const char* name;
        int item;
        bool check;
        std::vector<int> after;
    } steps[] = {
            {"the first check", 0, true, {1, 0, 0}},
            {"checking another unchecks the first", 2, true, {0, 0, 1}},
            {"unchecking the only checked item is refused", 2, false, {0, 0, 1}},
            {"unchecking an unchecked item changes nothing", 1, false, {0, 0, 1}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        host.list.SetCheck(s.item, s.check);
        EXPECT_EQ(checks(), s.after);
    }
}

TEST(ZelListCtrl, RefitRequestsAfterScrollingResizingAndKeys)
{
    uitest::ListSetup setup(LVS_REPORT, {u"Name", u"Kind"}, 200);
    uitest::ListHost& host = setup.host;
    uitest::pump();
    host.list.SetFocus();
    uitest::pump();
    std::vector<int> requests;
    host.list.listening = false;
    struct Case {
        const char* name;
        std::function<void()> action;
        std::vector<int> requests;  // wParam of each request
    } cases[] = {
            {"thumb tracking", [&] { host.list.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 40)); }, {}},
            {"thumb released", [&] { host.list.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 40)); }, {}},
            {"end of scrolling", [&] { host.list.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_ENDSCROLL, 0)); }, {1}},
            {"a line down", [&] { host.list.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_LINEDOWN, 0)); }, {1}},
            {"the wheel", [&] { host.list.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120))); }, {1}},
            {"a move without a size change",
             [&] { host.list.SetWindowPos(nullptr, 20, 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER); },
             {}},
            {"a new size", [&] { host.list.SetWindowPos(nullptr, 0, 0, 280, 150, SWP_NOMOVE | SWP_NOZORDER); }, {0}},
            {"page down", [] { platform::ui::pressKey(VK_NEXT); }, {1}},
            {"end", [] { platform::ui::pressKey(VK_END); }, {1}},
            {"up", [] { platform::ui::pressKey(VK_UP); }, {1}},
            {"a letter", [] { platform::ui::pressKey('A'); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        requests.clear();
        c.action();
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.hwnd == host.list.m_hWnd && msg.message == kListRefitMessage) {
                requests.push_back(static_cast<int>(msg.wParam));
                continue;
            }
            if (CWnd::WalkPreTranslateTree(nullptr, &msg))
                continue;
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        EXPECT_EQ(requests, c.requests);
    }
    // A request refits while the fit is active, once per top index when scrolled.
    EXPECT_EQ(host.list.SendMessage(kListRefitMessage, 1), 1);
}

TEST(ZelListCtrl, NothingIsDrawnWhileDrawingIsOff)
{
    uitest::ListSetup setup(LVS_REPORT, {u"Name"}, 3);
    uitest::ListHost& host = setup.host;
    uitest::pump();
    const COLORREF sentinel = RGB(1, 2, 3);
    auto erased = [&] {
        uitest::Canvas canvas(20, 20, sentinel);
        host.list.SendMessage(WM_ERASEBKGND, reinterpret_cast<WPARAM>(canvas.dc()));
        return canvas.at(5, 5);
    };
    auto itemAnswer = [&] {
        NMLVCUSTOMDRAW draw {};
        draw.nmcd.hdr = NMHDR {host.list.m_hWnd, uitest::kTestListId, NM_CUSTOMDRAW};
        draw.nmcd.dwDrawStage = CDDS_ITEMPREPAINT;
        draw.nmcd.dwItemSpec = 0;
        return host.host.SendMessage(WM_NOTIFY, uitest::kTestListId, reinterpret_cast<LPARAM>(&draw));
    };
    EXPECT_EQ(erased(), getThemeColor(2));
    EXPECT_EQ(itemAnswer(), CDRF_NEWFONT);
    host.list.SendMessage(WM_SETREDRAW, FALSE);
    EXPECT_EQ(erased(), sentinel);
    EXPECT_EQ(itemAnswer(), CDRF_SKIPDEFAULT);
    // Fitting the columns meanwhile leaves drawing off.
    host.list.fitColumns(0x103, -1, -1);
    EXPECT_EQ(erased(), sentinel);
    host.list.SendMessage(WM_SETREDRAW, TRUE);
    EXPECT_EQ(erased(), getThemeColor(2));
}

TEST(ZelListCtrl, RowsInThemeColoursAtSampledPixels)
{
    uitest::ListSetup setup(LVS_REPORT | LVS_SHOWSELALWAYS, {u"Name", u"Kind"}, 4);
    uitest::ListHost& host = setup.host;
    host.list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    host.list.SetItemState(2, LVIS_CUT, LVIS_CUT);
    host.list.RedrawWindow();
    uitest::pump();
    auto at = [&](int item, int fromRight) {
        RECT r {};
        host.list.GetItemRect(item, &r, LVIR_BOUNDS);
        const POINT p = host.screenPoint(r.right - fromRight, (r.top + r.bottom) / 2);
        return platform::ui::screenPixel(p.x, p.y);
    };
    EXPECT_EQ(at(0, 4), getThemeColor(2));
    EXPECT_EQ(at(1, 4), getThemeColor(11));
    RECT client {};
    host.list.GetClientRect(&client);
    // Below the rows the background, along the edge the border.
    const POINT below = host.screenPoint(client.right / 2, client.bottom - 4);
    EXPECT_EQ(platform::ui::screenPixel(below.x, below.y), getThemeColor(2));
    // The header's items on theme colour 6.
    RECT column {};
    host.list.header().GetItemRect(1, &column);
    POINT face {column.right - 8, column.top + 4};
    ::ClientToScreen(host.list.header().m_hWnd, &face);
    EXPECT_EQ(platform::ui::screenPixel(face.x, face.y), getThemeColor(6));

    host.list.EnableWindow(FALSE);
    host.list.RedrawWindow();
    uitest::pump();
    EXPECT_EQ(at(0, 4), getThemeColor(0));
    EXPECT_EQ(at(1, 4), getThemeColor(0));
}

TEST(ZelListCtrl, ColumnsKeepOneMinimumWidthEach)
{
    uitest::ListSetup setup(LVS_REPORT, {u"Name"}, 2);
    uitest::ListHost& host = setup.host;
    CZelHeaderCtrl& header = host.list.header();
    host.list.SetColumnWidth(0, 1);
    const size_t before = uitest::loggedFaultReports();
    // Asked for a place past the end, the platform appends: the column's entry goes where the
    // column went, and only the other place is reported.
    EXPECT_EQ(host.list.InsertColumn(7, u"Kind", LVCFMT_LEFT, 1), 1);
    EXPECT_EQ(uitest::loggedFaultReports(), before + 1);
    // An appended column is raised to its header, the one before it to its header and spacing.
    EXPECT_EQ(host.list.GetColumnWidth(1), header.getRequiredWidth(1));
    EXPECT_EQ(host.list.GetColumnWidth(0), header.getRequiredWidth(0) + 30);
    // A column put between others gets the spacing too.
    EXPECT_EQ(host.list.InsertColumn(1, u"Middle", LVCFMT_LEFT, 1), 1);
    EXPECT_EQ(host.list.GetColumnWidth(1), header.getRequiredWidth(1) + 30);
    EXPECT_TRUE(host.list.DeleteColumn(0));
    EXPECT_TRUE(host.list.DeleteColumn(1));
    EXPECT_TRUE(host.list.DeleteColumn(0));
    EXPECT_FALSE(host.list.DeleteColumn(0));
    EXPECT_EQ(uitest::loggedFaultReports(), before + 1);
}

TEST(ZelListCtrl, CheckBoxImagesAreFittedToTheRows)
{
    uitest::ListSetup setup(LVS_REPORT, {u"Name"}, 2);
    uitest::ListHost& host = setup.host;
    RECT row {};
    ASSERT_TRUE(host.list.GetItemRect(0, &row, LVIR_BOUNDS));
    CBitmap mark;
    ASSERT_TRUE(loadCheckMarkBitmap(mark, 0x400));
    BITMAP info {};
    mark.GetBitmap(&info);
    // Called directly: the check marks, with a blank image first, as the small images.
    host.list.buildStateImages(true);
    HIMAGELIST images = host.list.GetImageList(LVSIL_SMALL);
    ASSERT_NE(images, nullptr);
    EXPECT_EQ(ImageList_GetImageCount(images), 3);
    int width = 0;
    int height = 0;
    ASSERT_TRUE(ImageList_GetIconSize(images, &width, &height));
    EXPECT_EQ(width, info.bmWidth);
    EXPECT_EQ(height, std::max<int>(row.bottom - row.top, info.bmHeight + 4));
    // Built once.
    host.list.buildStateImages(false);
    EXPECT_EQ(host.list.GetImageList(LVSIL_STATE), nullptr);

    // A list with check boxes takes its own pictures for the screen's size class (VGA: 26 pixels).
    uitest::ListHost boxes(LVS_REPORT, true);
    HIMAGELIST state = boxes.list.GetImageList(LVSIL_STATE);
    ASSERT_NE(state, nullptr);
    ASSERT_TRUE(ImageList_GetIconSize(state, &width, &height));
    EXPECT_EQ(width, 26);
    EXPECT_GE(height, 30);
}
