/*
 * Drives a real button in a test dialog with simulated taps and checks whether its popup menu
 * opens, at which corner, and what the parent hears. Each run arms a dialog timer before the tap;
 * its callback looks for the popup, records its rectangle and taps the first item, so an opened
 * menu ends in that item's command. Callback and tests share shownAt and menuShown, so the flag
 * has to be cleared before each tap.
 */
#include "platform/ui/menu/MenuApi.h"
#include "source_vk/vkUiUtils/controls/CZelMenuButton.h"
#include "vkuiutils/ButtonTestSupport.h"

namespace menubuttontest {

// Counts its clicks as a program's menu button would handle them first.
class CountingMenuButton : public CZelMenuButton {
public:
    int clicks = 0;
    void onClicked() override { ++clicks; }
};

// Where the menu showed, from a timer of the dialog once it is drawn; its first item is then
// tapped.
RECT shownAt {};
// Set only when the timer finds a popup; until then shownAt may still hold the rectangle of an
// earlier case.
bool menuShown = false;

void chooseFirstItem(HWND window, UINT, UINT_PTR id, DWORD)
{
    // Killed first, so the callback looks for the popup once per arming.
    KillTimer(window, id);
    HWND popup = FindWindowW(u"KxPopupMenu", nullptr);
    if (!popup)
        return;
    menuShown = true;
    GetWindowRect(popup, &shownAt);
    platform::ui::tap(POINT {shownAt.left + 8, shownAt.top + 8});
}

}  // namespace menubuttontest

using namespace menubuttontest;

TEST(CZelMenuButton, MenuOpensAtThePlacementsCornerOrTheClickGoesToTheParent)
{
    uitest::UiDevice device;
    uitest::SavedTheme theme;
    enum Press { kMain, kMenuPart };
    // parentHears lists id and notification code: "command 101 0" is the first menu item, "command
    // 2 0" the button's own click passed on.
    struct Case {
        const char* name;
        int kind;
        int placement;
        Press press;
        bool opens;
        std::vector<std::string> parentHears;
    } cases[] = {
            {"under the button (the default)", 5, 1, kMain, true, {"command 101 0"}},
            {"over its top-left corner", 5, 0, kMain, true, {"command 101 0"}},
            {"at its top-right corner", 5, 2, kMain, true, {"command 101 0"}},
            {"at its bottom-right corner", 5, 3, kMain, true, {"command 101 0"}},
            {"no such placement: nothing, the click consumed", 5, 4, kMain, false, {}},
            {"arrow kind", 3, 1, kMain, true, {"command 101 0"}},
            {"split, main part", 6, 1, kMain, false, {"command 2 0"}},
            {"split, menu part", 6, 1, kMenuPart, true, {"command 101 0"}},
            {"split without focus rectangle, menu part", 7, 3, kMenuPart, true, {"command 101 0"}},
            {"plain kind", 1, 1, kMain, false, {"command 2 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uitest::ButtonDialog dialog;
        CountingMenuButton button;
        ASSERT_TRUE(button.SubclassDlgItem(2, dialog.object()));
        button.setKind(c.kind);
        button.setPlacement(c.placement);
        ASSERT_TRUE(button.appendItem(101, u"Open"));
        ASSERT_TRUE(button.appendSeparator());
        ASSERT_TRUE(button.appendItem(102, u"Close"));
        dialog.place(2, 100, 100, 160, 40);
        // Drops whatever the setup reported, so the later take() holds only the tap's results.
        dialog.take();

        menuShown = false;
        SetTimer(dialog.window(), 7, 1, chooseFirstItem);
        RECT client {};
        // In a client area 160 wide the menu-part tap lands at x 150, inside the part that starts
        // at 120; the main tap lands at 10.
        GetClientRect(button, &client);
        // The split kinds' menu part: the rightmost 2 x 30 - 18 - 2 pixels.
        const int x = c.press == kMenuPart ? client.right - 10 : 10;
        platform::ui::tap(dialog.screenPoint(2, x, client.bottom / 2));
        uitest::pump();
        KillTimer(dialog.window(), 7);

        EXPECT_EQ(button.clicks, 1);
        EXPECT_EQ(menuShown, c.opens);
        EXPECT_EQ(dialog.take(), c.parentHears);
        EXPECT_FALSE(button.isMenuPartPressed());
        // This guard also keeps placement 4 from indexing past the four corners, which stand in
        // placement order: 1 is left, bottom.
        if (c.opens) {
            RECT window {};
            GetWindowRect(button, &window);
            const POINT corners[] = {{window.left, window.top},
                                     {window.left, window.bottom},
                                     {window.right, window.top},
                                     {window.right, window.bottom}};
            EXPECT_EQ(shownAt.left, corners[c.placement].x);
            EXPECT_EQ(shownAt.top, corners[c.placement].y);
        }
        button.DestroyWindow();
    }
}

// With kind and placement at their defaults, the values of the first case above, an empty menu
// still consumes the click: onClicked runs once and the parent hears nothing.
TEST(CZelMenuButton, WithoutItemsNoMenuShows)
{
    uitest::UiDevice device;
    uitest::SavedTheme theme;
    uitest::ButtonDialog dialog;
    CountingMenuButton button;
    ASSERT_TRUE(button.SubclassDlgItem(2, dialog.object()));
    EXPECT_EQ(button.getKind(), 5);
    EXPECT_EQ(button.getPlacement(), 1);
    dialog.take();
    menuShown = false;
    SetTimer(dialog.window(), 7, 1, chooseFirstItem);
    platform::ui::tap(dialog.screenPoint(2, 5, 5));
    uitest::pump();
    KillTimer(dialog.window(), 7);
    EXPECT_FALSE(menuShown);
    EXPECT_EQ(button.clicks, 1);
    EXPECT_TRUE(dialog.take().empty());
    button.DestroyWindow();
}
