/*
 * Puts a tree control under a parent window whose procedure records the notifications it gets and
 * answers them with values the test has chosen. Record and answers sit in one global, which
 * makeTreeParent() resets and build() empties of the notes left by filling the tree, so answers
 * have to be set after these calls. Input goes in as taps at screen points worked out from label
 * rectangles, as key presses or as sent messages. Results are read from the tree's state, the
 * recorded notes and screen pixels, the pixels after pump().
 */
#include <functional>

#include "platform/ui/controls/ProgressApi.h"
#include "platform/ui/mfc/CTreeCtrl.h"
#include "platform_ui/controls/ControlTestSupport.h"

using namespace uitest;

namespace {

// What the parent of a tree heard and how it answers.
struct TreeParent {
    std::vector<std::string> events;  // "click", "dblclk", "selchanging ACTION", "selchanged ACTION", "expanded
                                      // ACTION", "key VK", "delete"
    std::vector<std::string> draws;   // "STAGE LEVEL"
    // Answers to NM_CLICK and NM_DBLCLK: nonzero tells the tree that the parent has dealt with the
    // mouse action, so the tree skips its own response.
    LRESULT click = 0;
    LRESULT doubleClick = 0;
    LRESULT prePaint = CDRF_DODEFAULT;
    LRESULT itemPrePaint = CDRF_DODEFAULT;
    bool setColours = false;  // at item pre-paint: text and background as below
    COLORREF text = 0;
    COLORREF background = 0;
};
// The window procedure and the running test share this one object, so answers from an earlier test
// would leak into the next without the reset in makeTreeParent().
TreeParent treeParent;

LRESULT treeParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_NOTIFY)
        return hostProc(window, message, wParam, lParam);
    // Both pointers view the same lParam, as the notification structures begin with an NMHDR; note
    // is read just in the selection and expansion cases, where the structure really is an
    // NMTREEVIEWW.
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    const auto* note = reinterpret_cast<const NMTREEVIEWW*>(lParam);
    switch (header->code) {
    case NM_CUSTOMDRAW: {
        auto* draw = reinterpret_cast<NMTVCUSTOMDRAW*>(lParam);
        treeParent.draws.push_back(std::to_string(draw->nmcd.dwDrawStage) + " " + std::to_string(draw->iLevel));
        // Colours are changed only at item pre-paint and on request; otherwise the structure goes
        // back as it came and the tree's own colours stand.
        if (draw->nmcd.dwDrawStage == CDDS_ITEMPREPAINT && treeParent.setColours) {
            draw->clrText = treeParent.text;
            draw->clrTextBk = treeParent.background;
        }
        // The answer at pre-paint decides whether item stages are sent at all, and the one at item
        // pre-paint how that item is drawn; other stages get 0.
        return draw->nmcd.dwDrawStage == CDDS_PREPAINT       ? treeParent.prePaint
               : draw->nmcd.dwDrawStage == CDDS_ITEMPREPAINT ? treeParent.itemPrePaint
                                                             : 0;
    }
    case NM_CLICK:
        treeParent.events.push_back("click");
        return treeParent.click;
    case NM_DBLCLK:
        treeParent.events.push_back("dblclk");
        return treeParent.doubleClick;
    case TVN_SELCHANGINGW:
        treeParent.events.push_back("selchanging " + std::to_string(note->action));
        return 0;
    case TVN_SELCHANGEDW:
        treeParent.events.push_back("selchanged " + std::to_string(note->action));
        return 0;
    case TVN_ITEMEXPANDEDW:
        treeParent.events.push_back("expanded " + std::to_string(note->action));
        return 0;
    case TVN_KEYDOWN:
        treeParent.events.push_back("key " + std::to_string(reinterpret_cast<const NMTVKEYDOWN*>(lParam)->wVKey));
        return 0;
    case TVN_DELETEITEMW:
        treeParent.events.push_back("delete");
        return 0;
    default:
        return 0;
    }
}

