// The title bar of toolkit dialogs, on a plain dialog of the window layer: its slots laid out on a
// QVGA and a VGA-class screen, the menus of its buttons, a menu opened under a slot, full-screen
// mode as the shell records it (and, in a child process on an odd screen, the frame stripped and
// the dialog stretched), its background picture and its shared sizes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "common/DeathTestStyle.h"
#include "platform/ui/controls/ControlsApi.h"
#include "platform/ui/gdi/GdiApi.h"
#include "platform/ui/menu/MenuApi.h"
#include "platform/ui/mfc/CDC.h"
#include "platform/ui/mfc/CDialog.h"
#include "platform/ui/screen/ScreenCapture.h"
#include "platform/ui/screen/VirtualScreen.h"
#include "platform/ui/shell/ShellUiApi.h"
#include "platform/ui/window/InputApi.h"
#include "platform/ui/window/WindowStyles.h"
#include "platform_ui/UiTestSupport.h"
#include "source_vk/vkUiUtils/ColorSchemes.h"
#include "source_vk/vkUiUtils/DialogFonts.h"
#include "source_vk/vkUiUtils/DialogTemplates.h"
#include "source_vk/vkUiUtils/ScreenTypes.h"
#include "source_vk/vkUiUtils/Titlebar.h"
#include "tools/gallery/layout/LayoutCheck.h"
#include "vkuiutils/TestCanvas.h"
#include "vkuiutils/ToolkitTestSupport.h"

// The module the build compiles from the title bar's test dialog and pictures.
HINSTANCE kxTitlebarTestResources();

namespace {

constexpr UINT kHostDialog = 4400;

// The tests' resources are current while it lives (inside a SavedTheme, which gives back the
// module before).
struct TitlebarResources {
    TitlebarResources() { platform::ui::setCurrentResourceModule(kxTitlebarTestResources()); }
};

// A shown modeless dialog of the tests' template holding a title bar. Its window goes before the
// bar, as a dialog's does.
class HostDialog : public CDialog, public TitlebarHost {
public:
    explicit HostDialog(bool fullScreen = true, bool stretch = false) : fullScreen_(fullScreen)
    {
        EXPECT_TRUE(Create(kHostDialog));
        if (stretch)
            design_ = getTemplatePixelSize(kxTitlebarTestResources(), kHostDialog, m_hWnd);
        SetForegroundWindow(m_hWnd);
        uitest::pump();
    }
    ~HostDialog() override
    {
        if (m_hWnd)
            DestroyWindow();
    }
    bool titlebarFullScreen() const override { return fullScreen_; }
    SIZE titlebarTemplateSize() const override { return design_; }

    RECT clientRect() const
    {
        RECT r {};
        ::GetClientRect(m_hWnd, &r);
        return r;
    }
    // The control's rectangle in the dialog's client coordinates.
    RECT itemRect(int id) const
    {
        RECT r {};
        HWND item = ::GetDlgItem(m_hWnd, id);
        ::GetWindowRect(item, &r);
        MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&r), 2);
        return r;
    }

    Titlebar bar;

private:
    bool fullScreen_;
    SIZE design_ {};
};

int normalTextWidth(HWND window, const WCHAR* text)
{
    HDC dc = GetDC(window);
    HGDIOBJ previous = SelectObject(dc, getNormalDialogFont());
    SIZE size {};
    GetTextExtentPoint32W(dc, text, static_cast<int>(std::u16string_view(text).size()), &size);
    SelectObject(dc, previous);
    ReleaseDC(window, dc);
    return size.cx;
}

std::string rectText(const RECT& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

std::string slotRect(const Titlebar& bar, char letter)
{
    const TitleSlot* slot = bar.getSlot(letter);
    return slot ? rectText(slot->rect) : "none";
}

std::string className(HWND window)
{
    WCHAR name[32] {};
    GetClassNameW(window, name, 32);
    std::string out;
    for (const WCHAR* c = name; *c; ++c)
        out += static_cast<char>(*c);
    return out;
}

}  // namespace

