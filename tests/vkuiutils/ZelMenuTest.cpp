// The themed menu: a plain menu shown through it and chosen by keys and taps, its rows measured in
// the fixed test font (in a fresh process, whose shared dialog font is the test font's), its rows
// drawn at sampled pixels, and the callers' faults it reports.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/DeathTestStyle.h"
#include "platform/ui/gdi/GdiApi.h"
#include "platform/ui/menu/MenuApi.h"
#include "platform/ui/mfc/CWnd.h"
#include "platform/ui/window/InputApi.h"
#include "platform_ui/UiTestSupport.h"
#include "source_vk/vkUiUtils/ColorSchemes.h"
#include "source_vk/vkUiUtils/DialogFonts.h"
#include "source_vk/vkUiUtils/controls/CZelMenu.h"
#include "vkuiutils/ButtonTestSupport.h"
#include "vkuiutils/TestCanvas.h"
#include "vkuiutils/ToolkitTestSupport.h"

namespace {

// A shown window with an object, which passes the menu's measuring and drawing to the menu.
struct MenuOwner {
    MenuOwner()
    {
        uitest::registerTestClass(u"KxZelMenuOwner");
        object.SubclassWindow(CreateWindowExW(0, u"KxZelMenuOwner", u"owner", WS_POPUP | WS_VISIBLE, 0, 0, 200, 200,
                                              nullptr, nullptr, nullptr, nullptr));
        SetForegroundWindow(object.m_hWnd);
        uitest::pump();
    }
    ~MenuOwner() { object.DestroyWindow(); }
    CWnd object;
};

// The "Actions" menu of the tests' resources: Open 101, a separator, Locked 102 (grayed), Shown 103
// (checked), More (a submenu with About 104), Close 105.
struct ActionsMenu {
    ActionsMenu() : bar(LoadMenuW(kxButtonTestResources(), MAKEINTRESOURCE(uitest::kButtonMenu)))
    {
        actions.Attach(GetSubMenu(bar, 0));
    }
    ~ActionsMenu()
    {
        actions.Detach();
        DestroyMenu(bar);
    }
    HMENU bar;
    CMenu actions;
};

void tapFirstRow(HWND owner, UINT, UINT_PTR id, DWORD)
{
    KillTimer(owner, id);
    RECT r {};
    GetWindowRect(FindWindowW(u"KxPopupMenu", nullptr), &r);
    platform::ui::tap(POINT {r.left + 10, r.top + 6});
}

}  // namespace

TEST(ZelMenu, APlainMenuShownThroughItIsChosenByKeysAndTaps)
{
    uitest::UiDevice device;
    uitest::SavedTheme theme;
    MenuOwner owner;
    ActionsMenu source;
    HMENU more = GetSubMenu(source.actions, 4);
    struct Case {
        const char* name;
        std::vector<int> keys;
        int chosen;
    } cases[] = {
            {"down passes over the hidden first item", {VK_DOWN, VK_RETURN}, 101},
            {"separator and grayed item passed over", {VK_DOWN, VK_DOWN, VK_RETURN}, 103},
            {"up from the top wraps to the end", {VK_UP, VK_RETURN}, 105},
            {"up wraps past the hidden item too", {VK_DOWN, VK_UP, VK_RETURN}, 105},
            {"escape", {VK_ESCAPE}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int key : c.keys)
            PostMessageW(owner.object.m_hWnd, WM_KEYDOWN, static_cast<WPARAM>(key), 0);
        EXPECT_EQ(trackMenu(&source.actions, TPM_RETURNCMD, 20, 20, &owner.object), c.chosen);
        uitest::pump();
    }
    SetTimer(owner.object.m_hWnd, 7, 1, tapFirstRow);
    EXPECT_EQ(trackMenu(&source.actions, TPM_RETURNCMD, 20, 20, &owner.object, 100), 101);
    EXPECT_EQ(FindWindowW(u"KxPopupMenu", nullptr), nullptr);
    // The source keeps its submenu, alive and attached.
    EXPECT_TRUE(IsMenu(more));
    EXPECT_EQ(GetSubMenu(source.actions, 4), more);
    EXPECT_EQ(GetMenuItemCount(source.actions), 6);
}