HWND makeTreeParent()
{
    makeHost();
    // The initialiser of this static runs once per process; registering the same class name a
    // second time would fail, so later calls reuse the first result.
    static const bool registered = [] {
        WNDCLASSW wc {};
        wc.lpfnWndProc = treeParentProc;
        wc.lpszClassName = u"KxTreeParent";
        return RegisterClassW(&wc) != 0;
    }();
    EXPECT_TRUE(registered);
    treeParent = TreeParent {};
    HWND window = CreateWindowExW(0, u"KxTreeParent", u"", WS_POPUP | WS_VISIBLE, 0, 0, 480, 640, nullptr, nullptr,
                                  nullptr, nullptr);
    SetForegroundWindow(window);
    pump();
    return window;
}

// Four 8x8 state images (empty, checked, unchecked, partly checked, as the toolkit's tree has them).
void makeStateImages(CImageList& images)
{
    // A failed ASSERT here ends just this helper, not the test that called it.
    ASSERT_TRUE(images.Create(8, 8, ILC_COLOR24, 4, 0));
    HDC screen = GetDC(nullptr);
    CBitmap strip;
    // A bitmap 32 wide and 8 high is cut into four images of 8, and Add returns the index of the
    // first, 0 in an empty list. The CBitmap takes over the handle and deletes it at the end of
    // the scope, after the list has copied the pixels.
    strip.Attach(CreateCompatibleBitmap(screen, 32, 8));
    ReleaseDC(nullptr, screen);
    ASSERT_EQ(images.Add(&strip, nullptr), 0);
}

// The control with the item handles build() fills in; a handle is no longer valid once its item or
// an ancestor has been deleted.
struct Tree {
    CTreeCtrl tree;
    CImageList states;
    HTREEITEM top = nullptr;
    HTREEITEM a = nullptr;
    HTREEITEM b = nullptr;
    HTREEITEM other = nullptr;
};

// "Top" (expanded) with "A" and "B", then "Other"; all with check boxes.
void build(Tree& t, HWND owner, bool fourStates)
{
    ASSERT_TRUE(t.tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_LINESATROOT | TVS_CHECKBOXES,
                              RECT {10, 10, 250, 250}, CWnd::FromHandle(owner), 11));
    // Without a list of its own the tree shows two check-box states, whose images pointOf() takes
    // to be 16 wide.
    if (fourStates) {
        makeStateImages(t.states);
        t.tree.SetImageList(&t.states, TVSIL_STATE);
    }
    t.top = t.tree.InsertItem(u"Top");
    t.a = t.tree.InsertItem(u"A", t.top);
    t.b = t.tree.InsertItem(u"B", t.top);
    t.other = t.tree.InsertItem(u"Other");
    t.tree.Expand(t.top, TVE_EXPAND);
    pump();
    // Creating, filling and expanding can leave notes and draw stages behind, so they are cleared
    // after pump() and a test starts from empty lists.
    treeParent.events.clear();
    treeParent.draws.clear();
}

// The middle of an item's state icon, its button or its label, in screen coordinates.
enum class Part { StateIcon, Button, Label };
// The label rectangle is what the tree is asked for; icon and button are found by stepping left
// from it. The item must be visible, or GetItemRect fails and the point means nothing.
POINT pointOf(const CTreeCtrl& tree, HTREEITEM item, Part part)
{
    RECT label {};
    EXPECT_TRUE(tree.GetItemRect(item, &label, TRUE));
    const int middle = (label.top + label.bottom) / 2;
    // With a state list set and label.left at 60, the label point is at x 63, the state icon at 60
    // - 4 = 56 and the button at 60 - 8 - 10 = 42.
    const int stateWidth = tree.GetImageList(TVSIL_STATE) ? 8 : 16;
    const int x = part == Part::Label       ? label.left + 3
                  : part == Part::StateIcon ? label.left - stateWidth / 2
                                            : label.left - stateWidth - 10;
    return at(tree, x, middle);
}

UINT stateImage(const CTreeCtrl& tree, HTREEITEM item)
{
    // The state image index sits in bits 12 to 15, so 0x2000 gives 2; it counts from 1, with 0 for
    // no image.
    return tree.GetItemState(item, TVIS_STATEIMAGEMASK) >> 12;
}

}  // namespace

