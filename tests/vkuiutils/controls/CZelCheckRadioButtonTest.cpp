/*
 * Drives toolkit check boxes and radio buttons inside a live dialog. Each test builds a dialog
 * from item descriptions, has bind() subclass the items under test, then sends messages or taps
 * and reads back what can be observed: check states, commands the parent received, window places,
 * painted pixels or logged faults. Expected positions are worked out from the mark's side, a gap
 * of 4 pixels and the measured caption, so a change to the control's layout must be followed here.
 */
#include <memory>

#include "platform/ui/mfc/CGdiObject.h"
#include "platform/ui/shell/ShellUiApi.h"
#include "source_vk/vkUiUtils/Sounds.h"
#include "source_vk/vkUiUtils/ToolkitBitmaps.h"
#include "source_vk/vkUiUtils/controls/AutoDeleting.h"
#include "source_vk/vkUiUtils/controls/CZelCheckRadioButton.h"
#include "source_vk/vkUiUtils/controls/CZelGroupBox.h"
#include "vkuiutils/ToolkitTestSupport.h"
#include "vkuiutils/controls/ThemedDialogHost.h"

using themedtest::button;
using themedtest::dialogOf;
using themedtest::ThemedDialogHost;

namespace checkradiotest {

constexpr int kMark = 26;  // the marks' side on a 480x640 screen

// Subclasses the dialog's item with a toolkit check or radio button that deletes itself with its
// window, and repaints it, as the dialog base binds its children.
CZelCheckRadioButton* bind(ThemedDialogHost& dialog, int id)
{
    // The object is freed with its window, so the returned pointer holds only while the dialog's
    // item exists, and callers must not delete it.
    auto* control = new AutoDeleting<CZelCheckRadioButton>;
    // EXPECT and not ASSERT, since gtest's fatal assertions need a function that returns void.
    EXPECT_TRUE(control->SubclassDlgItem(static_cast<UINT>(id), &dialog)) << id;
    ::InvalidateRect(*control, nullptr, FALSE);
    return control;
}

// The answer keeps the order of the ids passed in. The tests compare whole vectors, so the
// expected lists must follow the same order.
std::vector<int> checkedOf(ThemedDialogHost& dialog, const std::vector<int>& ids)
{
    std::vector<int> checked;
    for (int id : ids) {
        if (::SendMessageW(dialog.item(id), BM_GETCHECK, 0, 0) == BST_CHECKED)
            checked.push_back(id);
    }
    return checked;
}

// The caption's width as the control measures it (two pixels each side).
int captionWidth(HWND control, const char16_t* caption)
{
    return themedtest::textExtent(control, caption).cx + 4;
}

}  // namespace checkradiotest

using namespace checkradiotest;

