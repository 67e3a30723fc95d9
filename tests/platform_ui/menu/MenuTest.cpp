/*
 * Covers menus from the bare data up to user input: building and changing them, loading and
 * parsing templates, popup menus and menu bars. The interactive tests use windows whose procedures
 * append each menu message to a global list, which the test clears first and compares afterwards.
 * TrackPopupMenu does not return until the menu closes, so its input is prepared beforehand, as
 * posted keys or as a timer that fires inside the menu's own message loop. Menu bars are driven
 * with simulated taps and keys, followed by pump to deliver what is still queued.
 */
#include <fstream>
#include <iterator>
#include <string>

#include "platform/ui/gdi/GdiApi.h"
#include "platform/ui/menu/MenuApi.h"
#include "platform/ui/resources/ResourceApi.h"
#include "platform/ui/resources/ResourceScript.h"
#include "platform/ui/window/InputApi.h"
#include "platform_ui/UiTestSupport.h"

HINSTANCE kxUiTestResources();

using namespace uitest;
using platform::ui::MenuItemDescription;

namespace {

// The buffer starts zeroed, so an item that is not found reads as an empty string. At most 63
// characters come back, as the last place holds the terminator.
std::u16string textOf(HMENU menu, UINT item, UINT flags)
{
    WCHAR buffer[64] {};
    GetMenuStringW(menu, item, buffer, 64, flags);
    return buffer;
}

}  // namespace

TEST(Menus, ItemsSubmenusAndStates)
{
    HMENU menu = CreatePopupMenu();
    HMENU more = CreatePopupMenu();
    ASSERT_TRUE(AppendMenuW(menu, MF_STRING, 40100, u"Minimize"));
    ASSERT_TRUE(AppendMenuW(menu, MF_SEPARATOR, 0, nullptr));
    ASSERT_TRUE(AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(more), u"More"));
    ASSERT_TRUE(AppendMenuW(more, MF_STRING | MF_CHECKED, 40101, u"Use Proxy Settings"));
    // Inserting at position 0 moves the others down: About 0, Minimize 1, the separator 2 and More
    // 3. The positions used below count on this order.
    ASSERT_TRUE(InsertMenuW(menu, 0, MF_BYPOSITION | MF_STRING, 57664, u"About"));
    EXPECT_EQ(GetMenuItemCount(menu), 4);
    EXPECT_EQ(GetMenuItemID(menu, 0), 57664u);
    EXPECT_EQ(GetMenuItemID(menu, 3), 0xFFFFFFFFu);  // opens a submenu
    EXPECT_EQ(GetSubMenu(menu, 3), more);
    EXPECT_EQ(textOf(menu, 40101, MF_BYCOMMAND), u"Use Proxy Settings");  // found in the submenu
    EXPECT_EQ(textOf(menu, 1, MF_BYPOSITION), u"Minimize");
    // The return value is the state before the call, so it still says checked; the next line reads
    // the new state.
    EXPECT_EQ(CheckMenuItem(menu, 40101, MF_BYCOMMAND | MF_UNCHECKED), static_cast<DWORD>(MF_CHECKED));
    EXPECT_EQ(GetMenuState(menu, 40101, MF_BYCOMMAND) & MF_CHECKED, 0u);
    // Also the earlier state: 0 means the item was enabled until now.
    EXPECT_EQ(EnableMenuItem(menu, 40100, MF_GRAYED), 0);
    EXPECT_EQ(GetMenuState(menu, 40100, MF_BYCOMMAND) & MF_GRAYED, static_cast<UINT>(MF_GRAYED));
    // For an item that opens a submenu, the byte above the flags holds the number of items in that
    // submenu.
    EXPECT_EQ(GetMenuState(menu, 3, MF_BYPOSITION) >> 8, 1u);  // a submenu of one item
    // No item has the id 99 in either menu, and a failed search answers with all bits set instead
    // of a state.
    EXPECT_EQ(CheckMenuItem(menu, 99, MF_BYCOMMAND), 0xFFFFFFFFu);
    // With MF_POPUP the id argument is taken as a menu handle, and a value that names no menu is
    // refused.
    EXPECT_FALSE(AppendMenuW(menu, MF_POPUP, 0x1234, u"no such submenu"));

    // RemoveMenu only detaches the submenu, which then has no parent to destroy it. Appending it
    // again hands it back, so that the one DestroyMenu call below frees both.
    ASSERT_TRUE(RemoveMenu(menu, 3, MF_BYPOSITION));
    EXPECT_TRUE(IsMenu(more));  // removed, not destroyed
    ASSERT_TRUE(AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(more), u"More"));
    ASSERT_TRUE(DestroyMenu(menu));
    EXPECT_FALSE(IsMenu(more));  // went with its menu
    // Cleared so that the error checked below can only come from the count call on the dead
    // handle.
    SetLastError(0);
    EXPECT_EQ(GetMenuItemCount(menu), -1);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_MENU_HANDLE);
}