TEST(TreeViews, ItemsRelationsSortingAndDeletion)
{
    UiDevice device;
    HWND owner = makeTreeParent();
    Tree t;
    build(t, owner, false);
    EXPECT_EQ(t.tree.GetCount(), 4u);
    EXPECT_EQ(t.tree.GetRootItem(), t.top);
    EXPECT_EQ(t.tree.GetChildItem(t.top), t.a);
    EXPECT_EQ(t.tree.GetNextSiblingItem(t.a), t.b);
    EXPECT_EQ(t.tree.GetPrevSiblingItem(t.a), nullptr);
    EXPECT_EQ(t.tree.GetParentItem(t.b), t.top);
    EXPECT_EQ(t.tree.GetNextVisibleItem(t.b), t.other);
    EXPECT_EQ(stateImage(t.tree, t.a), 1u);  // check boxes start unchecked

    HTREEITEM m = t.tree.InsertItem(u"m", t.top, TVI_SORT);  // sorted without regard to case
    EXPECT_EQ(t.tree.GetNextSiblingItem(t.b), m);
    HTREEITEM first = t.tree.InsertItem(u"Zed", t.top, TVI_FIRST);
    EXPECT_EQ(t.tree.GetChildItem(t.top), first);
    // Sorting by text gives A, B, m, Zed, which moves Zed from first place to the one after m.
    EXPECT_TRUE(t.tree.SortChildren(t.top));
    EXPECT_EQ(t.tree.GetItemText(t.tree.GetChildItem(t.top)), CString(u"A"));
    EXPECT_EQ(t.tree.GetNextSiblingItem(m), first);

    t.tree.SetItemData(t.a, 3);
    t.tree.SetItemData(t.b, 1);
    t.tree.SetItemData(m, 2);
    t.tree.SetItemData(first, 0);
    // The callback gets the two items' data, not their handles, so ascending data gives Zed 0, B
    // 1, m 2, A 3. The lambda captures nothing, which lets it convert to a plain function pointer.
    TVSORTCB sort {t.top, [](LPARAM x, LPARAM y, LPARAM) { return static_cast<int>(x - y); }, 0};
    EXPECT_TRUE(t.tree.SortChildrenCB(&sort));
    std::vector<CString> order;
    for (HTREEITEM i = t.tree.GetChildItem(t.top); i; i = t.tree.GetNextSiblingItem(i))
        order.push_back(t.tree.GetItemText(i));
    EXPECT_EQ(order, (std::vector<CString> {u"Zed", u"B", u"m", u"A"}));

    t.tree.SelectItem(t.a);
    // Selecting A records notes of its own, which would spoil the comparison with the five
    // deletions.
    treeParent.events.clear();
    EXPECT_TRUE(t.tree.DeleteItem(t.top));  // the item and its four children
    // The exact match also rules out a selection change note, even though the selected item goes
    // too.
    EXPECT_EQ(treeParent.events, std::vector<std::string>(5, "delete"));
    EXPECT_EQ(t.tree.GetSelectedItem(), nullptr);
    EXPECT_EQ(t.tree.GetCount(), 1u);
    // A went with its parent, so its old handle has to be refused.
    EXPECT_FALSE(t.tree.DeleteItem(t.a));
}