// Taps one radio button and checks which others lose their check. With groups starting at 101 and
// 104, a tap on 102 clears 101 but leaves 104, because the walk over the siblings stops at the
// next group's start.
TEST(CZelCheckRadioButton, RadioGroupsWithAndWithoutTheGroupStyle)
{
    uitest::UiDevice device;
    uitest::SavedTheme theme;
    const DWORD ar = BS_AUTORADIOBUTTON, g = WS_GROUP;
    struct Case {
        const char* name;
        std::vector<DWORD> styles;  // items 101, 102, ...
        std::vector<int> checkedFirst;
        int tapped;
        std::vector<int> checkedAfter;
    } cases[] = {
            {"inside a group", {ar | g, ar, ar, ar | g, ar}, {101, 104}, 102, {102, 104}},
            {"last of a group", {ar | g, ar, ar, ar | g, ar}, {101, 104}, 103, {103, 104}},
            {"first of the next group", {ar | g, ar, ar, ar | g, ar}, {101, 105}, 104, {101, 104}},
            // The dialog is one group that the group order wraps around: both walks end at the
            // button itself.
            {"no group style at all", {ar, ar, ar}, {101}, 103, {103}},
            {"no group style, the middle one", {ar, ar, ar}, {103}, 102, {102}},
            // A plain radio button is the parent's to clear; a check box ends the walk.
            {"a plain radio type is left alone", {ar | g, BS_RADIOBUTTON, ar}, {101, 102}, 103, {102, 103}},
            {"a check box ends the group", {ar | g, ar, BS_AUTOCHECKBOX, ar}, {101, 104}, 102, {102, 104}},
    };
    // Declared outside the loop so that it covers each case's tap, whose click is counted at the
    // end of the case.
    themedtest::ClickSoundOn clicks(device);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<platform::ui::DialogItemDescription> items;
        std::vector<int> ids;
        for (size_t i = 0; i < c.styles.size(); ++i) {
            const int id = 101 + static_cast<int>(i);
            // Items are 10 units high and 14 apart, so they don't overlap and a tap reaches just
            // one of them.
            items.push_back(button(c.styles[i] | WS_TABSTOP, id, u"Choice", 4, static_cast<short>(4 + 14 * i), 90, 10));
            ids.push_back(id);
        }
        ThemedDialogHost dialog(dialogOf(items));
        for (int id : ids)
            bind(dialog, id);
        for (int id : c.checkedFirst)
            ::SendMessageW(dialog.item(id), BM_SETCHECK, BST_CHECKED, 0);
        // Setting a check by message must not clear the siblings: the plain radio case starts with
        // 101 and 102 both checked in one group.
        EXPECT_EQ(checkedOf(dialog, ids), c.checkedFirst);
        ::InvalidateRect(dialog, nullptr, TRUE);
        uitest::pump();
        // Drops what was recorded during set-up, so that the count below covers the tap alone.
        platform::ui::takeShellRecords();
        RECT client {};
        ::GetClientRect(dialog.item(c.tapped), &client);
        // Half the mark's side from the left edge, 13 pixels, and half way down is the centre of
        // the mark.
        themedtest::tapAt(dialog.item(c.tapped), kMark / 2, client.bottom / 2);
        EXPECT_EQ(checkedOf(dialog, ids), c.checkedAfter);
        // Exactly one command is expected: neither setting the checks by message nor clearing a
        // sibling may notify the parent.
        EXPECT_EQ(dialog.takeCommands(), (std::vector<std::string> {"clicked " + std::to_string(c.tapped)}));
        EXPECT_EQ(platform::ui::takeShellRecords().size(), 1u);  // the click
    }
}