TEST(Menus, LoadedFromTheResourceModule)
{
    UiDevice device;
    HMENU menu = LoadMenuW(kxUiTestResources(), MAKEINTRESOURCE(300));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(GetMenuItemCount(menu), 1);
    HMENU tools = GetSubMenu(menu, 0);
    ASSERT_NE(tools, nullptr);
    EXPECT_EQ(GetMenuItemCount(tools), 5);
    EXPECT_EQ(GetMenuItemID(tools, 4), static_cast<UINT>(IDCANCEL));
    EXPECT_EQ(GetMenuState(tools, 1, MF_BYPOSITION) & MF_SEPARATOR, static_cast<UINT>(MF_SEPARATOR));
    // The top level holds a single item, the one opening the submenu, so a search by command has
    // to go down a level to find these two ids.
    EXPECT_EQ(GetMenuState(menu, 40101, MF_BYCOMMAND) & MF_CHECKED, static_cast<UINT>(MF_CHECKED));
    EXPECT_EQ(GetMenuState(menu, 57664, MF_BYCOMMAND) & MF_GRAYED, static_cast<UINT>(MF_GRAYED));
    DestroyMenu(menu);
    EXPECT_EQ(LoadMenuW(kxUiTestResources(), MAKEINTRESOURCE(301)), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
}

TEST(Menus, TemplatesWrittenReadBackAndDamagedOnesAreRefused)
{
    // Read in binary so that the parser gets the bytes unchanged. If the file cannot be opened the
    // text is empty, and the test stops at the latest where exactly one menu is required.
    std::ifstream in(std::string(KX_UI_TEST_DATA) + "/ui_test_resources.txt", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    platform::ui::ResourceScript script;
    std::string error;
    ASSERT_TRUE(platform::ui::parseResourceScript(text, script, error)) << error;
    ASSERT_EQ(script.menus.size(), 1u);
    // A round trip: what the writer makes of the parsed script has to read back as equal items,
    // nested ones included.
    const std::vector<BYTE> bytes = platform::ui::writeMenuTemplate(script.menus[0].items);
    std::vector<MenuItemDescription> back;
    ASSERT_TRUE(platform::ui::parseMenuTemplate(bytes.data(), bytes.size(), back));
    EXPECT_EQ(back, script.menus[0].items);

    // Each proper prefix is tried, from no bytes to all but the last. The parser therefore has to
    // check the remaining length before each read and may not accept a menu whose end is missing.
    for (size_t cut = 0; cut < bytes.size(); ++cut)
        EXPECT_FALSE(platform::ui::parseMenuTemplate(bytes.data(), cut, back)) << "cut at " << cut;
    std::vector<BYTE> versioned = bytes;
    // A standard menu template opens with a version word, which is 0 for this format; changing its
    // low byte makes the header one the parser must refuse.
    versioned[0] = 1;
    EXPECT_FALSE(platform::ui::parseMenuTemplate(versioned.data(), versioned.size(), back));
    // Submenus nested deeper than any menu the device shows.
    std::vector<MenuItemDescription> deep(1);
    // Points at the innermost item so far. Growing that item's own list leaves the outer vectors
    // where they are, so the pointer stays valid. After 40 rounds there are 40 nested popups with
    // one plain item at the bottom.
    MenuItemDescription* level = &deep[0];
    for (int i = 0; i < 40; ++i) {
        level->flags = MF_POPUP;
        level->items.resize(1);
        level = &level->items[0];
    }
    const std::vector<BYTE> deepBytes = platform::ui::writeMenuTemplate(deep);
    EXPECT_FALSE(platform::ui::parseMenuTemplate(deepBytes.data(), deepBytes.size(), back));
}

namespace {

// Filled by ownerProc and shared by the popup tests, so a test clears it before the part it wants
// to compare.
std::vector<std::string> ownerSaw;

// Answers the measure and draw requests of owner-drawn items and notes chosen commands. Both
// drawing messages return TRUE to say they were handled; commands are noted and still go on to
// DefWindowProcW.
LRESULT ownerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_MEASUREITEM) {
        auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        ownerSaw.push_back("measure " + std::to_string(m->itemData));
        // Item data 0 is an item the owner keeps out of sight.
        m->itemWidth = m->itemData ? 60 : 0;
        m->itemHeight = m->itemData ? 20 : 0;
        return TRUE;
    }
    if (message == WM_DRAWITEM) {
        auto* d = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
        // Draws in a row count as one entry, because the number of repaints is of no interest.
        // Searching backwards from position 0 only tests whether the last entry begins with
        // "draw".
        if (ownerSaw.empty() || ownerSaw.back().rfind("draw", 0) != 0)
            ownerSaw.push_back("draw " + std::to_string(d->CtlType) + " " + std::to_string(d->itemData));
        return TRUE;
    }
    if (message == WM_COMMAND)
        ownerSaw.push_back("command " + std::to_string(LOWORD(wParam)));
    return DefWindowProcW(window, message, wParam, lParam);
}

HWND makeOwner()
{
    // A static local is set up once per process, so the class is registered by the first call and
    // reused by later tests.
    static const bool registered = [] {
        WNDCLASSW wc {};
        wc.lpfnWndProc = ownerProc;
        wc.lpszClassName = u"KxMenuOwner";
        return RegisterClassW(&wc) != 0;
    }();
    EXPECT_TRUE(registered);
    return CreateWindowExW(0, u"KxMenuOwner", u"owner", WS_POPUP | WS_VISIBLE, 0, 0, 200, 200, nullptr, nullptr,
                           nullptr, nullptr);
}

// Taps the first item of the menu on the screen (or beside the menu), from a timer of the owner.
bool tapBeside = false;

// Runs inside TrackPopupMenu's message loop, which is how a test can act while that call is still
// waiting. The timer is killed first so that it taps only once. Five pixels in from the popup's
// corner hits its first item; ten pixels past the opposite corner misses the menu.
void tapFirstItem(HWND owner, UINT, UINT_PTR id, DWORD)
{
    KillTimer(owner, id);
    HWND popup = FindWindowW(u"KxPopupMenu", nullptr);
    RECT r {};
    GetWindowRect(popup, &r);
    const POINT where = tapBeside ? POINT {r.right + 10, r.bottom + 10} : POINT {r.left + 5, r.top + 5};
    platform::ui::tap(where);
}

}  // namespace

