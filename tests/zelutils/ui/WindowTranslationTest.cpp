// Translation of window and menu texts in place, and the menu helpers it stands on.
#include <cstdio>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/ui/controls/ComboBoxApi.h"
#include "platform/ui/controls/ControlsApi.h"
#include "platform/ui/controls/EditApi.h"
#include "platform/ui/window/WindowApi.h"
#include "zellibs/zelutils/text/TextEncoding.h"
#include "zellibs/zelutils/text/Xlate.h"
#include "zellibs/zelutils/ui/MenuFunctions.h"
#include "zellibs/zelutils/ui/WindowTranslation.h"
#include "zelutils/fs/TestDevice.h"
#include "zelutils/text/CStringPrinter.h"
#include "zelutils/text/Utf16LeBytes.h"

namespace {

const std::u16string kGerman = u"[Settings][Einstellungen]\r\n"
                               u"[Open][\u00d6ffnen]\r\n"
                               u"[Cancel][Abbrechen]\r\n"
                               u"[File][Datei]\r\n"
                               u"[Close][Schlie\u00dfen]\r\n"
                               u"[Save][Speichern]\r\n";

// A device with the German language file as the current table.
class GermanDevice : public TestDevice {
public:
    GermanDevice()
    {
        write(u"\\de.lng", utf16le(kGerman));
        EXPECT_TRUE(loadXlateTable(u"\\de.lng"));
    }
    ~GermanDevice() override { unloadXlateTable(); }
};

// Every WM_SETTEXT a watched window receives: its wParam and text.
struct TextSet {
    WPARAM wParam;
    std::u16string text;
    bool operator==(const TextSet&) const = default;
};
std::map<HWND, std::vector<TextSet>> g_textSets;
std::map<HWND, WNDPROC> g_watchedProcs;

LRESULT watchingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_SETTEXT)
        g_textSets[window].push_back({wParam, reinterpret_cast<const WCHAR*>(lParam)});
    return CallWindowProcW(g_watchedProcs[window], window, message, wParam, lParam);
}

HWND watched(HWND window)
{
    g_watchedProcs[window] = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(watchingProc)));
    return window;
}

const WCHAR* plainClass()
{
    static const bool registered = [] {
        WNDCLASSW wc {};
        wc.lpfnWndProc = DefWindowProcW;
        wc.lpszClassName = u"KxPlainWindow";
        return RegisterClassW(&wc) != 0;
    }();
    return registered ? u"KxPlainWindow" : nullptr;
}

HWND makeWindow(const WCHAR* className, DWORD style, const WCHAR* text, HWND parent)
{
    return CreateWindowExW(0, className, text, style | (parent ? WS_CHILD : WS_POPUP), 0, 0, 100, 20, parent, nullptr,
                           nullptr, nullptr);
}

std::string textOf(HWND window)
{
    return toUtf8(readWindowText(window));
}

// One line per item, "text id state" with the layer's own answers; a submenu's items follow
// indented.
void describe(HMENU menu, std::vector<std::string>& out, const std::string& indent = "")
{
    for (int position = 0; position < GetMenuItemCount(menu); ++position) {
        WCHAR text[64] {};
        GetMenuStringW(menu, static_cast<UINT>(position), text, 64, MF_BYPOSITION);
        const UINT state = GetMenuState(menu, static_cast<UINT>(position), MF_BYPOSITION);
        char flags[16];
        std::snprintf(flags, sizeof(flags), "%#x", state & 0xFF);
        out.push_back(indent + toUtf8(CString(text)) + " " +
                      std::to_string(static_cast<int>(GetMenuItemID(menu, position))) + " " + flags);
        if (HMENU submenu = GetSubMenu(menu, position))
            describe(submenu, out, indent + "  ");
    }
}

std::vector<std::string> describe(HMENU menu)
{
    std::vector<std::string> out;
    describe(menu, out);
    return out;
}

// A menu with every kind of item: states, a separator, column breaks, a submenu of eight items
// whose title translates and one whose title does not.
HMENU sampleMenu()
{
    HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, MF_STRING | MF_CHECKED | MF_GRAYED, 101, u"Open");
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING | MF_MENUBREAK, 102, u"Close");
    AppendMenuW(menu, MF_STRING | MF_MENUBARBREAK, 103, u"Save");
    AppendMenuW(menu, MF_STRING | MF_CHECKED, 104, u"Help");
    HMENU file = CreatePopupMenu();
    for (UINT i = 0; i < 8; ++i)
        AppendMenuW(file, MF_STRING, 200 + i, i == 0 ? u"Open" : u"Item");
    AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(file), u"File");
    HMENU extras = CreatePopupMenu();
    AppendMenuW(extras, MF_STRING | MF_CHECKED, 301, u"Cancel");
    AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(extras), u"Extras");
    return menu;
}

