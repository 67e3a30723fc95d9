// The three-state check tree: how a state spreads down and up a tree with the owner's answers,
// clicks on the state icon and the space key, a toggle whose item went away, the double-click,
// the state images made once, and the three check pictures at sampled pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/ui/controls/ImageListApi.h"
#include "platform/ui/gdi/GdiApi.h"
#include "platform/ui/mfc/CGdiObject.h"
#include "platform/ui/screen/ScreenCapture.h"
#include "platform/ui/window/InputApi.h"
#include "platform/ui/window/WindowStyles.h"
#include "platform_ui/UiTestSupport.h"
#include "source_vk/vkUiUtils/ColorSchemes.h"
#include "source_vk/vkUiUtils/ToolkitBitmaps.h"
#include "source_vk/vkUiUtils/controls/CZelCheckTriStateTreeCtrl.h"
#include "vkuiutils/ToolkitTestSupport.h"

HINSTANCE kxButtonTestResources();

namespace {

constexpr int kTreeId = 17;
constexpr DWORD kCheckTreeStyle = WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_LINESATROOT | TVS_CHECKBOXES;

// The owner of the tree: answers the state questions from a table by item data and records, in
// order, "ask DATA PROPOSED", "changed DATA STATE" and the notifications the tree left to it.
class Owner : public CWnd {
public:
    Owner() { CreateEx(0, u"Static", u"owner", WS_POPUP | WS_VISIBLE, RECT {0, 0, 300, 300}, nullptr, 0); }
    ~Owner() override { DestroyWindow(); }
    std::map<LPARAM, LRESULT> answers;
    std::vector<std::string> events;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == kTreeDecideStateMessage) {
            events.push_back("ask " + std::to_string(lParam) + " " + std::to_string(wParam));
            auto found = answers.find(lParam);
            return found == answers.end() ? 0 : found->second;
        }
        if (message == kTreeStateChangedMessage) {
            events.push_back("changed " + std::to_string(lParam) + " " + std::to_string(wParam));
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override
    {
        const BOOL handled = CWnd::OnNotify(wParam, lParam, result);
        const UINT code = reinterpret_cast<const NMHDR*>(lParam)->code;
        if (!handled && (code == NM_CLICK || code == NM_DBLCLK))
            events.push_back(code == NM_CLICK ? "NM_CLICK" : "NM_DBLCLK");
        return handled;
    }
};

// A tree whose items (data: their index + 1) are unchangeable or unavailable as the test says.
class TestTree : public CZelCheckTriStateTreeCtrl {
public:
    std::set<DWORD_PTR> unchangeable;
    std::set<DWORD_PTR> unavailable;
    bool isItemChangeable(HTREEITEM item) override { return !unchangeable.count(GetItemData(item)); }
    bool isItemUnavailable(HTREEITEM item) override { return unavailable.count(GetItemData(item)) != 0; }
};

// A tree in its owner, described by each item's parent index (-1 for the top), its first states
// as digits, its flags ('u' unchangeable, 'x' unavailable, '.' neither) and the owner's answer
// to the state question as digits (0: keep the proposal). Every item is expanded.
struct CheckTree {
    CheckTree(const std::vector<int>& parents, const std::string& states, const std::string& flags = "",
              const std::string& answers = "", DWORD style = kCheckTreeStyle)
    {
        tree.Create(style, RECT {10, 10, 250, 250}, &owner, kTreeId);
        for (size_t i = 0; i < parents.size(); ++i) {
            const DWORD_PTR data = i + 1;
            items.push_back(tree.InsertItem((u"Item " + std::u16string(1, static_cast<char16_t>(u'A' + i))).c_str(),
                                            parents[i] < 0 ? TVI_ROOT : items[static_cast<size_t>(parents[i])]));
            tree.SetItemData(items.back(), data);
            tree.SetItemState(items.back(), static_cast<UINT>(states[i] - '0') << 12, TVIS_STATEIMAGEMASK);
            if (i < flags.size() && flags[i] == 'u')
                tree.unchangeable.insert(data);
            if (i < flags.size() && flags[i] == 'x')
                tree.unavailable.insert(data);
            if (i < answers.size() && answers[i] != '0')
                owner.answers[static_cast<LPARAM>(data)] = answers[i] - '0';
        }
        for (HTREEITEM item : items)
            tree.Expand(item, TVE_EXPAND);
        tree.SetFocus();
        uitest::pump();
        owner.events.clear();
    }
    // What the owner was told, without the questions it was asked.
    std::vector<std::string> told() const
    {
        std::vector<std::string> out;
        for (const std::string& event : owner.events)
            if (event.rfind("ask ", 0) != 0)
                out.push_back(event);
        return out;
    }
    std::string states() const
    {
        std::string out;
        for (HTREEITEM item : items)
            out += static_cast<char>('0' + (tree.GetItemState(item, TVIS_STATEIMAGEMASK) >> 12));
        return out;
    }
    // The state the layer's own check-box handling leaves before the toggle, then the toggle.
    void toggle(size_t index, UINT advancedTo)
    {
        tree.SetItemState(items[index], advancedTo << 12, TVIS_STATEIMAGEMASK);
        tree.SendMessage(kTreeToggleMessage, kTreeId, reinterpret_cast<LPARAM>(items[index]));
        uitest::pump();
    }
    int stateIconSide() const
    {
        int width = 0;
        int height = 0;
        ImageList_GetIconSize(tree.GetImageList(TVSIL_STATE), &width, &height);
        return width;
    }
    // The middle of the item's state icon on the screen (the tree has no item images).
    POINT stateIcon(size_t index) const
    {
        RECT label {};
        tree.GetItemRect(items[index], &label, TRUE);
        POINT p {label.left - stateIconSide() / 2 - 1, (label.top + label.bottom) / 2};
        ClientToScreen(tree, &p);
        return p;
    }
    POINT labelPoint(size_t index) const
    {
        RECT label {};
        tree.GetItemRect(items[index], &label, TRUE);
        POINT p {label.left + 3, (label.top + label.bottom) / 2};
        ClientToScreen(tree, &p);
        return p;
    }