// Left slots run from the left edge, right slots from the right edge ('Z' outermost), and the
// caption fills what lies between. A text button keeps the button width unless its text needs
// more; a button sent to a taken letter goes to the highest free slot; with none free, nothing.
TEST(Titlebar, SlotsAreLaidOutOnEachScreen)
{
    struct Screen {
        const char* name;
        int width, height;
        TitlebarMetrics metrics;
    } screens[] = {
            {"QVGA", 320, 240, {2, 32, 25, 23}},
            {"VGA", 480, 640, {4, 72, 52, 50}},
    };
    const WCHAR* const kLongText = u"A text much wider than a button";
    for (const Screen& s : screens) {
        SCOPED_TRACE(s.name);
        uitest::UiDevice device(s.width, s.height);
        uitest::SavedTheme theme;
        TitlebarResources resources;
        refreshTitleBarResources();
        const TitlebarMetrics& m = getTitleBarMetrics();
        EXPECT_EQ(m.gap, s.metrics.gap);
        EXPECT_EQ(m.buttonWidth, s.metrics.buttonWidth);
        EXPECT_EQ(m.barHeight, s.metrics.barHeight);
        EXPECT_EQ(m.buttonHeight, s.metrics.buttonHeight);
        EXPECT_EQ(getTitleBarHeight(), s.metrics.barHeight);

        HostDialog dialog;
        Titlebar& bar = dialog.bar;
        EXPECT_EQ(setTitleSlotBitmap(bar, 'A', nullptr, 36069, 13011), 'A');
        EXPECT_EQ(bar.setCaptionSlot('B', u"Caption"), 'B');
        EXPECT_EQ(setTitleSlotBitmap(bar, 'Z', u"i", IDOK, 0), 'Z');
        EXPECT_EQ(setTitleSlotBitmap(bar, 'Z', kLongText, 7001, 0), 'Y') << "taken: the highest free slot";
        EXPECT_EQ(setTitleSlotBitmap(bar, 'Q', nullptr, 7002, 13011), 'X') << "no such letter: the highest free slot";
        bar.attach(&dialog, nullptr, 0);
        ASSERT_TRUE(bar.isAttached());

        const int w = dialog.clientRect().right;
        const int bw = m.buttonWidth;
        const int bh = m.barHeight;
        const int wide = normalTextWidth(dialog.m_hWnd, kLongText) + 10;
        ASSERT_GT(wide, bw);
        ASSERT_LT(normalTextWidth(dialog.m_hWnd, u"i") + 10, bw);
        EXPECT_EQ(rectText(bar.getBarRect()), rectText(RECT {0, 0, w, bh}));
        const RECT a {0, 0, bw, bh};
        const RECT z {w - bw, 0, w, bh};
        const RECT y {z.left - m.gap - wide, 0, z.left - m.gap, bh};
        const RECT x {y.left - m.gap - bw, 0, y.left - m.gap, bh};
        const RECT caption {a.right + m.gap, 0, x.left - m.gap, bh};
        EXPECT_EQ(slotRect(bar, 'A'), rectText(a));
        EXPECT_EQ(slotRect(bar, 'Z'), rectText(z));
        EXPECT_EQ(slotRect(bar, 'Y'), rectText(y));
        EXPECT_EQ(slotRect(bar, 'X'), rectText(x));
        EXPECT_EQ(slotRect(bar, 'B'), rectText(caption));
        EXPECT_EQ(bar.getSlot('Y')->button->width, wide);

        // The buttons are the dialog's child controls, their commands their ids.
        EXPECT_EQ(rectText(dialog.itemRect(36069)), rectText(a));
        EXPECT_EQ(rectText(dialog.itemRect(IDOK)), rectText(z));
        EXPECT_EQ(rectText(dialog.itemRect(7001)), rectText(y));
        EXPECT_EQ(className(::GetDlgItem(dialog.m_hWnd, 7001)), "Button");
        EXPECT_NE(bar.getSlotButton('Y'), nullptr);
        EXPECT_TRUE(bar.isCommandSlot(7001));
        EXPECT_FALSE(bar.isCommandSlot(7003));

        // Attaching again after the dialog grew lays the bar out at the new width.
        MoveWindow(dialog.m_hWnd, 0, 0, s.width, s.height, TRUE);
        const int grown = dialog.clientRect().right;
        bar.attach(&dialog, nullptr, 0);
        EXPECT_EQ(slotRect(bar, 'Z'), rectText(RECT {grown - bw, 0, grown, bh}));
        EXPECT_EQ(rectText(dialog.itemRect(IDOK)), rectText(RECT {grown - bw, 0, grown, bh}));

        // The free slots fill from the highest down; the last free one is 'C'.
        char last = 0;
        for (char used = bar.highestFreeLetter(); used != 0; used = bar.highestFreeLetter())
            last = setTitleSlotBitmap(bar, 0, nullptr, 7100, 13011);
        EXPECT_EQ(last, 'C');
        EXPECT_EQ(setTitleSlotBitmap(bar, 'C', nullptr, 7200, 13011), 0);
        EXPECT_EQ(bar.setSlotImage(0, uitest::solidBitmap(4, 4, RGB(1, 2, 3))), 0);
    }
}