CString bracketed(const WCHAR* text)
{
    return CString(u"<") + text + u">";
}

}  // namespace

TEST(WindowTranslation, TranslatesTheCaptionAndTheDirectChildrenThatShowFixedText)
{
    GermanDevice device;
    HWND dialog = watched(makeWindow(plainClass(), 0, u"Settings", nullptr));
    struct Case {
        const WCHAR* className;
        DWORD style;
        const WCHAR* text;
        const char* shown;  // null: the text is not set at all
    } cases[] = {
            {u"Static", SS_LEFT, u"Open", "\u00d6ffnen"},
            {u"Static", SS_LEFTNOWORDWRAP, u"Cancel", "Abbrechen"},
            {u"Static", SS_ICON, u"Open", nullptr},
            {u"Static", 7, u"Open", nullptr},
            {u"Static", 11, u"Open", nullptr},
            {u"Static", SS_BITMAP, u"Open", nullptr},
            {u"Static", 15, u"Open", nullptr},
            {u"Edit", ES_LEFT, u"Open", nullptr},
            {u"ComboBox", CBS_DROPDOWN, u"Open", nullptr},
            {u"ListBox", 0, u"Open", nullptr},
            {u"Button", BS_PUSHBUTTON, u"", nullptr},
            {u"Button", BS_PUSHBUTTON, u"Next", "Next"},  // set also when unchanged
            {u"KxPlainWindow", 0, u"Save", "Speichern"},
    };
    std::vector<HWND> children;
    for (const Case& c : cases)
        children.push_back(watched(makeWindow(c.className, c.style, c.text, dialog)));
    // A grandchild is not visited.
    HWND grandchild = watched(makeWindow(u"Static", SS_LEFT, u"Open", children.back()));
    g_textSets.clear();

    EXPECT_EQ(translateWindow(dialog), static_cast<int>(std::size(cases)));
    EXPECT_EQ(g_textSets[dialog], (std::vector<TextSet> {{1, u"Einstellungen"}}));
    for (size_t i = 0; i < children.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(toUtf8(CString(c.className)) + " style " + std::to_string(c.style));
        if (c.shown) {
            ASSERT_EQ(g_textSets[children[i]].size(), 1u);
            EXPECT_EQ(g_textSets[children[i]].front().wParam, 1u);
            EXPECT_EQ(textOf(children[i]), c.shown);
        } else {
            EXPECT_TRUE(g_textSets[children[i]].empty());
            EXPECT_EQ(textOf(children[i]), toUtf8(CString(c.text)));
        }
    }
    EXPECT_TRUE(g_textSets[grandchild].empty());

    // A caption without translation is not set again.
    HWND other = watched(makeWindow(plainClass(), 0, u"Untranslated", nullptr));
    g_textSets.clear();
    EXPECT_EQ(translateWindow(other), 0);
    EXPECT_TRUE(g_textSets[other].empty());
    DestroyWindow(other);
    DestroyWindow(dialog);
    g_watchedProcs.clear();
}

TEST(WindowTranslation, NoWindowIsReported)
{
    GermanDevice device;
    HWND gone = makeWindow(plainClass(), 0, u"Settings", nullptr);
    DestroyWindow(gone);
    EXPECT_EQ(translateWindow(nullptr), -1);
    EXPECT_EQ(translateWindow(gone), -1);
    EXPECT_FALSE(isTranslatableWindow(nullptr));
    EXPECT_EQ(readWindowText(gone), CString());
    const std::string log = device.logText();
    EXPECT_NE(log.find("DBGCHK translateWindow: no window"), std::string::npos);
    EXPECT_NE(log.find("DBGCHK isTranslatableWindow: no window"), std::string::npos);
}