TEST(TreeViews, InjectedInputAdvancesStateImagesSelectsAndExpands)
{
    const std::string byMouse = std::to_string(TVC_BYMOUSE);
    const std::string byKeys = std::to_string(TVC_BYKEYBOARD);
    // act runs on a freshly built tree with Top expanded and A at state image 1; the fields after
    // it give what must hold once it returns.
    struct Case {
        const char* name;
        bool fourStates;
        std::function<void(Tree&)> act;
        UINT stateOfA;
        bool selectedA;
        bool topExpanded;
        std::vector<std::string> events;
    } cases[] = {
            {"click a state icon",
             true,
             [](Tree& t) { tapAt(pointOf(t.tree, t.a, Part::StateIcon)); },
             2,
             false,
             true,
             {"click"}},
            {"partly checked advances to checked",
             true,
             [](Tree& t) {
                 // Image 3 is the last of the four, so the next step wraps to 1; index 0 is
                 // skipped, since it stands for no state image.
                 t.tree.SetItemState(t.a, 3u << 12, TVIS_STATEIMAGEMASK);
                 tapAt(pointOf(t.tree, t.a, Part::StateIcon));
             },
             1,
             false,
             true,
             {"click"}},
            {"two states without a state list",
             false,
             [](Tree& t) {
                 // SetCheck puts A at 2, the last of two states, so the tap wraps it to 1.
                 t.tree.SetCheck(t.a);
                 tapAt(pointOf(t.tree, t.a, Part::StateIcon));
             },
             1,
             false,
             true,
             {"click"}},
            {"the parent takes the click",
             true,
             [](Tree& t) {
                 // Set inside act because makeTreeParent() resets the answers. The click is still
                 // reported, but A stays at 1.
                 treeParent.click = 1;
                 tapAt(pointOf(t.tree, t.a, Part::StateIcon));
             },
             1,
             false,
             true,
             {"click"}},
            {"space on the selected item",
             true,
             [](Tree& t) {
                 t.tree.SetItemState(t.a, 2u << 12, TVIS_STATEIMAGEMASK);
                 t.tree.SelectItem(t.a);
                 t.tree.SetFocus();
                 // SelectItem reports a selection change as well; dropping it leaves just the key,
                 // and space steps A from 2 to 3.
                 treeParent.events.clear();
                 press(VK_SPACE);
             },
             3,
             true,
             true,
             {"key 32"}},
            {"a label selects",
             true,
             [](Tree& t) { tapAt(pointOf(t.tree, t.a, Part::Label)); },
             1,
             true,
             true,
             {"selchanging " + byMouse, "selchanged " + byMouse, "click"}},
            {"down moves the selection",
             true,
             [](Tree& t) {
                 // Top is selected first so that down lands on A, its first child, and the notes
                 // of that tap are then dropped. The key is reported before the selection changes.
                 tapAt(pointOf(t.tree, t.top, Part::Label));
                 treeParent.events.clear();
                 press(VK_DOWN);
             },
             1,
             true,
             true,
             {"key 40", "selchanging " + byKeys, "selchanged " + byKeys}},
            {"the button collapses",
             true,
             [](Tree& t) { tapAt(pointOf(t.tree, t.top, Part::Button)); },
             1,
             false,
             false,
             {"expanded " + std::to_string(TVE_COLLAPSE), "click"}},
            {"double-click toggles",
             true,
             [](Tree& t) {
                 POINT p = pointOf(t.tree, t.top, Part::Label);
                 // The message carries client coordinates, while pointOf() gives screen ones. Sent
                 // directly, it has no first click before it, hence no click note.
                 ScreenToClient(t.tree, &p);
                 t.tree.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(p.x, p.y));
             },
             1,
             false,
             false,
             {"dblclk", "expanded " + std::to_string(TVE_COLLAPSE)}},
            {"double-click answered",
             true,
             [](Tree& t) {
                 // With a nonzero answer Top stays expanded; in the case before, the same message
                 // is followed by a collapse.
                 treeParent.doubleClick = 1;
                 POINT p = pointOf(t.tree, t.top, Part::Label);
                 ScreenToClient(t.tree, &p);
                 t.tree.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(p.x, p.y));
             },
             1,
             false,
             true,
             {"dblclk"}},
    };
    // A new device, parent and tree per case keep state images, selection and answers from
    // carrying over.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UiDevice device;
        HWND owner = makeTreeParent();
        Tree t;
        build(t, owner, c.fourStates);
        c.act(t);
        EXPECT_EQ(stateImage(t.tree, t.a), c.stateOfA);
        EXPECT_EQ(t.tree.GetSelectedItem() == t.a, c.selectedA);
        EXPECT_EQ((t.tree.GetItemState(t.top, TVIS_EXPANDED) & TVIS_EXPANDED) != 0, c.topExpanded);
        EXPECT_EQ(treeParent.events, c.events);
    }
}