TEST(PopupMenus, ChosenByKeysOrTapsAndDismissed)
{
    UiDevice device;
    HWND owner = makeOwner();
    pump();
    HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, MF_STRING, 1, u"First");
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING | MF_GRAYED, 2, u"Grayed");
    AppendMenuW(menu, MF_STRING, 3, u"Third");
    // Down twice passes over the separator and the grayed item.
    for (int vk : {VK_DOWN, VK_DOWN, VK_RETURN})
        PostMessageW(owner, WM_KEYDOWN, static_cast<WPARAM>(vk), 0);
    // The keys were posted beforehand and wait in the owner's queue until the menu's loop reads
    // them. The first Down selects First, the second goes on to Third, and Enter returns its id,
    // 3.
    EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 20, 20, 0, owner, nullptr), 3);
    PostMessageW(owner, WM_KEYDOWN, VK_ESCAPE, 0);
    // Escape closes the menu without a choice, which TPM_RETURNCMD reports as 0.
    EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 20, 20, 0, owner, nullptr), 0);

    ownerSaw.clear();
    tapBeside = false;
    // Without TPM_RETURNCMD the answer says whether an item was chosen; the command is posted.
    SetTimer(owner, 5, 1, tapFirstItem);
    EXPECT_EQ(TrackPopupMenu(menu, 0, 20, 20, 0, owner, nullptr), TRUE);
    tapBeside = true;
    SetTimer(owner, 5, 1, tapFirstItem);
    EXPECT_EQ(TrackPopupMenu(menu, 0, 20, 20, 0, owner, nullptr), FALSE);
    // The chosen command was posted, not sent, so it reaches ownerProc only when a message loop
    // dispatches it. Pumping makes sure that has happened before the record is read.
    pump();
    EXPECT_EQ(ownerSaw, (std::vector<std::string> {"command 1"}));  // only the tap on the item chose
    EXPECT_EQ(FindWindowW(u"KxPopupMenu", nullptr), nullptr);
    DestroyMenu(menu);
    DestroyWindow(owner);
}