// Taps the mark, the caption or a blank part of a box much wider than its caption, and expects a
// toggle only inside the rectangle that holds both mark and caption. The tap points are computed,
// since the mark can be on either side and the caption at either end of its area.
TEST(CZelCheckRadioButton, OnlyTheMarkAndCaptionTakeAPress)
{
    uitest::UiDevice device;
    uitest::SavedTheme theme;
    const char16_t* caption = u"Go";
    enum Where { kOnMark, kOnCaption, kBeside };
    struct Case {
        const char* name;
        DWORD style;
        Where where;
        bool toggles;
    } cases[] = {
            {"mark, left", 0, kOnMark, true},
            {"caption, left", 0, kOnCaption, true},
            {"empty part, left", 0, kBeside, false},
            {"mark, text on the left", BS_LEFTTEXT | BS_RIGHT, kOnMark, true},
            {"caption, text on the left", BS_LEFTTEXT | BS_RIGHT, kOnCaption, true},
            {"empty part, text on the left", BS_LEFTTEXT | BS_RIGHT, kBeside, false},
            // The hit rectangle spans from the mark to the caption.
            {"between the mark and a right-aligned caption", BS_RIGHT, kBeside, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ThemedDialogHost dialog(dialogOf({button(BS_AUTOCHECKBOX | WS_TABSTOP | c.style, 101, caption, 4, 4, 140, 20)}));
        bind(dialog, 101);
        uitest::pump();
        HWND box = dialog.item(101);
        RECT client {};
        ::GetClientRect(box, &client);
        // With a client width of 200 and a caption of 24, a plain box has its mark centre at 13,
        // its area from 32 and its caption centre at 44. With BS_LEFTTEXT and BS_RIGHT the mark
        // centre is 187, the area runs from 2 to 168 and the caption centre is 156.
        const int text = captionWidth(box, caption);
        const int middle = client.bottom / 2;
        const bool markRight = (c.style & BS_LEFTTEXT) != 0;
        const int markCentre = markRight ? client.right - kMark / 2 : kMark / 2;
        // The caption area lies beside the mark, 4 pixels off and narrowed by 2 on each side.
        const int areaLeft = markRight ? 2 : kMark + 4 + 2;
        const int areaRight = markRight ? client.right - kMark - 4 - 2 : client.right - 2;
        // BS_RIGHT pushes the caption to the right end of its area. With the mark on the right
        // that end adjoins the mark, so the blank part is on the left; with the mark on the left
        // the blank part falls between the two, inside the hit rectangle.
        const int captionCentre = (c.style & BS_RIGHT) ? areaRight - text / 2 : areaLeft + text / 2;
        // Beside: the far end from the mark, or the middle for a caption at the far end.
        const int beside = markRight ? 4 : (c.style & BS_RIGHT) ? client.right / 2 : client.right - 4;
        const int x = c.where == kOnMark ? markCentre : c.where == kOnCaption ? captionCentre : beside;
        themedtest::tapAt(box, x, middle);
        EXPECT_EQ(::SendMessageW(box, BM_GETCHECK, 0, 0), c.toggles ? BST_CHECKED : BST_UNCHECKED);
        // A press on the blank part must not reach the parent as a click either.
        EXPECT_EQ(dialog.takeCommands().size(), c.toggles ? 1u : 0u);
        if (c.toggles) {
            // The second tap at the same point shows that a press toggles and does not merely set
            // the check.
            themedtest::tapAt(box, x, middle);
            EXPECT_EQ(::SendMessageW(box, BM_GETCHECK, 0, 0), BST_UNCHECKED);
        }
    }
}

TEST(CZelCheckRadioButton, OnlyOneChecksAndTheLayersOwnCheckIsTakenOver)
{
    uitest::UiDevice device;
    uitest::SavedTheme theme;
    ThemedDialogHost dialog(dialogOf({button(BS_AUTOCHECKBOX, 101, u"Box", 4, 4, 80, 20),
                                      button(BS_AUTOCHECKBOX, 102, u"Box", 4, 30, 80, 20)}));
    ::SendMessageW(dialog.item(102), BM_SETCHECK, BST_CHECKED, 0);  // before subclassing
    CZelCheckRadioButton* box = bind(dialog, 101);
    // Item 102 was checked while it was still a plain button, so binding has to carry that state
    // over.
    EXPECT_TRUE(bind(dialog, 102)->isChecked());
    EXPECT_EQ(box->getMarkKind(), 0);
    // Binding replaces the button type in the style with BS_OWNERDRAW and keeps the former type in
    // the window's user data. Code that needs to know whether this is a check box must therefore
    // not rely on the style bits.
    EXPECT_EQ(::GetWindowLongW(*box, GWL_STYLE) & BS_TYPEMASK, BS_OWNERDRAW);
    EXPECT_EQ(::GetWindowLongPtrW(*box, GWLP_USERDATA), static_cast<LONG_PTR>(BS_AUTOCHECKBOX));
    // Only BST_CHECKED counts as checked; BST_INDETERMINATE and the meaningless 7 read back as
    // unchecked. Both are sent while the box is checked, so a control that merely ignored them
    // would still answer BST_CHECKED and fail.
    struct Step {
        WPARAM value;
        LRESULT answer;
    } steps[] = {{BST_CHECKED, BST_CHECKED}, {BST_INDETERMINATE, BST_UNCHECKED}, {BST_CHECKED, BST_CHECKED},
                 {7, BST_UNCHECKED}, {BST_UNCHECKED, BST_UNCHECKED}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.value);
        EXPECT_EQ(::SendMessageW(*box, BM_SETCHECK, s.value, 0), 0);
        EXPECT_EQ(::SendMessageW(*box, BM_GETCHECK, 0, 0), s.answer);
    }
    EXPECT_EQ(::SendMessageW(*box, WM_GETDLGCODE, 0, 0), DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON);
}