TEST(ZelMenu, ALoadedMenuCopiesTheItemsAndLetsTheSubmenusLive)
{
    uitest::UiDevice device;
    uitest::SavedTheme theme;
    ActionsMenu source;
    HMENU more = GetSubMenu(source.actions, 4);
    {
        CZelMenu menu;
        ASSERT_TRUE(menu.loadFrom(&source.actions));
        ASSERT_EQ(GetMenuItemCount(menu), 7);  // the hidden first item, then the source's six
        EXPECT_EQ(GetMenuItemID(menu, 0), 0xFFFFFFFFu);
        EXPECT_EQ(platform::ui::menuItemData(menu, 0), static_cast<ULONG_PTR>(-1));
        const UINT owner = MF_OWNERDRAW;
        EXPECT_EQ(GetMenuState(menu, 1, MF_BYPOSITION) & 0xFF00, owner);
        EXPECT_EQ(GetMenuItemID(menu, 1), 101u);
        EXPECT_EQ(GetMenuState(menu, 2, MF_BYPOSITION) & (MF_SEPARATOR | MF_OWNERDRAW),
                  static_cast<UINT>(MF_SEPARATOR | MF_OWNERDRAW));
        EXPECT_EQ(GetMenuState(menu, 3, MF_BYPOSITION) & MF_GRAYED, static_cast<UINT>(MF_GRAYED));
        EXPECT_EQ(GetMenuState(menu, 4, MF_BYPOSITION) & MF_CHECKED, static_cast<UINT>(MF_CHECKED));
        EXPECT_EQ(GetSubMenu(menu, 5), more);  // attached by its handle
        for (int i = 1; i < 7; ++i)
            EXPECT_EQ(platform::ui::menuItemData(menu, i), static_cast<ULONG_PTR>(i - 1)) << i;
        // Loading again is refused.
        const size_t before = uitest::loggedFaultReports();
        EXPECT_FALSE(menu.loadFrom(&source.actions));
        EXPECT_EQ(uitest::loggedFaultReports(), before + 1);
    }
    EXPECT_TRUE(IsMenu(more));
    EXPECT_EQ(GetSubMenu(source.actions, 4), more);
}

TEST(ZelMenu, CallersFaultsAreReported)
{
    uitest::UiDevice device;
    uitest::SavedTheme theme;
    MenuOwner owner;
    ActionsMenu source;
    CMenu empty;
    empty.CreatePopupMenu();
    size_t before = uitest::loggedFaultReports();
    // Nothing to show: no menu, no items; no report.
    EXPECT_EQ(trackMenu(nullptr, TPM_RETURNCMD, 0, 0, &owner.object), 0);
    EXPECT_EQ(trackMenu(&empty, TPM_RETURNCMD, 0, 0, &owner.object), 0);
    EXPECT_EQ(uitest::loggedFaultReports(), before);
    // No owner; a source that is no menu; an item past the records.
    EXPECT_EQ(trackMenu(&source.actions, TPM_RETURNCMD, 0, 0, nullptr), 0);
    CMenu notAMenu;
    notAMenu.m_hMenu = reinterpret_cast<HMENU>(static_cast<UINT_PTR>(0x4321));
    CZelMenu menu;
    EXPECT_FALSE(menu.loadFrom(&notAMenu));
    notAMenu.m_hMenu = nullptr;
    EXPECT_FALSE(menu.loadFrom(nullptr));
    ASSERT_TRUE(menu.CreatePopupMenu());
    EXPECT_TRUE(menu.appendItem(0, 1, u"One"));
    EXPECT_FALSE(menu.appendItem(0, 2, u""));  // no text
    EXPECT_FALSE(menu.appendItem(0, 2, nullptr));
    EXPECT_TRUE(menu.appendSeparator(0));
    EXPECT_EQ(GetMenuItemID(menu, 1), 0xFFFFu);
    MEASUREITEMSTRUCT measure {ODT_MENU, 0, 1, 5, 5, 2};
    menu.MeasureItem(&measure);
    EXPECT_EQ(measure.itemHeight, 0u);
    EXPECT_EQ(uitest::loggedFaultReports(), before + 4);
    EXPECT_FALSE(menu.loadFrom(&source.actions));  // holds a menu already
    EXPECT_EQ(uitest::loggedFaultReports(), before + 5);
}