TEST(PopupMenus, OwnerDrawnItemsAreMeasuredAndDrawnByTheOwner)
{
    UiDevice device;
    HWND owner = makeOwner();
    pump();
    HMENU menu = CreatePopupMenu();
    // For an owner-drawn item the text argument is no string but a number for the owner; it comes
    // back as itemData 77.
    AppendMenuW(menu, MF_OWNERDRAW, 9, reinterpret_cast<LPCWSTR>(static_cast<UINT_PTR>(77)));
    ownerSaw.clear();
    // Timers come after painting: the keys arrive once the menu is drawn.
    SetTimer(owner, 6, 1, [](HWND window, UINT, UINT_PTR id, DWORD) {
        KillTimer(window, id);
        PostMessageW(window, WM_KEYDOWN, VK_DOWN, 0);
        PostMessageW(window, WM_KEYDOWN, VK_RETURN, 0);
    });
    EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 20, 20, 0, owner, nullptr), 9);
    // Stops the test before the two entries are indexed if the owner was never asked.
    ASSERT_GE(ownerSaw.size(), 2u);
    EXPECT_EQ(ownerSaw[0], "measure 77");
    EXPECT_EQ(ownerSaw[1], "draw " + std::to_string(ODT_MENU) + " 77");

    // An item measured 0 x 0 is passed over by the arrow keys, either way round.
    InsertMenuW(menu, 0, MF_BYPOSITION | MF_OWNERDRAW, 8, nullptr);
    // The order is now 8 with data 0 and so no size, then 9, then 10.
    AppendMenuW(menu, MF_OWNERDRAW, 10, reinterpret_cast<LPCWSTR>(static_cast<UINT_PTR>(78)));
    for (int vk : {VK_DOWN, VK_RETURN})
        PostMessageW(owner, WM_KEYDOWN, static_cast<WPARAM>(vk), 0);
    // With nothing selected yet, Down would land on item 8; it has no size, so the selection goes
    // to 9.
    EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 20, 20, 0, owner, nullptr), 9);
    for (int vk : {VK_UP, VK_UP, VK_UP, VK_RETURN})
        PostMessageW(owner, WM_KEYDOWN, static_cast<WPARAM>(vk), 0);
    // Up starts at the bottom with 10 and moves to 9; the third Up passes over the hidden 8 and
    // wraps round to 10.
    EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 20, 20, 0, owner, nullptr), 10);
    DestroyMenu(menu);
    DestroyWindow(owner);
}

TEST(PopupMenus, ASubmenuOpensBesideItsItem)
{
    UiDevice device;
    HWND owner = makeOwner();
    HMENU menu = CreatePopupMenu();
    HMENU more = CreatePopupMenu();
    AppendMenuW(more, MF_STRING, 57664, u"About");
    AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(more), u"More");
    AppendMenuW(menu, MF_STRING, 2, u"Exit");
    // Down selects More, Right opens it, the next Down lands on About, the submenu's single item,
    // and Enter takes it. The id comes back from the call that tracks the outer menu.
    for (int vk : {VK_DOWN, VK_RIGHT, VK_DOWN, VK_RETURN})
        PostMessageW(owner, WM_KEYDOWN, static_cast<WPARAM>(vk), 0);
    EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 20, 20, 0, owner, nullptr), 57664);
    DestroyMenu(menu);
    DestroyWindow(owner);
}