// The sizes follow a change of screen only when the resources are refreshed.
TEST(Titlebar, MetricsChangeOnlyThroughARefresh)
{
    uitest::UiDevice device(320, 240);
    refreshTitleBarResources();
    EXPECT_EQ(getTitleBarHeight(), 25);
    ASSERT_TRUE(platform::ui::setScreenSize(480, 640));
    EXPECT_EQ(getTitleBarHeight(), 25);
    EXPECT_EQ(getTitleBarMetrics().buttonWidth, 32);
    refreshTitleBarResources();
    EXPECT_EQ(getTitleBarHeight(), 52);
    EXPECT_EQ(getTitleBarMetrics().buttonWidth, 72);
    platform::ui::setScreenSize(0, 0);
    refreshTitleBarResources();
}

// Items go where they are asked; a separator is never doubled; removing an item leaves no
// separator at either end, down to an empty menu.
TEST(Titlebar, ButtonMenusKeepTheirItems)
{
    uitest::UiDevice device;
    Titlebar bar;
    ASSERT_EQ(addTitleMenuButton(bar, 'A', nullptr, 36069, 13011), 'A');
    HMENU menu = bar.getSlotMenu('A');
    ASSERT_TRUE(IsMenu(menu));
    EXPECT_EQ(GetMenuItemCount(menu), 0);

    auto items = [&] {
        std::string out;
        for (int i = 0; i < GetMenuItemCount(menu); ++i) {
            const bool separator = (GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION) & MF_SEPARATOR) != 0;
            out += (out.empty() ? "" : " ") + (separator ? std::string("-") : std::to_string(GetMenuItemID(menu, i)));
        }
        return out;
    };
    EXPECT_TRUE(bar.insertMenuItem('A', u"One", 101, -1, MF_BYPOSITION | MF_STRING));
    EXPECT_TRUE(bar.insertMenuItem('A', u"Two", 102, -1, MF_BYPOSITION | MF_STRING));
    EXPECT_TRUE(bar.insertMenuItem('A', u"One again", 101, 0, MF_BYPOSITION | MF_STRING));
    EXPECT_EQ(items(), "101 101 102");
    EXPECT_EQ(bar.findMenuItem('A', 101), 1) << "the later of two items";
    EXPECT_EQ(bar.findMenuItem('A', 103), -1);

    struct Separator {
        int position;
        const char* after;
    } separators[] = {{2, "101 101 - 102"},
                      {3, "101 101 - 102"},
                      {-1, "101 101 - 102 -"},
                      {-1, "101 101 - 102 -"},
                      {0, "- 101 101 - 102 -"}};
    for (const Separator& s : separators) {
        EXPECT_TRUE(bar.insertMenuSeparator('A', s.position));
        EXPECT_EQ(items(), s.after) << s.position;
    }

    EXPECT_FALSE(bar.checkMenuItem('A', 102, true));
    EXPECT_TRUE(bar.checkMenuItem('A', 102, true));
    EXPECT_TRUE(bar.checkMenuItem('A', 102, false));
    EXPECT_FALSE(bar.checkMenuItem('A', 102, false));
    EXPECT_FALSE(bar.checkMenuItem('A', 999, true));

    struct Removal {
        const char* what;
        UINT position;
        const char* after;
    } removals[] = {
            {"the first item: the leading separator goes too", 1, "101 - 102"},
            {"the last item: the trailing separator goes too", 2, "101"},
            {"the only item", 0, ""},
            {"nothing left", 0, ""},
    };
    for (const Removal& r : removals) {
        bar.removeMenuItem('A', r.position, MF_BYPOSITION);
        EXPECT_EQ(items(), r.after) << r.what;
    }
    // Separators alone trim away to an empty menu.
    bar.insertMenuSeparator('A', -1);
    bar.insertMenuItem('A', u"One", 101, -1, MF_BYPOSITION | MF_STRING);
    bar.insertMenuSeparator('A', -1);
    bar.removeMenuItem('A', 101, MF_BYCOMMAND);
    EXPECT_EQ(items(), "");

    // From the end towards the first position, all but the last items kept.
    for (UINT id : {201u, 202u, 203u, 204u, 205u})
        bar.insertMenuItem('A', u"Item", id, -1, MF_BYPOSITION | MF_STRING);
    bar.removeMenuItemsFrom('A', 1, 2);
    EXPECT_EQ(items(), "201 204 205");

    // A slot without a button or a letter of no slot is refused and reported.
    bar.setCaptionSlot('B', u"Caption");
    const size_t before = uitest::loggedFaultReports();
    EXPECT_FALSE(bar.insertMenuItem('B', u"One", 101, -1, MF_BYPOSITION | MF_STRING));
    EXPECT_FALSE(bar.insertMenuItem('Q', u"One", 101, -1, MF_BYPOSITION | MF_STRING));
    EXPECT_FALSE(bar.insertMenuSeparator('C', -1));
    EXPECT_EQ(uitest::loggedFaultReports(), before + 3);
}