TEST(TreeViews, HitTestAndCustomDrawStages)
{
    UiDevice device;
    HWND owner = makeTreeParent();
    Tree t;
    build(t, owner, true);
    struct Hit {
        HTREEITEM item;
        Part part;
        UINT flags;
    } hits[] = {{t.a, Part::StateIcon, TVHT_ONITEMSTATEICON},
                {t.a, Part::Label, TVHT_ONITEMLABEL},
                {t.top, Part::Button, TVHT_ONITEMBUTTON}};
    for (const Hit& h : hits) {
        POINT p = pointOf(t.tree, h.item, h.part);
        ScreenToClient(t.tree, &p);
        UINT flags = 0;
        EXPECT_EQ(t.tree.HitTest(p, &flags), h.item);
        EXPECT_EQ(flags, h.flags);
    }
    UINT flags = 0;
    // In a tree 240 pixels high, y 230 lies under the four rows, so no item is hit.
    EXPECT_EQ(t.tree.HitTest(POINT {5, 230}, &flags), nullptr);
    EXPECT_EQ(flags, TVHT_NOWHERE);

    // The parent asks for item stages and a final post-paint, then tells the tree to draw no item
    // itself.
    treeParent.prePaint = CDRF_NOTIFYITEMDRAW | CDRF_NOTIFYPOSTPAINT;
    treeParent.itemPrePaint = CDRF_SKIPDEFAULT;
    t.tree.Invalidate();
    pump();
    // 1 is pre-paint, 65537 item pre-paint (0x10000 + 1) and 2 post-paint; the levels 0, 1, 1, 0
    // are Top, A, B and Other in row order. No item post-paint comes, as none was asked for.
    EXPECT_EQ(treeParent.draws, (std::vector<std::string> {"1 0", "65537 0", "65537 1", "65537 1", "65537 0", "2 0"}));
    // Skipped items leave the window's colour where their labels would be.
    const POINT label = pointOf(t.tree, t.a, Part::Label);
    EXPECT_EQ(platform::ui::screenPixel(label.x, label.y), GetSysColor(COLOR_WINDOW));
}

TEST(TreeViews, ItemsTakeTheColoursTheirItemPrePaintLeaves)
{
    UiDevice device;
    HWND owner = makeTreeParent();
    Tree t;
    build(t, owner, false);
    // Without the focus, a tree of this style does not paint the selection in the highlight
    // colours that the first two cases expect.
    t.tree.SetFocus();
    t.tree.SelectItem(t.top);
    const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
    const COLORREF window = GetSysColor(COLOR_WINDOW);
    constexpr COLORREF kText = RGB(255, 255, 0);
    constexpr COLORREF kBack = RGB(0, 128, 0);
    struct Case {
        const char* name;
        LRESULT prePaint;
        bool setColours;
        COLORREF selectedText;  // of "Top"
        COLORREF selectedBack;
        COLORREF otherBack;  // of "A"
    } cases[] = {
            {"no custom draw", CDRF_DODEFAULT, false, GetSysColor(COLOR_HIGHLIGHTTEXT), highlight, window},
            {"colours offered and left", CDRF_NOTIFYITEMDRAW, false, GetSysColor(COLOR_HIGHLIGHTTEXT), highlight,
             window},
            {"colours set", CDRF_NOTIFYITEMDRAW, true, kText, kBack, kBack},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases repaint one tree, so Invalidate() and pump() must follow the new answers. In
        // the first case no item stages are asked for, so the item answer goes unread.
        treeParent.prePaint = c.prePaint;
        treeParent.itemPrePaint = CDRF_NEWFONT;
        treeParent.setColours = c.setColours;
        treeParent.text = kText;
        treeParent.background = kBack;
        t.tree.Invalidate();
        pump();
        // Just inside the label's left edge the background shows; the text's stems take its colour.
        RECT label {};
        ASSERT_TRUE(t.tree.GetItemRect(t.top, &label, TRUE));
        const POINT edge = at(t.tree, label.left + 1, (label.top + label.bottom) / 2);
        EXPECT_EQ(platform::ui::screenPixel(edge.x, edge.y), c.selectedBack);
        // Counts exact matches with the text colour; glyph edges may be blended, so a single full
        // match is enough.
        int ink = 0;
        for (int y = label.top; y < label.bottom; ++y) {
            for (int x = label.left; x < label.right; ++x) {
                const POINT p = at(t.tree, x, y);
                ink += platform::ui::screenPixel(p.x, p.y) == c.selectedText;
            }
        }
        EXPECT_GT(ink, 0);
        ASSERT_TRUE(t.tree.GetItemRect(t.a, &label, TRUE));
        // A is not selected, so it shows the window colour unless the parent sets one; the
        // parent's colour replaces the highlight on Top as well.
        const POINT other = at(t.tree, label.left + 1, (label.top + label.bottom) / 2);
        EXPECT_EQ(platform::ui::screenPixel(other.x, other.y), c.otherBack);
    }
}