namespace {

// Measures each item of the menu as its owner would be asked to: "WxH" per item.
std::string measured(CZelMenu& menu)
{
    std::string sizes;
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        MEASUREITEMSTRUCT item {ODT_MENU, 0, GetMenuItemID(menu, i), 0, 0, platform::ui::menuItemData(menu, i)};
        menu.MeasureItem(&item);
        sizes += (sizes.empty() ? "" : " ") + std::to_string(item.itemWidth) + "x" + std::to_string(item.itemHeight);
    }
    return sizes;
}

// In a fresh process on a 320 x 240 screen at 90 dpi, whose shared dialog font is the test font
// 10 pixels high (5 wide): the sizes of the menus the test makes, one line each.
std::string measureMenusInTestFont()
{
    uitest::UiDevice device(320, 240);
    device.profile("[Screen]\nWidth=320\nHeight=240\nDpi=90\n");
    HINSTANCE toolkit = platform::ui::setCurrentResourceModule(kxButtonTestResources());
    getDialogFont();  // from the tests' probe templates
    platform::ui::setCurrentResourceModule(toolkit);
    std::string out;
    {
        // 13-pixel check mark: text 10 x 170 / 100 = 17, odd like 13; +2 on the first and last.
        CZelMenu menu;
        menu.CreatePopupMenu();
        menu.appendItem(0, 1, u"Open");
        menu.appendSeparator(0);
        menu.appendItem(MF_POPUP, reinterpret_cast<UINT_PTR>(CreatePopupMenu()), u"More");
        menu.appendItem(0, 2, u"Close");
        out += measured(menu) + "\n";
        // Destroyed with the menu: the submenu was the test's own.
        HMENU submenu = GetSubMenu(menu, 2);
        menu.RemoveMenu(2, MF_BYPOSITION);
        DestroyMenu(submenu);
    }
    {
        CZelMenu one(100);
        one.CreatePopupMenu();
        one.appendItem(0, 1, u"A");
        out += measured(one) + "\n";
    }
    {
        // Without a check mark (none in the current module) the row is 17 made even: 18.
        platform::ui::setCurrentResourceModule(kxButtonTestResources());
        CZelMenu bare;
        platform::ui::setCurrentResourceModule(toolkit);
        bare.CreatePopupMenu();
        bare.appendItem(0, 1, u"Open");
        bare.appendItem(0, 2, u"Save");
        bare.appendItem(0, 3, u"Close");
        out += measured(bare) + "\n";
    }
    {
        // A loaded menu: the hidden item measures 0 x 0 and no row is the last.
        CMenu source;
        source.CreatePopupMenu();
        source.AppendMenu(MF_STRING, 1, u"Open");
        source.AppendMenu(MF_STRING, 2, u"Close");
        CZelMenu loaded;
        loaded.loadFrom(&source);
        out += measured(loaded) + "\n";
    }
    return out;
}

}  // namespace

TEST(ZelMenu, RowsMeasuredInTheTestFont)
{
    ScopedDeathTestStyle style("threadsafe");
    const auto check = [] {
        uitest::SavedTheme theme;
        const std::string sizes = measureMenusInTestFont();
        // Widths: text + 16 + check 13 + 4 (+ 12 for a submenu); with minimum width 100 at least 72.
        const std::string expected = "53x19 17x4 65x17 58x19\n"
                                      "72x19\n"
                                      "40x20 40x18 45x20\n"
                                      "0x0 53x19 58x17\n";
        if (sizes != expected) {
            fprintf(stderr, "measured:\n%s", sizes.c_str());
            std::exit(1);
        }
        std::exit(0);
    };
    EXPECT_EXIT(check(), testing::ExitedWithCode(0), "");
}