// Giving a slot its own menu again keeps it; another menu replaces it, destroying the old one but
// not the submenus it led to.
TEST(Titlebar, ASlotsMenuIsReplacedOnlyByAnother)
{
    uitest::UiDevice device;
    Titlebar bar;
    HMENU own = CreatePopupMenu();
    AppendMenuW(own, MF_STRING, 101, u"One");
    HMENU submenu = CreatePopupMenu();
    AppendMenuW(own, MF_POPUP, reinterpret_cast<UINT_PTR>(submenu), u"More");
    ASSERT_EQ(addTitleMenuButton(bar, 'A', nullptr, 36069, 13011, own), 'A');
    bar.setSlotMenu('A', own);
    ASSERT_TRUE(IsMenu(own));
    EXPECT_EQ(bar.getSlotMenu('A'), own);
    EXPECT_EQ(bar.findMenuItem('A', 101), 0);

    HMENU other = CreatePopupMenu();
    bar.setSlotMenu('A', other);
    EXPECT_FALSE(IsMenu(own));
    EXPECT_TRUE(IsMenu(submenu));
    EXPECT_EQ(bar.getSlotMenu('A'), other);
    bar.clearSlots();
    EXPECT_FALSE(IsMenu(other));
    EXPECT_FALSE(bar.hasSlot('A'));
    DestroyMenu(submenu);
}