TEST(MenuTranslation, TranslatesItemsAndTheSubmenusOfTranslatedTitles)
{
    GermanDevice device;
    // The eight items of "File" once its title is translated: always through the table.
    std::vector<std::string> fileItems {"  \u00d6ffnen 200 0"};
    for (int id = 201; id <= 207; ++id)
        fileItems.push_back("  Item " + std::to_string(id) + " 0");
    struct Case {
        const char* name;
        MenuTextTranslation translation;
        std::vector<std::string> before;  // the items before the submenu "File", then its title
        std::vector<std::string> after;   // the items after its own
    } cases[] = {
            {"through the table",
             nullptr,
             {
                     "\u00d6ffnen 101 0",  // replaced: no longer checked nor grayed
                     " 0 0",               // separator
                     "Close 102 0x40",     // items that start a column keep their texts
                     "Save 103 0x20",
                     "Help 104 0x8",   // untranslated: keeps its state
                     "Datei -1 0x10",  // eight items: the count does not read as a separator
             },
             {
                     "Extras -1 0x10",  // its title stays, so its items stay too
                     "  Cancel 301 0x8",
             }},
            {"through a function",
             bracketed,
             {"<Open> 101 0", " 0 0", "Close 102 0x40", "Save 103 0x20", "<Help> 104 0", "<File> -1 0x10"},
             {"<Extras> -1 0x10", "  Abbrechen 301 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HMENU menu = sampleMenu();
        HMENU file = GetSubMenu(menu, 5);
        EXPECT_EQ(translateMenu(menu, c.translation), 0);
        std::vector<std::string> items = c.before;
        items.insert(items.end(), fileItems.begin(), fileItems.end());
        items.insert(items.end(), c.after.begin(), c.after.end());
        EXPECT_EQ(describe(menu), items);
        EXPECT_EQ(GetSubMenu(menu, 5), file);  // the same live submenu
        DestroyMenu(menu);
    }
    EXPECT_EQ(translateMenu(nullptr), 0);
    EXPECT_NE(device.logText().find("DBGCHK translateMenu: no menu"), std::string::npos);
}

TEST(MenuFunctions, AnswerForItemsMenusAndOtherHandles)
{
    TestDevice device;
    HMENU menu = sampleMenu();
    const UINT byPosition = MF_BYPOSITION;

    // A window handle is no menu.
    HWND window = makeWindow(plainClass(), 0, u"", nullptr);
    for (HMENU notMenu : {reinterpret_cast<HMENU>(window), static_cast<HMENU>(nullptr)}) {
        SetLastError(0);
        EXPECT_EQ(getMenuItemCount(notMenu), -1);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
        EXPECT_FALSE(isMenu(notMenu));
    }
    DestroyWindow(window);
    EXPECT_TRUE(isMenu(menu));
    EXPECT_EQ(getMenuItemCount(menu), 7);

    // States: flags only, also for a submenu of eight items, whose count the device's answer holds.
    EXPECT_EQ(GetMenuState(menu, 5, MF_BYPOSITION), 0x810u);
    EXPECT_EQ(getMenuState(menu, 5, byPosition), static_cast<UINT>(MF_POPUP));
    EXPECT_EQ(getMenuState(menu, 104, MF_BYCOMMAND), static_cast<UINT>(MF_CHECKED));
    EXPECT_EQ(getMenuState(menu, 1, byPosition), static_cast<UINT>(MF_SEPARATOR));
    EXPECT_EQ(GetMenuState(menu, 9, MF_BYPOSITION), 0xFFFFFFFFu);
    EXPECT_EQ(getMenuState(menu, 9, byPosition), 0u);

    EXPECT_EQ(getMenuItemId(menu, 0), 101);
    EXPECT_EQ(getMenuItemId(menu, 5), -1);  // opens a submenu
    EXPECT_EQ(getMenuItemId(menu, 7), -1);

    WCHAR text[8] {};
    EXPECT_EQ(getMenuString(menu, 0, nullptr, 0, byPosition), 4);
    EXPECT_EQ(getMenuString(menu, 0, text, 3, byPosition), 2);
    EXPECT_EQ(CString(text), CString(u"Op"));
    EXPECT_EQ(getMenuString(menu, 301, text, 8, MF_BYCOMMAND), 6);
    EXPECT_EQ(getMenuString(menu, 1, text, 8, byPosition), 0);  // a separator has no text
    EXPECT_EQ(getMenuString(menu, 9, text, 8, byPosition), 0);

    // By id: the first item of the menu with it, replaced where it stands.
    EXPECT_TRUE(modifyMenu(menu, 101, MF_STRING, 105, u"Print"));
    EXPECT_FALSE(modifyMenu(menu, 999, MF_STRING, 106, u"None"));
    EXPECT_FALSE(modifyMenu(menu, 7, MF_BYPOSITION | MF_STRING, 107, u"Past the end"));
    EXPECT_FALSE(modifyMenu(menu, 4, MF_BYPOSITION | MF_POPUP, 0x1234, u"No such submenu"));
    HMENU extras = GetSubMenu(menu, 6);
    EXPECT_TRUE(modifyMenu(menu, 6, MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(extras), u"More"));
    const std::vector<std::string> items = describe(menu);
    EXPECT_EQ(items.front(), "Print 105 0");
    EXPECT_EQ(items[4], "Help 104 0x8");  // kept by the failed replacements
    EXPECT_EQ(getMenuItemCount(menu), 7);
    EXPECT_EQ(items.back(), "  Cancel 301 0x8");
    EXPECT_EQ(items[items.size() - 2], "More -1 0x10");
    DestroyMenu(menu);
}