    Owner owner;
    TestTree tree;
    std::vector<HTREEITEM> items;
};

struct TreeDevice {
    uitest::UiDevice device;
    uitest::SavedTheme theme;
};

}  // namespace

TEST(CheckTriStateTree, StatesSpreadDownAndUpWithTheOwnersAnswers)
{
    TreeDevice device;
    struct Case {
        const char* name;
        std::vector<int> parents;
        std::string states, flags, answers;
        bool toggle;  // else setCheck
        size_t item;
        UINT state;  // set, or what the layer advanced the item to before the toggle
        std::string expected;
    } cases[] = {
            {"checking a parent checks its whole subtree", {-1, 0, 0, 1}, "2222", "", "", false, 0, 1, "1111"},
            {"an unavailable child kept unchecked by the owner", {-1, 0, 0, 0}, "2222", "...x", "0002", false, 0, 1,
             "3112"},
            {"the owner forcing a child unchecked", {-1, 0, 0}, "222", "", "020", false, 0, 1, "321"},
            {"unchecking keeps an unchangeable checked child", {-1, 0, 0}, "111", "..u", "", false, 0, 2, "221"},
            {"an unchangeable child adds nothing to the mix", {-1, 0, 0}, "222", "..u", "", false, 0, 1, "112"},
            {"a leaf makes its parent partly checked", {-1, 0, 0}, "222", "", "", false, 1, 1, "312"},
            {"the last unchecked leaf checked", {-1, 0, 0}, "321", "", "", false, 1, 1, "111"},
            {"partly checked climbs every level", {-1, 0, 1, 1, 0}, "22222", "", "", false, 2, 1, "33122"},
            {"an item without children made unchecked clears its parent", {-1, 0}, "11", "", "", false, 1, 2, "22"},
            {"an unavailable item is unchecked and nothing more", {-1, 0}, "11", "x.", "", false, 0, 1, "21"},
            {"an unchangeable item is left alone", {-1, 0}, "22", "u.", "", false, 0, 1, "22"},
            // A checked child whose subtree all stayed unchecked shows unchecked, as the item
            // itself does.
            {"a grandchild refused leaves its parent unchecked", {-1, 0, 1}, "222", "", "002", false, 0, 1, "222"},
            {"a grandchild refused beside a checked one", {-1, 0, 1, 1}, "2222", "", "0002", false, 0, 1, "3312"},
            {"a click on an unchecked item checks it", {-1, 0}, "22", "", "", true, 0, 3, "11"},
            {"a click on a checked item unchecks it", {-1, 0}, "11", "", "", true, 0, 2, "22"},
            {"a click on a partly checked item checks it", {-1, 0, 0}, "312", "", "", true, 0, 1, "111"},
            {"a partly checked item with an unavailable descendant is unchecked", {-1, 0, 1, 0}, "3212", "..x.", "",
             true, 0, 1, "2222"},
            {"a click on an unchangeable checked item keeps it", {-1}, "1", "u", "", true, 0, 2, "1"},
            {"a click on an unavailable item unchecks it", {-1, 0}, "22", "x.", "", true, 0, 3, "22"},
            {"the owner answering 0 keeps the proposal", {-1, 0}, "22", "", "00", true, 0, 3, "11"},
            {"the owner answering 2 forces unchecked", {-1, 0}, "22", "", "20", true, 0, 3, "22"},
            {"the owner answering partly checked", {-1, 0}, "22", "", "30", true, 0, 3, "32"},
            {"a toggled leaf adjusts its ancestors", {-1, 0, 1, 1}, "2222", "", "", true, 2, 3, "3312"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CheckTree t(c.parents, c.states, c.flags, c.answers);
        if (c.toggle)
            t.toggle(c.item, c.state);
        else
            t.tree.setCheck(t.items[c.item], c.state);
        uitest::pump();
        EXPECT_EQ(t.states(), c.expected);
        // Only a toggle tells the owner, once.
        EXPECT_EQ(t.told().size(), c.toggle ? 1u : 0u);
    }
}

TEST(CheckTriStateTree, TheOwnerIsAskedWithTheItemsDataAndToldAfter)
{
    TreeDevice device;
    CheckTree t({-1, 0, 0}, "222", "", "020");
    t.toggle(0, 3);
    // The owner is told of the state it chose, not of the mix the children made of it.
    EXPECT_EQ(t.states(), "321");
    EXPECT_EQ(t.owner.events, (std::vector<std::string> {"ask 1 1", "ask 2 1", "ask 3 1", "changed 1 1"}));
    EXPECT_EQ(t.tree.GetSelectedItem(), t.items[0]);
}

TEST(CheckTriStateTree, ClicksOnTheStateIconAndTheSpaceKeyToggle)
{
    TreeDevice device;
    // The layer advances the state only in a tree with check boxes; without them the tree does.
    for (DWORD style : {kCheckTreeStyle, kCheckTreeStyle & ~TVS_CHECKBOXES}) {
        SCOPED_TRACE(style & TVS_CHECKBOXES ? "check boxes" : "no check boxes");
        CheckTree t({-1, 0, 0}, "222", "", "", style);
        platform::ui::tap(t.stateIcon(0));
        uitest::pump();
        EXPECT_EQ(t.states(), "111");
        EXPECT_EQ(t.told(), (std::vector<std::string> {"NM_CLICK", "changed 1 1"}));
        EXPECT_EQ(t.tree.GetSelectedItem(), t.items[0]);

        platform::ui::tap(t.stateIcon(2));
        uitest::pump();
        EXPECT_EQ(t.states(), "312");

        // A click on the label selects without toggling.
        t.owner.events.clear();
        platform::ui::tap(t.labelPoint(1));
        uitest::pump();
        EXPECT_EQ(t.states(), "312");
        EXPECT_EQ(t.told(), (std::vector<std::string> {"NM_CLICK"}));

        // Space toggles the selected item.
        platform::ui::pressKey(VK_SPACE);
        uitest::pump();
        EXPECT_EQ(t.states(), "222");
        platform::ui::pressKey(VK_SPACE);
        uitest::pump();
        EXPECT_EQ(t.states(), "312");
        EXPECT_EQ(t.told(), (std::vector<std::string> {"NM_CLICK", "changed 2 2", "changed 2 1"}));
        platform::ui::pressKey(VK_DOWN);
        uitest::pump();
        EXPECT_EQ(t.states(), "312");
        EXPECT_EQ(t.tree.GetSelectedItem(), t.items[2]);
    }
}

TEST(CheckTriStateTree, ADoubleClickNeitherExpandsNorCollapses)
{
    TreeDevice device;
    CheckTree t({-1, 0, -1, 2}, "2222");
    t.tree.Expand(t.items[2], TVE_COLLAPSE);
    uitest::pump();
    for (size_t index : {size_t {0}, size_t {2}}) {
        const UINT before = t.tree.GetItemState(t.items[index], TVIS_EXPANDED);
        platform::ui::tap(t.labelPoint(index));
        platform::ui::tap(t.labelPoint(index));
        uitest::pump();
        EXPECT_EQ(t.tree.GetItemState(t.items[index], TVIS_EXPANDED), before);
        EXPECT_EQ(t.states(), "2222");
    }
    // The double-click stays with the tree.
    EXPECT_EQ(std::count(t.owner.events.begin(), t.owner.events.end(), "NM_DBLCLK"), 0);
}

TEST(CheckTriStateTree, AToggleWhoseItemWasDeletedDoesNothing)
{
    TreeDevice device;
    CheckTree t({-1, 0, 0}, "312");
    t.tree.PostMessage(kTreeToggleMessage, kTreeId, reinterpret_cast<LPARAM>(t.items[2]));
    t.tree.DeleteItem(t.items[2]);
    t.items.pop_back();
    uitest::pump();
    EXPECT_EQ(t.states(), "31");
    EXPECT_TRUE(t.owner.events.empty());
    EXPECT_EQ(t.tree.GetSelectedItem(), nullptr);
}

TEST(CheckTriStateTree, StateImagesMadeOnceOnCreationOrSubclassing)
{
    TreeDevice device;
    {
        CheckTree created({-1}, "1");
        ASSERT_NE(created.tree.GetImageList(TVSIL_STATE), nullptr);
        EXPECT_EQ(ImageList_GetImageCount(created.tree.GetImageList(TVSIL_STATE)), 4);
    }
    Owner owner;
    HWND plain = CreateWindowExW(0, u"SysTreeView32", u"", kCheckTreeStyle, 0, 0, 100, 100, owner.m_hWnd, nullptr,
                                 nullptr, nullptr);
    CZelCheckTriStateTreeCtrl subclassed;
    const size_t before = uitest::loggedFaultReports();
    ASSERT_TRUE(subclassed.SubclassWindow(plain));
    ASSERT_NE(subclassed.GetImageList(TVSIL_STATE), nullptr);
    EXPECT_EQ(ImageList_GetImageCount(subclassed.GetImageList(TVSIL_STATE)), 4);
    EXPECT_EQ(uitest::loggedFaultReports(), before);
    subclassed.DestroyWindow();

    // Without the pictures in the current module the tree has no state images, reported.
    HINSTANCE toolkit = platform::ui::setCurrentResourceModule(kxButtonTestResources());
    CZelCheckTriStateTreeCtrl bare;
    bare.Create(kCheckTreeStyle, RECT {0, 0, 100, 100}, &owner, 1);
    platform::ui::setCurrentResourceModule(toolkit);
    EXPECT_EQ(bare.GetImageList(TVSIL_STATE), nullptr);
    EXPECT_GT(uitest::loggedFaultReports(), before);
    bare.DestroyWindow();
}

namespace {

// How many pixels of the square at the top-left corner are black.
int blackPixels(HDC dc, int left, int top, int side)
{
    int count = 0;
    for (int y = top; y < top + side; ++y)
        for (int x = left; x < left + side; ++x)
            count += GetPixel(dc, x, y) == RGB(0, 0, 0);
    return count;
}

int blackPixelsOnScreen(POINT topLeft, int side)
{
    int count = 0;
    for (int y = topLeft.y; y < topLeft.y + side; ++y)
        for (int x = topLeft.x; x < topLeft.x + side; ++x)
            count += platform::ui::screenPixel(x, y) == RGB(0, 0, 0);
    return count;
}

int blackPixelsOfPicture(CBitmap& picture)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ previous = SelectObject(dc, picture.GetSafeHandle());
    BITMAP size {};
    picture.GetBitmap(&size);
    const int count = blackPixels(dc, 0, 0, size.bmWidth);
    SelectObject(dc, previous);
    DeleteDC(dc);
    return count;
}

}  // namespace