TEST(CZelCheckRadioButton, SizedToTheMarkAndCaptionAndTellsItsBuddy)
{
    uitest::UiDevice device;
    uitest::SavedTheme theme;
    ThemedDialogHost dialog(dialogOf({button(BS_GROUPBOX, 300, u"", 2, 2, 140, 60),
                                      button(BS_AUTOCHECKBOX, 101, u"Low", 10, 70, 60, 4),
                                      button(BS_AUTOCHECKBOX, 102, u"Tall", 10, 76, 60, 40)}));
    // Taken before binding, because binding itself may resize the items.
    const RECT low = dialog.placeOf(dialog.item(101)), tall = dialog.placeOf(dialog.item(102));
    // The two cases need one item lower than the mark's 26 pixels and one higher; stop if the
    // dialog's units give anything else.
    ASSERT_LT(low.bottom - low.top, kMark);
    ASSERT_GT(tall.bottom - tall.top, kMark);
    bind(dialog, 101);
    bind(dialog, 102);
    // The low one grows to the mark's height about its centre; the tall one keeps its height.
    const RECT grown = dialog.placeOf(dialog.item(101));
    EXPECT_EQ(grown.bottom - grown.top, kMark);
    // For example, an item from 100 to 106 has its centre at 103, so it must grow to run from 90
    // to 116.
    EXPECT_EQ(grown.top, (low.top + low.bottom) / 2 - kMark / 2);
    EXPECT_EQ(grown.left, low.left);
    const RECT kept = dialog.placeOf(dialog.item(102));
    EXPECT_EQ(kept.bottom - kept.top, tall.bottom - tall.top);

    // A new caption sizes the box to the mark, the gap and the caption.
    HWND box = dialog.item(101);
    ::SetWindowTextW(box, u"A longer caption");
    RECT sized = dialog.placeOf(box);
    // If the text measures 160 pixels, captionWidth gives 164 and the box becomes 164 + 26 + 4 =
    // 194 wide.
    EXPECT_EQ(sized.right - sized.left, captionWidth(box, u"A longer caption") + kMark + 4);
    EXPECT_EQ(sized.left, grown.left);
    EXPECT_EQ(sized.top, grown.top);

    // Buddied to a group box, the box's top line leaves a gap as wide as the check box + 16.
    auto group = std::make_unique<CZelGroupBox>();
    // The group box is declared after the dialog and so is destroyed before it, while the dialog
    // still exists.
    ASSERT_TRUE(group->SubclassDlgItem(300, &dialog));
    // The group box's handle travels in lParam. From here on the check box has to pass its size on
    // by itself whenever its caption changes.
    EXPECT_EQ(::SendMessageW(box, kSetCheckBuddyMessage, 0, reinterpret_cast<LPARAM>(group->m_hWnd)), 0);
    uitest::pump();
    struct Gap {
        const char16_t* caption;
    } captions[] = {{u"A longer caption"}, {u"Even longer, the gap follows"}};
    for (const Gap& gap : captions) {
        SCOPED_TRACE(testing::Message() << std::u16string(gap.caption).size());
        ::SetWindowTextW(box, gap.caption);
        uitest::pump();
        sized = dialog.placeOf(box);
        // The group box's own caption is empty, so the size it reports can only be the one the
        // check box told it.
        const SIZE told = group->getCaptionSize();
        EXPECT_EQ(told.cx, sized.right - sized.left);
        EXPECT_EQ(told.cy, sized.bottom - sized.top);
        const int y = told.cy / 2 + 2;
        const COLORREF line = getThemeColor(3);
        HWND frame = *group;
        // With a told width of 194 the line is drawn up to column 7, left out from 8 to 210 and
        // drawn again from 211. The four samples sit on both sides of each end, so a shift by one
        // pixel is caught.
        EXPECT_EQ(themedtest::pixelOf(frame, 7, y), line);
        EXPECT_NE(themedtest::pixelOf(frame, 8, y), line);
        EXPECT_NE(themedtest::pixelOf(frame, told.cx + 16, y), line);
        EXPECT_EQ(themedtest::pixelOf(frame, told.cx + 17, y), line);
    }
}