namespace {

// What the bar showed while its menu was open, seen from a timer during the tracking, which then
// sends the keys.
struct OpenMenuWatch {
    HWND owner = nullptr;
    HWND control = nullptr;
    std::vector<int> keys;
    RECT popup {};
    HBITMAP image = nullptr;
    bool found = false;
};
OpenMenuWatch watch;

void watchOpenMenu(HWND owner, UINT, UINT_PTR id, DWORD)
{
    KillTimer(owner, id);
    HWND popup = FindWindowW(u"KxPopupMenu", nullptr);
    watch.found = popup != nullptr;
    GetWindowRect(popup, &watch.popup);
    if (watch.control)
        watch.image = reinterpret_cast<HBITMAP>(SendMessageW(watch.control, STM_GETIMAGE, IMAGE_BITMAP, 0));
    for (int key : watch.keys)
        PostMessageW(owner, WM_KEYDOWN, static_cast<WPARAM>(key), 0);
}

RECT screenRect(HWND window, RECT r)
{
    MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

}  // namespace

// A slot's menu opens under the slot where the placement says, shows a picture button pressed
// meanwhile, answers the chosen command when asked, and leaves an empty message for the dialog.
TEST(Titlebar, ASlotsMenuOpensUnderTheSlot)
{
    uitest::UiDevice device;
    uitest::SavedTheme theme;
    TitlebarResources resources;
    refreshTitleBarResources();
    HostDialog dialog;
    Titlebar& bar = dialog.bar;
    HBITMAP normal = uitest::solidBitmap(20, 20, RGB(200, 0, 0));
    HBITMAP pressed = uitest::solidBitmap(20, 20, RGB(0, 0, 200));
    ASSERT_EQ(setTitleSlotBitmap(bar, 'A', nullptr, 36069, normal, pressed), 'A');
    ASSERT_EQ(addTitleMenuButton(bar, 'B', u"Wide menu button", 41831, 0), 'B');
    ASSERT_EQ(addTitleMenuButton(bar, 'Z', nullptr, 7001, 13011), 'Z');
    setTitleSlotBitmap(bar, 'Y', nullptr, 7002, 13011);  // no menu
    for (char letter : {'A', 'B', 'Z'}) {
        if (letter == 'A')
            bar.setSlotMenu('A', CreatePopupMenu());
        bar.insertMenuItem(letter, u"One", 101, -1, MF_BYPOSITION | MF_STRING);
        bar.insertMenuItem(letter, u"Two", 102, -1, MF_BYPOSITION | MF_STRING);
    }
    EXPECT_EQ(bar.openSlotMenu('A', 0, true), 0) << "not attached yet";
    bar.attach(&dialog, nullptr, 0);
    HWND pictureButton = ::GetDlgItem(dialog.m_hWnd, 36069);
    ASSERT_NE(pictureButton, nullptr);
    EXPECT_EQ(className(pictureButton), "Static");
    EXPECT_EQ(reinterpret_cast<HBITMAP>(SendMessageW(pictureButton, STM_GETIMAGE, IMAGE_BITMAP, 0)), normal);
    uitest::pump();

    struct Case {
        const char* what;
        char letter;
        int placement;
        bool returnCommand;
        std::vector<int> keys;
        int result;
    } cases[] = {
            {"at the bottom-left corner", 'A', 0, true, {VK_DOWN, VK_DOWN, VK_RETURN}, 102},
            {"right-aligned", 'Z', 1, true, {VK_ESCAPE}, 0},
            {"as wide as the slot", 'B', 2, true, {VK_DOWN, VK_RETURN}, 101},
            {"without the command asked for", 'B', 0, false, {VK_ESCAPE}, 0},
    };
    std::vector<int> widths;  // of the popups under 'B', placement 2 first
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        watch = OpenMenuWatch {};
        watch.keys = c.keys;
        watch.control = c.letter == 'A' ? pictureButton : nullptr;
        SetTimer(dialog.m_hWnd, 9, 1, watchOpenMenu);
        EXPECT_EQ(bar.openSlotMenu(c.letter, c.placement, c.returnCommand), c.result);
        ASSERT_TRUE(watch.found);
        const RECT slot = screenRect(dialog.m_hWnd, bar.getSlot(c.letter)->rect);
        EXPECT_EQ(watch.popup.top, slot.bottom);
        if (c.placement == 1) {
            EXPECT_EQ(watch.popup.right, slot.right);
        } else {
            EXPECT_EQ(watch.popup.left, slot.left);
        }
        if (c.letter == 'B')
            widths.push_back(watch.popup.right - watch.popup.left);
        if (c.letter == 'A') {
            EXPECT_EQ(watch.image, pressed);
            EXPECT_EQ(reinterpret_cast<HBITMAP>(SendMessageW(pictureButton, STM_GETIMAGE, IMAGE_BITMAP, 0)), normal);
        }
        EXPECT_TRUE(bar.getSlot(c.letter)->button->notPressed);
        bool emptyMessage = false;
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            emptyMessage = emptyMessage || (msg.hwnd == dialog.m_hWnd && msg.message == WM_NULL);
            DispatchMessageW(&msg);
        }
        EXPECT_TRUE(emptyMessage);
    }
    // Placement 2 widens the menu to the slot's width (the themed menu keeps its frame of 28 pixels
    // out of that width).
    const RECT wide = bar.getSlot('B')->rect;
    ASSERT_EQ(widths.size(), 2u);
    EXPECT_GT(widths[0], widths[1]);
    EXPECT_GE(widths[0], wide.right - wide.left - 28);
    // A slot without a menu opens nothing.
    watch = OpenMenuWatch {};
    EXPECT_EQ(bar.openSlotMenu('Y', 0, true), 0);
    EXPECT_EQ(bar.openSlotMenu('C', 0, true), 0);
}