TEST(CheckTriStateTreePixels, TheThreeStatesOnEachScreenType)
{
    struct Screen {
        int width, height, side;
    } screens[] = {{320, 240, 13}, {480, 640, 26}, {800, 480, 26}};
    for (const Screen& s : screens) {
        SCOPED_TRACE(std::to_string(s.width) + "x" + std::to_string(s.height));
        uitest::UiDevice device(s.width, s.height);
        uitest::SavedTheme theme;
        CheckTree t({-1, 0, 0}, "312");
        ASSERT_EQ(t.stateIconSide(), s.side);
        CBitmap checked;
        CBitmap partly;
        ASSERT_TRUE(loadCheckMarkBitmap(checked, kCheckMarkChecked));
        ASSERT_TRUE(loadResourceBitmap(partly, s.side == 13 ? 15752 : 15753));
        t.tree.SelectItem(nullptr);
        t.tree.Invalidate();
        uitest::pump();
        const int expected[] = {blackPixelsOfPicture(partly), blackPixelsOfPicture(checked), 0};
        for (size_t i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            const POINT middle = t.stateIcon(i);
            POINT corner {middle.x - s.side / 2, middle.y - s.side / 2};
            RECT label {};
            t.tree.GetItemRect(t.items[i], &label, TRUE);
            POINT labelLeft {label.left, label.top};
            ClientToScreen(t.tree, &labelLeft);
            corner.x = labelLeft.x - s.side;  // the icon ends where the label starts
            EXPECT_EQ(blackPixelsOnScreen(corner, s.side), expected[i]);
            // The box's outside is the theme's window colour, its inside white but for the marks.
            EXPECT_EQ(platform::ui::screenPixel(corner.x, corner.y), getThemeColor(2));
            EXPECT_EQ(platform::ui::screenPixel(corner.x + 2, corner.y + 2), RGB(255, 255, 255));
            EXPECT_EQ(platform::ui::screenPixel(corner.x + s.side / 2, corner.y + s.side / 2),
                      i == 0 ? RGB(0, 0, 0) : RGB(255, 255, 255));
        }
    }
}