namespace {

// Filled by barOwnerProc; the order of the entries is part of what the tests compare.
std::vector<std::string> barSaw;

// Records the menu messages of a window with a menu bar; "Save" is grayed each time its menu opens.
LRESULT barOwnerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITMENU:
        barSaw.push_back("init");
        break;
    case WM_INITMENUPOPUP:
        // The low word of lParam is the position on the bar of the item that opened this menu: 0
        // for File, 1 for Help.
        barSaw.push_back("popup " + std::to_string(LOWORD(lParam)));
        // Done at this message because the menu is about to be shown, so the gray state is in
        // place before a key or tap can choose the item. The Help menu has no item 102, and there
        // the call finds nothing to change.
        EnableMenuItem(reinterpret_cast<HMENU>(wParam), 102, MF_BYCOMMAND | MF_GRAYED);
        break;
    case WM_MENUSELECT:
        // A high word of 0xFFFF with no menu handle is how WM_MENUSELECT reports that the menu has
        // closed. Otherwise the low word is a position for an item that opens a submenu, marked
        // "P", and a command id for a plain item.
        if (HIWORD(wParam) == 0xFFFF && lParam == 0)
            barSaw.push_back("closed");
        else
            barSaw.push_back("select " + std::to_string(LOWORD(wParam)) + ((HIWORD(wParam) & MF_POPUP) ? " P" : ""));
        break;
    case WM_COMMAND:
        barSaw.push_back("command " + std::to_string(LOWORD(wParam)));
        break;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// "&File" (Open, Save, Exit), "&Help" (About) and "&Go", a command on the bar itself.
HMENU makeBar()
{
    // Appending a popup makes it part of the bar, and the bar in turn goes with the window it is
    // given to, so no test destroys these three menus itself.
    HMENU bar = CreateMenu();
    HMENU file = CreatePopupMenu();
    AppendMenuW(file, MF_STRING, 101, u"&Open");
    AppendMenuW(file, MF_STRING, 102, u"&Save");
    AppendMenuW(file, MF_STRING, 103, u"E&xit");
    HMENU help = CreatePopupMenu();
    AppendMenuW(help, MF_STRING, 201, u"&About");
    AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), u"&File");
    AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(help), u"&Help");
    AppendMenuW(bar, MF_STRING, 300, u"&Go");
    return bar;
}

HWND makeBarWindow()
{
    static const bool registered = [] {
        WNDCLASSW wc {};
        wc.lpfnWndProc = barOwnerProc;
        wc.lpszClassName = u"KxMenuBarOwner";
        // A system colour is passed as its index plus one, so that index 0 cannot be mistaken for
        // having no brush.
        wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<UINT_PTR>(COLOR_WINDOW + 1));
        return RegisterClassW(&wc) != 0;
    }();
    EXPECT_TRUE(registered);
    HWND window = CreateWindowExW(0, u"KxMenuBarOwner", u"Bar", WS_POPUP | WS_CAPTION | WS_VISIBLE, 10, 10, 300, 200,
                                  nullptr, makeBar(), nullptr, nullptr);
    // The window needs foreground and focus, since simulated keys go to the focused window and not
    // to a handle.
    SetForegroundWindow(window);
    SetFocus(window);
    pump();
    return window;
}

// The screen point a little inside the bar's first item.
POINT firstBarItem(HWND window)
{
    // The client area begins right under the bar, so going up half a bar's height from its top
    // edge gives the middle of the bar.
    POINT clientTop {0, 0};
    ClientToScreen(window, &clientTop);
    return POINT {clientTop.x + 4, clientTop.y - GetSystemMetrics(SM_CYMENU) / 2};
}

}  // namespace

TEST(MenuBars, TheBarTakesRoomUnderTheCaptionAndGoesWithItsWindow)
{
    UiDevice device;
    HWND window = makeBarWindow();
    HMENU bar = GetMenu(window);
    ASSERT_NE(bar, nullptr);
    RECT withBar {};
    GetClientRect(window, &withBar);
    // Passing null only detaches the bar. The handle stays valid, and the test puts the same bar
    // back further down.
    ASSERT_TRUE(SetMenu(window, nullptr));
    RECT without {};
    GetClientRect(window, &without);
    // Client rectangles start at 0, so bottom is the height, and it grows by exactly the one bar
    // that was taken away.
    EXPECT_EQ(without.bottom - withBar.bottom, GetSystemMetrics(SM_CYMENU));
    ASSERT_TRUE(SetMenu(window, bar));
    pump();
    // Drawn in the menu colour beyond its items.
    RECT whole {};
    GetWindowRect(window, &whole);
    const POINT item = firstBarItem(window);
    HDC screen = GetDC(nullptr);
    // Twelve pixels in from the right edge, on the bar's row, is past File, Help and Go, so only
    // the bar's background can be there.
    EXPECT_EQ(GetPixel(screen, whole.right - 12, item.y), GetSysColor(COLOR_MENU));
    ReleaseDC(nullptr, screen);

    HWND child = CreateWindowExW(0, u"Static", u"", WS_CHILD, 0, 0, 10, 10, window, nullptr, nullptr, nullptr);
    SetLastError(0);
    // A child window cannot carry a menu bar; the call fails with an error of its own, and GetMenu
    // finds nothing afterwards.
    EXPECT_FALSE(SetMenu(child, CreateMenu()));
    EXPECT_EQ(GetLastError(), ERROR_CHILD_WINDOW_NOMENU);
    EXPECT_EQ(GetMenu(child), nullptr);
    DestroyWindow(window);
    EXPECT_FALSE(IsMenu(bar));  // destroyed with its window
}