// A row as wide as it measures keeps its text clear of the right border by the gap that parts the
// text from the check column: the popup is as wide as its widest row, so that row's text would
// otherwise touch the border.
TEST(ZelMenuPixels, WidestRowTextKeepsClearOfTheBorder)
{
    uitest::UiDevice device;
    uitest::SavedTheme theme;
    for (const char16_t* caption : {u"Minimize", u"Job properties", u"Rename"}) {
        SCOPED_TRACE(std::u16string(caption).size());
        CZelMenu menu;
        menu.CreatePopupMenu();
        menu.appendItem(0, 1, u"A");
        menu.appendItem(0, 2, caption);
        menu.appendItem(0, 3, u"B");
        MEASUREITEMSTRUCT measure {ODT_MENU, 0, 2, 0, 0, platform::ui::menuItemData(menu, 1)};
        menu.MeasureItem(&measure);
        const int width = static_cast<int>(measure.itemWidth);
        const int height = static_cast<int>(measure.itemHeight);
        ASSERT_GT(width, 0);
        uitest::Canvas canvas(width, height);
        DRAWITEMSTRUCT item {ODT_MENU, 0, 2, ODA_DRAWENTIRE, 0, nullptr, canvas.dc(), RECT {0, 0, width, height},
                             platform::ui::menuItemData(menu, 1)};
        menu.DrawItem(&item);
        // Inside the border (two columns each side), the last column that holds ink.
        int inkRight = -1;
        for (int x = 2; x < width - 2; ++x)
            for (int y = 0; y < height; ++y)
                if (canvas.at(x, y) != getThemeColor(0))
                    inkRight = x;
        ASSERT_GE(inkRight, 0);
        EXPECT_GE(width - 2 - (inkRight + 1), 6) << "text ends at " << inkRight << " of " << width;
    }
}

TEST(ZelMenuPixels, RowsSeparatorsChecksAndBorder)
{
    uitest::UiDevice device;
    uitest::SavedTheme theme;
    CZelMenu menu;
    menu.CreatePopupMenu();
    menu.appendItem(MF_CHECKED, 1, u"Checked");
    menu.appendSeparator(0);
    menu.appendItem(0, 2, u"Last");
    uitest::Canvas canvas(120, 60);
    auto draw = [&](int index, int top, int bottom, UINT state) {
        DRAWITEMSTRUCT item {ODT_MENU, 0, 0, ODA_DRAWENTIRE, state, nullptr, canvas.dc(), RECT {0, top, 120, bottom},
                             static_cast<ULONG_PTR>(index)};
        menu.DrawItem(&item);
    };
    draw(0, 0, 30, ODS_CHECKED | ODS_SELECTED);
    draw(1, 30, 34, 0);
    draw(2, 34, 60, 0);
    // The first row: selected background, the border's top rows, the check mark's ink.
    EXPECT_EQ(canvas.at(60, 3), getThemeColor(11));
    EXPECT_EQ(canvas.at(10, 0), getThemeColor(26));
    EXPECT_EQ(canvas.at(10, 1), getThemeColor(27));
    int ink = 0;
    for (int y = 2; y < 30; ++y)
        for (int x = 2; x < 30; ++x)
            ink += canvas.at(x, y) == RGB(32, 32, 32);
    EXPECT_GT(ink, 10);
    // The separator: 29 above 27, inset by the check mark's width; the border on both sides.
    EXPECT_EQ(canvas.at(60, 30), getThemeColor(29));
    EXPECT_EQ(canvas.at(60, 31), getThemeColor(29));
    EXPECT_EQ(canvas.at(60, 32), getThemeColor(27));
    EXPECT_EQ(canvas.at(60, 33), getThemeColor(27));
    EXPECT_EQ(canvas.at(0, 31), getThemeColor(26));
    EXPECT_EQ(canvas.at(1, 31), getThemeColor(27));
    EXPECT_EQ(canvas.at(119, 31), getThemeColor(28));
    EXPECT_EQ(canvas.at(118, 31), getThemeColor(29));
    // The last row: plain background, the border's bottom rows, the text in theme colour 1.
    EXPECT_EQ(canvas.at(110, 40), getThemeColor(0));
    EXPECT_EQ(canvas.at(10, 59), getThemeColor(28));
    EXPECT_EQ(canvas.at(10, 58), getThemeColor(29));
    int text = 0;
    for (int y = 34; y < 58; ++y)
        for (int x = 2; x < 118; ++x)
            text += canvas.at(x, y) == getThemeColor(1);
    EXPECT_GT(text, 0);
}