// Full-screen mode hides the input panel, task bar and input-panel button, and the shell's done
// button, strips the frame and covers the screen; only on activation, and never for a dialog that
// keeps its size.
TEST(Titlebar, FullScreenModeAsTheShellRecordsIt)
{
    uitest::UiDevice device(480, 640);
    uitest::SavedTheme theme;
    TitlebarResources resources;
    platform::ui::resetShellForTests();
    const std::vector<std::string> fullScreen {"SHSipPreference 2", "SHFullScreen 0x000A", "SHDoneButton 0x0002"};
    {
        HostDialog dialog;
        dialog.bar.attach(&dialog, nullptr, 0);
        platform::ui::takeShellRecords();
        dialog.bar.attachToDialog(&dialog, false);
        EXPECT_EQ(platform::ui::takeShellRecords(), fullScreen);
        RECT window {};
        GetWindowRect(dialog.m_hWnd, &window);
        EXPECT_EQ(rectText(window), "0,0,480,640");
        const DWORD style = static_cast<DWORD>(GetWindowLongW(dialog.m_hWnd, GWL_STYLE));
        EXPECT_EQ(style & (WS_CAPTION | WS_SYSMENU), 0u);
        EXPECT_EQ(style & DS_CENTER, static_cast<DWORD>(DS_CENTER));
        EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(dialog.m_hWnd, GWL_EXSTYLE)) & 0x301u, 0u);

        dialog.bar.onActivate(false);
        EXPECT_FALSE(dialog.bar.isActive());
        EXPECT_TRUE(platform::ui::takeShellRecords().empty());
        dialog.bar.onActivate(true);
        EXPECT_EQ(platform::ui::takeShellRecords(), fullScreen);
    }
    {
        HostDialog keepsItsSize(false);
        keepsItsSize.bar.attach(&keepsItsSize, nullptr, 0);
        platform::ui::takeShellRecords();
        keepsItsSize.bar.onActivate(true);
        keepsItsSize.bar.attachToDialog(&keepsItsSize, false);
        EXPECT_TRUE(platform::ui::takeShellRecords().empty());
        EXPECT_NE(GetWindowLongW(keepsItsSize.m_hWnd, GWL_STYLE) & WS_CAPTION, 0);
    }
    const size_t before = uitest::loggedFaultReports();
    Titlebar alone;
    alone.setFullScreen(nullptr, true);
    alone.attachToDialog(nullptr, false);
    EXPECT_EQ(uitest::loggedFaultReports(), before + 2);
    EXPECT_TRUE(platform::ui::takeShellRecords().empty());
}

namespace {

// In a child process on an 800 x 480 screen: a top-level dialog loses its frame and its children
// are fitted from the template's size to the screen; a child layout keeps its children where they
// were (full-screen mode still takes its frame). 0 when so.
int attachOnOddScreen(bool childLayout)
{
    uitest::UiDevice device(800, 480);
    uitest::SavedTheme theme;
    TitlebarResources resources;
    HostDialog dialog(true, true);
    const RECT top = dialog.itemRect(101);
    const RECT bottom = dialog.itemRect(102);
    dialog.bar.attachToDialog(&dialog, childLayout);
    const DWORD style = static_cast<DWORD>(GetWindowLongW(dialog.m_hWnd, GWL_STYLE));
    const RECT stretchedBottom = dialog.itemRect(102);
    const bool stretched =
            rectText(stretchedBottom) != rectText(bottom) && rectText(dialog.itemRect(101)) != rectText(top);
    const bool framed = (style & WS_CAPTION) != 0;
    if (stretched != childLayout && !framed)
        return 0;
    std::fprintf(stderr, "bottom label %s, before %s; caption %d\n", rectText(stretchedBottom).c_str(),
                 rectText(bottom).c_str(), framed ? 1 : 0);
    return 1;
}

}  // namespace