TEST(MenuBars, TappedAndWalkedWithTheArrowKeys)
{
    UiDevice device;
    HWND window = makeBarWindow();
    barSaw.clear();
    // File opens; Right goes to Help, Right again passes over Go back to File; Down twice passes
    // over Save, which its owner grayed when the menu opened; Enter takes Exit.
    platform::ui::tap(firstBarItem(window));
    for (int vk : {VK_RIGHT, VK_RIGHT, VK_DOWN, VK_DOWN, VK_RETURN})
        platform::ui::pressKey(vk);
    pump();
    // Bar items appear as positions 0 and 1, entries of the open menu as ids 101 and 103. The menu
    // reports that it closed before the command arrives.
    EXPECT_EQ(barSaw, (std::vector<std::string> {"init", "select 0 P", "popup 0", "select 1 P", "popup 1", "select 0 P",
                                                 "popup 0", "select 101", "select 103", "closed", "command 103"}));
    // A tap beside the open menu closes it and chooses nothing.
    barSaw.clear();
    platform::ui::tap(firstBarItem(window));
    // This point is within the window, which spans 10 to 309 across and 10 to 209 down, but
    // outside the open File menu.
    platform::ui::tap(POINT {250, 190});
    pump();
    EXPECT_EQ(barSaw, (std::vector<std::string> {"init", "select 0 P", "popup 0", "closed"}));
    EXPECT_EQ(FindWindowW(u"KxPopupMenu", nullptr), nullptr);
    DestroyWindow(window);
}

TEST(MenuBars, AltAndAMnemonicOpenTheMenuAndTheKeyAloneTakesAnItem)
{
    UiDevice device;
    HWND window = makeBarWindow();
    // A negative key stands for the same key pressed while Alt is held, so -'A' means Alt+A. In
    // the last case S is grayed and chooses nothing; Escape then closes the menu, which leaves
    // "closed" as the final entry where the other cases end in a command.
    struct Case {
        const char* name;
        std::vector<int> keys;  // after Alt and the bar's mnemonic
        int barKey;
        std::string command;
    } cases[] = {
            {"Alt+F, then X", {'X'}, 'F', "command 103"},
            {"Alt+H, then Alt+A", {-'A'}, 'H', "command 201"},
            {"Alt+G: a command on the bar", {}, 'G', "command 300"},
            {"Alt+F, then S: grayed", {'S', VK_ESCAPE}, 'F', "closed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        barSaw.clear();
        // Alt is held only around the bar's mnemonic. The keys that follow act on the open menu by
        // themselves, unless the table asks for Alt again.
        platform::ui::keyDown(VK_MENU);
        platform::ui::pressKey(c.barKey);
        platform::ui::keyUp(VK_MENU);
        for (int key : c.keys) {
            if (key < 0)
                platform::ui::keyDown(VK_MENU);
            platform::ui::pressKey(key < 0 ? -key : key);
            if (key < 0)
                platform::ui::keyUp(VK_MENU);
        }
        pump();
        // An empty list has no first or last entry to read, so a menu that never opened has to
        // stop the test here.
        ASSERT_FALSE(barSaw.empty());
        EXPECT_EQ(barSaw.front(), "init");
        EXPECT_EQ(barSaw.back(), c.command);
    }
    // A key that is no mnemonic of the bar opens nothing.
    barSaw.clear();
    platform::ui::keyDown(VK_MENU);
    platform::ui::pressKey('Q');
    platform::ui::keyUp(VK_MENU);
    pump();
    EXPECT_TRUE(barSaw.empty());
    DestroyWindow(window);
}