// The tree is filled with its items' background in every colour scheme, enabled and disabled: an
// item's label, the room right of it and below the last row are one colour.
TEST(CheckTriStateTreePixels, TheTreeIsFilledWithItsItemsBackground)
{
    uitest::UiDevice device(320, 240);
    uitest::SavedTheme theme;
    for (int scheme = 0; scheme < kColorSchemeCount; ++scheme) {
        switchColorScheme(scheme);
        CheckTree t({-1, 0}, "12");
        t.tree.SelectItem(nullptr);
        for (const bool enabled : {true, false}) {
            SCOPED_TRACE("scheme " + std::to_string(scheme) + (enabled ? " enabled" : " disabled"));
            t.tree.EnableWindow(enabled);
            t.tree.Invalidate();
            uitest::pump();
            const COLORREF back = getThemeColor(enabled ? 2 : 0);
            RECT label {};
            ASSERT_TRUE(t.tree.GetItemRect(t.items[1], &label, TRUE));
            const int middle = (label.top + label.bottom) / 2;
            for (const POINT client : {POINT {label.left + 1, middle}, POINT {label.right + 3, middle},
                                       POINT {label.left + 1, label.bottom + 6}}) {
                POINT p = client;
                ClientToScreen(t.tree, &p);
                EXPECT_EQ(platform::ui::screenPixel(p.x, p.y), back) << client.x << "," << client.y;
            }
        }
    }
}