TEST(Titlebar, OnAnOddScreenTheDialogIsStretched)
{
    ScopedDeathTestStyle style("threadsafe");
    EXPECT_EXIT(std::exit(attachOnOddScreen(false)), testing::ExitedWithCode(0), "");
    EXPECT_EXIT(std::exit(attachOnOddScreen(true)), testing::ExitedWithCode(0), "");
}

// The background picture is picked by colour scheme and screen, loaded once, followed by a scheme
// switch, and gone when the new one does not load; without the own-brand skin none is needed.
TEST(Titlebar, TheBackgroundPictureFollowsTheScheme)
{
    uitest::UiDevice device(320, 240);
    uitest::SavedTheme theme;
    TitlebarResources resources;
    // Two switches, at least one real, leave no picture loaded whatever earlier tests left.
    switchColorScheme(0);
    switchColorScheme(2);
    ASSERT_EQ(getTitleBarBitmap(), nullptr);
    setOwnBrandSkin(false);
    EXPECT_TRUE(loadTitleBarBitmap());
    EXPECT_EQ(getTitleBarBitmap(), nullptr);
    setOwnBrandSkin(true);
    struct Step {
        const char* what;
        int scheme;  // switched to first, -1 for none
        int load;    // -1: no load asked, else the answer expected
        int width;   // of the picture then, 0 for none
    } steps[] = {
            {"none loaded: a switch loads none", 3, -1, 0},
            {"scheme 3 on QVGA", -1, 1, 40},
            {"loaded already", -1, 0, 40},
            {"scheme 1 follows the switch", 1, -1, 50},
            {"scheme 4 has none: the old one is gone", 4, -1, 0},
            {"a failed load leaves none", -1, 0, 0},
            {"scheme 1 again when asked", 1, -1, 0},
            {"loaded when asked", -1, 1, 50},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.scheme >= 0)
            switchColorScheme(s.scheme);
        if (s.load >= 0) {
            EXPECT_EQ(loadTitleBarBitmap(), s.load == 1);
        }
        EXPECT_EQ(getTitleBarBitmapSize().cx, s.width);
        EXPECT_EQ(getTitleBarBitmap() != nullptr, s.width != 0);
    }
}