// Compares the painted mark pixel by pixel with the picture loaded for the same state, so both the
// choice of picture and its place are covered.
TEST(CZelCheckRadioButton, MarksByCheckEnablingAndFocus)
{
    uitest::UiDevice device;
    uitest::SavedTheme theme;
    // The state bits add up: 0x100 for disabled, 0x200 for focused, 0x400 for checked and 0x004
    // for a radio button. A focused, checked box thus needs 0x600, and a checked radio button
    // 0x404.
    struct Case {
        const char* name;
        DWORD type;
        bool checked, enabled, focused;
        UINT markBits;  // the mark picture's state bits
    } cases[] = {
            {"unchecked", BS_AUTOCHECKBOX, false, true, false, 0},
            {"checked", BS_AUTOCHECKBOX, true, true, false, 0x400},
            {"disabled", BS_AUTOCHECKBOX, false, false, false, 0x100},
            {"disabled, checked", BS_AUTOCHECKBOX, true, false, false, 0x500},
            {"focused", BS_AUTOCHECKBOX, false, true, true, 0x200},
            {"focused, checked", BS_AUTOCHECKBOX, true, true, true, 0x600},
            {"radio, checked", BS_AUTORADIOBUTTON, true, true, false, 0x404},
            {"radio, focused", BS_AUTORADIOBUTTON, false, true, true, 0x204},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The second button is there to take the focus in the cases where the box must be without
        // it.
        ThemedDialogHost dialog(dialogOf({button(c.type | WS_TABSTOP, 101, u"Mark", 4, 4, 80, 20),
                                          button(BS_PUSHBUTTON | WS_TABSTOP, 102, u"Other", 4, 40, 60, 20)}));
        bind(dialog, 101);
        HWND box = dialog.item(101);
        ::SetFocus(c.focused ? box : dialog.item(102));
        ::EnableWindow(box, c.enabled);
        ::SendMessageW(box, BM_SETCHECK, c.checked ? BST_CHECKED : BST_UNCHECKED, 0);
        uitest::pump();

        CBitmap mark;
        ASSERT_TRUE(loadCheckMarkBitmap(mark, c.markBits));
        HDC memory = CreateCompatibleDC(nullptr);
        HGDIOBJ previous = SelectObject(memory, mark);
        // The picture's top-left pixel gives its key colour. Pixels of that colour are skipped
        // below, since the dialog's background shows through there.
        const COLORREF key = GetPixel(memory, 0, 0);
        RECT client {};
        ::GetClientRect(box, &client);
        // The mark is centred vertically: in a client area 40 high it starts at row 7.
        const int top = (client.bottom - kMark) / 2;
        int compared = 0, differing = 0;
        for (int y = 0; y < kMark; ++y)
            for (int x = 0; x < kMark; ++x) {
                const COLORREF expected = GetPixel(memory, x, y);
                if (expected == key)
                    continue;
                ++compared;
                differing += themedtest::pixelOf(box, x, top + y) != expected;
            }
        // A bitmap can't be deleted while it is selected into a DC, so the mark has to leave
        // before the DC goes and the CBitmap is destroyed.
        SelectObject(memory, previous);
        DeleteDC(memory);
        // At least 53 pixels must have been compared; otherwise a picture that is nearly all key
        // colour would pass without proving anything.
        EXPECT_GT(compared, kMark * 2);
        EXPECT_EQ(differing, 0);
    }
}