TEST(TreeViews, CheckBoxesGrowWithTheScreenAsRowsDo)
{
    for (const CheckBoxScreen& s : kCheckBoxScreens) {
        SCOPED_TRACE(s.width);
        UiDevice device(s.width, s.height);
        HWND owner = makeTreeParent();
        Tree t;
        build(t, owner, false);
        RECT label {};
        ASSERT_TRUE(t.tree.GetItemRect(t.other, &label, TRUE));
        // The probe starts one pixel left of the label, on the side where the state icon stands.
        EXPECT_EQ(checkBoxWidthLeftOf(at(t.tree, label.left - 1, (label.top + label.bottom) / 2)), s.side);
        // The row must be at least 3 pixels higher than the box, so a side of 16 needs a row of
        // 19.
        EXPECT_GE(label.bottom - label.top, s.side + 3);
        DestroyWindow(owner);
    }
}

// The colour behind the items fills the whole tree, under the labels and below the last row alike,
// so that no label shows as a box on the tree.
TEST(TreeViews, TheBackgroundColourFillsTheTreeAndItsLabels)
{
    UiDevice device;
    HWND owner = makeTreeParent();
    Tree t;
    build(t, owner, false);
    // A selected row would show the highlight colour at its label instead of the background under
    // test.
    t.tree.SelectItem(nullptr);
    constexpr COLORREF kBack = RGB(20, 40, 60);
    struct Case {
        const char* name;
        COLORREF set;
        COLORREF shown;
    } cases[] = {
            {"its own colour", kBack, kBack},
            {"the window colour again", static_cast<COLORREF>(-1), GetSysColor(COLOR_WINDOW)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No Invalidate() follows, so setting the colour has to cause the repaint itself. The
        // value -1 brings back the window colour but is read back as -1, and its case comes second
        // because it undoes the first.
        SendMessageW(t.tree, TVM_SETBKCOLOR, 0, static_cast<LPARAM>(c.set));
        EXPECT_EQ(static_cast<COLORREF>(SendMessageW(t.tree, TVM_GETBKCOLOR, 0, 0)), c.set);
        pump();
        RECT label {};
        ASSERT_TRUE(t.tree.GetItemRect(t.other, &label, TRUE));
        const POINT edge = at(t.tree, label.left + 1, (label.top + label.bottom) / 2);
        // Right of the label's end but still in its row, where a background painted just behind
        // the text would not reach.
        const POINT right = at(t.tree, label.right + 4, (label.top + label.bottom) / 2);
        const POINT below = at(t.tree, label.left + 1, label.bottom + 10);
        EXPECT_EQ(platform::ui::screenPixel(edge.x, edge.y), c.shown);
        EXPECT_EQ(platform::ui::screenPixel(right.x, right.y), c.shown);
        EXPECT_EQ(platform::ui::screenPixel(below.x, below.y), c.shown);
    }
    DestroyWindow(owner);
}

// Rows that do not fit bring the vertical scroll bar, whose taps and the keys reach the last row;
// once they fit again the bar goes and the first row is at the top.
TEST(TreeViews, AScrollBarShowsWhileTheRowsDoNotFit)
{
    UiDevice device;
    HWND owner = makeTreeParent();
    CTreeCtrl tree;
    ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_LINESATROOT | TVS_CHECKBOXES,
                            RECT {10, 10, 200, 60}, CWnd::FromHandle(owner), 11));
    std::vector<HTREEITEM> items;
    for (const char16_t* text : {u"One", u"Two", u"Three"})
        items.push_back(tree.InsertItem(text));
    pump();
    // The bar's presence is read from the window style, which has to gain and lose WS_VSCROLL as
    // rows are added and deleted.
    auto hasBar = [&] { return (GetWindowLongW(tree, GWL_STYLE) & WS_VSCROLL) != 0; };
    // A row counts as shown when it fits the client area from top to bottom; FALSE asks for the
    // rectangle of the full row, not just its label.
    auto shown = [&](HTREEITEM item) {
        RECT row {};
        RECT client {};
        tree.GetClientRect(&client);
        return tree.GetItemRect(item, &row, FALSE) && row.top >= 0 && row.bottom <= client.bottom;
    };
    // The number of rows that fit depends on the row height, so later expectations are worked out
    // from it instead of being fixed.
    const int page = static_cast<int>(tree.SendMessage(TVM_GETVISIBLECOUNT, 0, 0));
    ASSERT_GE(page, 1);
    ASSERT_LT(page, 6) << "the tree is to show fewer rows than it will have";
    EXPECT_EQ(hasBar(), page < 3);
    for (const char16_t* text : {u"Four", u"Five", u"Six"})
        items.push_back(tree.InsertItem(text));
    pump();
    ASSERT_TRUE(hasBar());
    SCROLLINFO info {sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
    ASSERT_TRUE(GetScrollInfo(tree, SB_VERT, &info));
    EXPECT_EQ(info.nMin, 0);
    // Positions count rows from 0, so six rows end at 5, and the page is in rows too.
    EXPECT_EQ(info.nMax, 5);
    EXPECT_EQ(static_cast<int>(info.nPage), page);
    EXPECT_EQ(info.nPos, 0);
    EXPECT_FALSE(shown(items.back()));

    // Taps on the bar's lower end, as a person reaches the last row.
    RECT whole {};
    GetWindowRect(tree, &whole);
    const POINT lowerEnd {whole.right - 3, whole.bottom - 3};
    // Six taps are enough at one row each, and the limit ends the loop even if the bar does not
    // react.
    for (int tap = 0; tap < 6 && !shown(items.back()); ++tap)
        tapAt(lowerEnd);
    EXPECT_TRUE(shown(items.back()));
    EXPECT_FALSE(shown(items.front()));
    // The largest position is nMax - nPage + 1, so a page of 2 gives 5 - 2 + 1 = 4.
    EXPECT_EQ(GetScrollPos(tree, SB_VERT), 6 - page);

    // The keys: the first row brings the view back up, and the bar follows.
    tree.SetFocus();
    tree.SelectItem(items.back());
    pump();
    press(VK_UP);
    // One press and then six more exceed the five steps from last row to first; the surplus must
    // leave the selection where it is.
    for (size_t i = 0; i < items.size(); ++i)
        press(VK_UP);
    EXPECT_EQ(tree.GetSelectedItem(), items.front());
    EXPECT_TRUE(shown(items.front()));
    EXPECT_EQ(GetScrollPos(tree, SB_VERT), 0);
    press(VK_DOWN);
    for (size_t i = 0; i < items.size(); ++i)
        press(VK_DOWN);
    EXPECT_TRUE(shown(items.back()));
    EXPECT_EQ(GetScrollPos(tree, SB_VERT), 6 - page);

    // Rows that fit again: no bar, nothing scrolled away.
    for (size_t i = 1; i < items.size(); ++i)
        tree.DeleteItem(items[i]);
    // The deletions start with the view scrolled to the end, so the tree has to pull its position
    // back as well as drop the bar.
    pump();
    EXPECT_FALSE(hasBar());
    EXPECT_TRUE(shown(items.front()));
    DestroyWindow(owner);
}