// The bar is painted from the picture (stretched when smaller than the bar, else copied from its
// corner) or in theme colour 9 without the own-brand skin, with picture slots drawn centred.
TEST(Titlebar, TheBarIsPaintedFromItsPicture)
{
    struct Case {
        const char* what;
        int width, height;
        bool ownBrand;
        COLORREF right;  // at the bar's right end
    } cases[] = {
            {"stretched", 320, 240, true, RGB(200, 0, 0)},
            {"copied", 480, 640, true, RGB(0, 150, 0)},
            {"no skin", 320, 240, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        uitest::UiDevice device(c.width, c.height);
        uitest::SavedTheme theme;
        TitlebarResources resources;
        // Through another scheme, so that a picture of scheme 3 that an earlier test loaded from
        // the toolkit's own module is not taken for this module's.
        switchColorScheme(0);
        switchColorScheme(3);
        setOwnBrandSkin(c.ownBrand);
        refreshTitleBarResources();
        HostDialog dialog;
        MoveWindow(dialog.m_hWnd, 0, 0, 200, 100, TRUE);
        ASSERT_EQ(dialog.bar.setSlotImage('R', uitest::solidBitmap(6, 6, RGB(1, 100, 200))), 'R');
        dialog.bar.attach(&dialog, nullptr, 0);
        const RECT bar = dialog.bar.getBarRect();
        const RECT image = dialog.bar.getSlot('R')->rect;
        EXPECT_EQ(image.right - image.left, 6);

        uitest::Canvas canvas(bar.right, bar.bottom);
        dialog.bar.draw(CDC::FromHandle(canvas.dc()), false);
        const COLORREF expectedRight = c.ownBrand ? c.right : getThemeColor(9);
        EXPECT_EQ(canvas.at(0, 1), c.ownBrand ? (c.width == 320 ? RGB(200, 0, 0) : RGB(0, 150, 0)) : expectedRight);
        EXPECT_EQ(canvas.at(bar.right - 8, bar.bottom - 1), expectedRight);
        EXPECT_EQ(canvas.at((image.left + image.right) / 2, bar.bottom / 2), RGB(1, 100, 200));
    }
}

// The toolkit's title-bar button pictures are there for every size class and fit the button of
// that class (QVGA 32 x 23, VGA class and IC 72 x 50) with room for its face.
TEST(Titlebar, ButtonPicturesFitTheirButtons)
{
    uitest::SavedTheme theme;
    const ScreenIdTriple buttons[] = {
            {11002, 13003, 11003}, {11004, 13005, 11005}, {11006, 13007, 11007}, {11010, 13011, 11011}};
    for (const ScreenIdTriple& ids : buttons) {
        const struct {
            DWORD id;
            SIZE button;
        } classes[] = {{ids.qvga, {32, 23}}, {ids.vga, {72, 50}}, {ids.ic, {72, 50}}};
        for (const auto& c : classes) {
            SCOPED_TRACE(c.id);
            HBITMAP picture = LoadBitmapW(nullptr, MAKEINTRESOURCE(c.id));
            ASSERT_NE(picture, nullptr);
            BITMAP info {};
            GetObjectW(picture, sizeof(info), &info);
            EXPECT_LE(info.bmWidth, c.button.cx - 8);
            EXPECT_LE(info.bmHeight, c.button.cy - 6);
            DeleteObject(picture);
        }
    }
}

namespace {

using layout::contrastRatio;

// The lowest contrast, on the screen, between a glyph's ink and the face beside it on the same
// row (the faces run in horizontal bands): the picture is centred in its button.
double glyphContrast(HWND button, HBITMAP picture)
{
    BITMAP info {};
    GetObjectW(picture, sizeof(info), &info);
    RECT r {};
    GetWindowRect(button, &r);
    const int left = r.left + (r.right - r.left - info.bmWidth) / 2;
    const int top = r.top + (r.bottom - r.top - info.bmHeight) / 2;
    HDC memory = CreateCompatibleDC(nullptr);
    HGDIOBJ previous = SelectObject(memory, picture);
    const COLORREF key = GetPixel(memory, 0, 0);
    double lowest = 21.0;
    int inkPixels = 0;
    for (int y = 0; y < info.bmHeight; ++y) {
        const COLORREF face = platform::ui::screenPixel(left - 1, top + y);
        for (int x = 0; x < info.bmWidth; ++x) {
            if (GetPixel(memory, x, y) == key)
                continue;
            ++inkPixels;
            lowest = std::min(lowest, contrastRatio(platform::ui::screenPixel(left + x, top + y), face));
        }
    }
    SelectObject(memory, previous);
    DeleteDC(memory);
    EXPECT_GT(inkPixels, 0);
    return lowest;
}

}  // namespace

// The glyphs of title-bar buttons (close, OK, the keyboard's "123" key) are drawn in the button's
// text colour: they stand out from the face in every scheme, the dark one included, where their
// dark ink once sank into the dark face.
TEST(Titlebar, ButtonGlyphsStandOutFromTheirFaceInEveryScheme)
{
    uitest::UiDevice device(480, 640);
    for (int scheme = 0; scheme <= 5; ++scheme) {
        for (int picture : {13011, 13007, 15770}) {
            SCOPED_TRACE("scheme " + std::to_string(scheme) + ", picture " + std::to_string(picture));
            uitest::SavedTheme theme;
            TitlebarResources resources;
            switchColorScheme(scheme);
            refreshTitleBarResources();
            HostDialog dialog;
            ASSERT_EQ(setTitleSlotBitmap(dialog.bar, 'Z', nullptr, 7005, picture, 0, kxToolkitTestResources()), 'Z');
            dialog.bar.attach(&dialog, nullptr, 0);
            HWND button = GetDlgItem(dialog.m_hWnd, 7005);
            ASSERT_NE(button, nullptr);
            RedrawWindow(button, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
            uitest::pump();
            HBITMAP glyph = LoadBitmapW(kxToolkitTestResources(), MAKEINTRESOURCE(picture));
            ASSERT_NE(glyph, nullptr);
            EXPECT_GE(glyphContrast(button, glyph), 3.0);
            DeleteObject(glyph);
        }
    }
}