TEST(CZelCheckRadioButton, ToolkitAutoRadioIsOnlyTheToolkitsAutomaticRadio)
{
    uitest::UiDevice device;
    uitest::SavedTheme theme;
    ThemedDialogHost dialog(dialogOf({button(BS_AUTORADIOBUTTON, 101, u"A", 4, 4, 60, 20),
                                      button(BS_RADIOBUTTON, 102, u"B", 4, 30, 60, 20),
                                      button(BS_AUTORADIOBUTTON, 103, u"C", 4, 56, 60, 20)}));
    bind(dialog, 101);
    bind(dialog, 102);
    // FromHandlePermanent finds the object that bind() attached. Item 103 was never bound, so
    // FromHandle supplies a wrapper for it: a valid CWnd, but not a toolkit control.
    EXPECT_TRUE(isToolkitAutoRadio(CWnd::FromHandlePermanent(dialog.item(101))));
    EXPECT_FALSE(isToolkitAutoRadio(CWnd::FromHandlePermanent(dialog.item(102))));
    EXPECT_FALSE(isToolkitAutoRadio(CWnd::FromHandle(dialog.item(103))));  // the layer's own
    EXPECT_FALSE(isToolkitAutoRadio(nullptr));
    // Unlike a check box, an automatic radio button reports DLGC_RADIOBUTTON, by which the dialog
    // manager recognises radio buttons.
    EXPECT_EQ(::SendMessageW(dialog.item(101), WM_GETDLGCODE, 0, 0), DLGC_BUTTON | DLGC_RADIOBUTTON);
}

TEST(CZelCheckRadioButton, DisabledCaptionEmbossedInTheSchemesShadow)
{
    uitest::UiDevice device;
    uitest::SavedTheme theme;
    // Scheme 0 has a fixed dark grey as its shadow, while scheme 3 takes the system's button
    // shadow, so the expected value is read at run time.
    struct Case {
        int scheme;
        COLORREF shadow;
    } cases[] = {{0, RGB(0x50, 0x50, 0x50)}, {3, GetSysColor(COLOR_BTNSHADOW)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scheme);
        switchColorScheme(c.scheme);
        ThemedDialogHost dialog(dialogOf({button(BS_AUTOCHECKBOX | WS_DISABLED, 101, u"MMMM", 4, 4, 100, 20)}));
        bind(dialog, 101);
        uitest::pump();
        HWND box = dialog.item(101);
        RECT client {};
        ::GetClientRect(box, &client);
        const SIZE text = themedtest::textExtent(box, u"MMMM");
        // The caption starts 2 pixels into its area beside the mark, vertically centred.
        const int left = kMark + 4 + 2, top = (client.bottom - text.cy) / 2;
        EXPECT_EQ(themedtest::pixelOf(box, left + text.cx / 2, top + text.cy / 2), c.shadow);
        // The search goes a little past the caption's right and bottom edges, because the
        // highlight of embossed text is offset from the shadow. One matching pixel is enough, as
        // the shadow covers much of it.
        int highlights = 0;
        for (int y = top; y <= top + text.cy + 1; ++y)
            for (int x = left; x <= left + text.cx + 1; ++x)
                highlights += themedtest::pixelOf(box, x, y) == GetSysColor(COLOR_BTNHIGHLIGHT);
        EXPECT_GT(highlights, 0);
    }
}

TEST(CZelCheckRadioButton, CallersFaultsAreReportedAndTheControlGoesOn)
{
    uitest::UiDevice device;
    uitest::SavedTheme theme;
    ThemedDialogHost dialog(dialogOf({button(BS_PUSHBUTTON, 101, u"Push", 4, 4, 60, 20)}));
    // Reports are counted from here, so faults logged earlier don't matter. The later expectations
    // are running totals: two after binding, three after the draw call.
    const size_t before = uitest::loggedFaultReports();
    CZelCheckRadioButton* push = bind(dialog, 101);  // not a check box or radio button
    EXPECT_EQ(push->getMarkKind(), -1);
    EXPECT_EQ(uitest::loggedFaultReports(), before + 2);  // its type, and no marks for it
    DRAWITEMSTRUCT item {};
    // An item type that is not a button's must be reported once.
    item.CtlType = ODT_MENU;
    push->DrawItem(&item);
    EXPECT_EQ(uitest::loggedFaultReports(), before + 3);
    // Lets pending messages such as the repaint run, to show that the control survives them with
    // no mark to draw.
    uitest::pump();
    EXPECT_TRUE(::IsWindow(*push));
}
