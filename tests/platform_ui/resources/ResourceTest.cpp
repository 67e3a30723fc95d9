/*
 * Exercises resource descriptions on both sides: the parser that turns their text into a script,
 * and the Win32-style calls that find the compiled results in a module. The first test ties the
 * two together by parsing the description text at run time and comparing it with the templates
 * stored in the module. Others feed the parser short inline texts, or run the resource compiler as
 * a separate program on files in a temporary folder. The last looks resources up by number, name
 * and module, and puts the current resource module back afterwards.
 */
#include <fstream>
#include <iterator>
#include <string>

#include "common/PeerProgram.h"
#include "common/TempDeviceRoot.h"
#include "platform/ui/resources/ResourceApi.h"
#include "platform/ui/resources/ResourceScript.h"
#include "platform_ui/dialog/DialogTestSupport.h"

// Its dialogs are expected to equal those in ui_test_resources.txt, so module and text have to
// change together.
HINSTANCE kxUiTestResources();

using namespace uitest;

namespace {

// Binary mode hands the parser the file's bytes without newline translation. A file that can't be
// opened gives an empty string here; the caller's assertions on the parse and the dialog count
// then stop the test.
std::string readDescription()
{
    std::ifstream in(std::string(KX_UI_TEST_DATA) + "/ui_test_resources.txt", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// An ordinal of 0 means the resource goes by its text name. In that case the pointer leads into
// n.name, so n must outlive its use; otherwise the number itself is packed into the pointer.
LPCWSTR nameOf(const platform::ui::NameOrOrdinal& n)
{
    return n.ordinal ? MAKEINTRESOURCE(n.ordinal) : n.name.c_str();
}

}  // namespace

TEST(Resources, GeneratedTemplatesParseBackToTheirDescription)
{
    platform::ui::ResourceScript script;
    std::string error;
    ASSERT_TRUE(platform::ui::parseResourceScript(readDescription(), script, error)) << error;
    // Fatal on a mismatch, because the next checks index both dialogs directly.
    ASSERT_EQ(script.dialogs.size(), 2u);
    EXPECT_EQ(script.dialogs[0].description.items.size(), 9u);
    EXPECT_TRUE(script.dialogs[1].description.extended);
    EXPECT_EQ(script.dialogs[1].description.title, u"Extended \"quoted\"");
    HINSTANCE module = kxUiTestResources();
    for (const auto& dialog : script.dialogs) {
        HRSRC resource = FindResourceW(module, nameOf(dialog.name), RT_DIALOG);
        ASSERT_NE(resource, nullptr);
        const auto* bytes = static_cast<const BYTE*>(LockResource(LoadResource(module, resource)));
        platform::ui::DialogDescription back;
        // The resource's stored size goes along with the pointer, since the raw bytes carry no
        // length of their own.
        ASSERT_TRUE(platform::ui::parseDialogTemplate(bytes, SizeofResource(module, resource), back));
        EXPECT_EQ(back, dialog.description);
    }
}

// One module made from several descriptions: a resource of one kind and name listed by two of
// them is refused, naming both, since the first would hide the second; the same number as a
// resource of another kind is no clash.
TEST(Resources, AModuleRefusesAResourceListedByTwoOfItsDescriptions)
{
    const TempDeviceRoot folder("kxrc");
    // Number 105 is a dialog here and a menu in wizard.txt, which is allowed. In clash.txt, 106 is
    // new, but 105 is a dialog again, so only that second entry collides.
    folder.write("toolkit.txt", "DIALOG 105 0 0 10 10\nEND\nMENU 7\nMENUITEM \"x\", 1\nEND\n");
    folder.write("wizard.txt", "DIALOG 2105 0 0 10 10\nEND\nMENU 105\nMENUITEM \"y\", 2\nEND\n");
    folder.write("clash.txt", "DIALOG 106 0 0 10 10\nEND\nDIALOG 105 0 0 20 20\nEND\n");
    const std::string output = folder.host("module.cpp").string();
    const PeerResult apart = runPeer({KX_RESOURCE_COMPILER, "kxModule", output, folder.host("toolkit.txt").string(),
                                      folder.host("wizard.txt").string()});
    EXPECT_EQ(apart.exitCode, 0) << apart.err;
    const PeerResult clash = runPeer({KX_RESOURCE_COMPILER, "kxModule", output, folder.host("toolkit.txt").string(),
                                      folder.host("clash.txt").string()});
    EXPECT_EQ(clash.exitCode, 1);
    // Type 5 is RT_DIALOG. The message starts with the description that repeats the resource; the
    // one that listed it first is checked separately below.
    EXPECT_NE(clash.err.find("clash.txt: resource 105 of type 5 is also listed in"), std::string::npos) << clash.err;
    EXPECT_NE(clash.err.find("toolkit.txt"), std::string::npos) << clash.err;
}

TEST(Resources, DescriptionsWithMistakesAreRefusedWithTheLine)
{
    // Errors are compared whole, so wording and line number both matter. A block still open when
    // the text ends is reported without a line. In the case with a POPUP and a single END, that
    // END closes the popup and leaves the menu open.
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
            {"DIALOG 1 0 0 10 10\nSTYLE WS_POPUP | WS_NONSENSE\nEND\n", "line 2: unknown flag WS_NONSENSE"},
            {"DIALOG 1 0 0 10 10\nCAPTION \"open\nEND\n", "line 2: a text without its closing quote"},
            {"DIALOG 1 0 0 10 10\n", "a DIALOG without END"},
            {"END\n", "line 1: END without DIALOG or MENU"},
            {"MENU 5\nMENUITEM \"x\", 1, BOLD\nEND\n", "line 2: unknown menu option BOLD"},
            {"MENU 5\nPOPUP \"x\"\nMENUITEM \"y\", 1\nEND\n", "a MENU without END"},
            {"MENU 5\nPOPUP \"x\"\nEND\nEND\n", "line 3: a POPUP without items"},
            {"DIALOG 70000 0 0 10 10\nEND\n", "line 1: a number out of range: 70000"},
            {"DIALOG 1 0 0 10\nEND\n", "line 1: a number expected"},
            {"DIALOG 1 0 0 10 10\nCONTROL \"OK\", 1, Button, WS_TABSTOP, 1, 2, 3\nEND\n", "line 2: a comma expected"},
            {"DIALOG 1 0 0 10 10\nDIALOG 2 0 0 10 10\nEND\n", "line 2: unknown keyword DIALOG"},
            {"DIALOG 1 0 0 10 10\nWIDTH 4\nEND\n", "line 2: unknown keyword WIDTH"},
            {"BITMAP 5 \"a.bmp\" extra\n", "line 1: more than expected at the end"},
            {"DIALOG 1 0 0 10 10 $\nEND\n", "line 1: unexpected character '$'"},
            // One kind and name twice: the second would silently shadow the first.
            {"BITMAP 5 \"a.bmp\"\nICON 5 \"b.bmp\"\nBITMAP 5 \"c.bmp\"\n", "line 3: a second BITMAP 5"},
            {"DIALOG IDD_A 0 0 10 10\nEND\nDIALOG IDD_A 0 0 10 10\nEND\n", "line 3: a second DIALOG IDD_A"},
            {"MENU 5\nMENUITEM \"x\", 1\nEND\nMENU 5\nMENUITEM \"y\", 2\nEND\n", "line 4: a second MENU 5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A new script and error for each case, so nothing left by one text can affect the next.
        platform::ui::ResourceScript script;
        std::string error;
        EXPECT_FALSE(platform::ui::parseResourceScript(c.text, script, error));
        EXPECT_EQ(error, c.error);
    }
}

// A control is a visible child unless its styles say NOT WS_VISIBLE; NOT only takes a flag away.
TEST(Resources, ControlStylesTakenAwayWithNot)
{
    // Expected values start from WS_CHILD | WS_VISIBLE. For "WS_TABSTOP | NOT WS_TABSTOP" the flag
    // is added and removed again, leaving just that start.
    struct Case {
        const char* styles;
        DWORD style;
    } cases[] = {
            {"SS_BITMAP", WS_CHILD | WS_VISIBLE | SS_BITMAP},
            {"SS_BITMAP | NOT WS_VISIBLE", WS_CHILD | SS_BITMAP},
            {"NOT WS_VISIBLE | WS_TABSTOP", WS_CHILD | WS_TABSTOP},
            {"WS_TABSTOP | NOT WS_TABSTOP", WS_CHILD | WS_VISIBLE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.styles);
        const std::string text =
                std::string("DIALOG 1 0 0 10 10\nCONTROL \"\", 5, Static, ") + c.styles + ", 1, 2, 3, 4\nEND\n";
        platform::ui::ResourceScript script;
        std::string error;
        ASSERT_TRUE(platform::ui::parseResourceScript(text, script, error)) << error;
        EXPECT_EQ(script.dialogs.at(0).description.items.at(0).style, c.style);
    }
    platform::ui::ResourceScript script;
    std::string error;
    // NOT works in a CONTROL's styles, but a dialog's STYLE line with it is refused.
    EXPECT_FALSE(platform::ui::parseResourceScript("DIALOG 1 0 0 10 10\nSTYLE WS_POPUP | NOT WS_VISIBLE\nEND\n",
                                                   script, error));
}

TEST(Resources, LookupByIdNameAndModule)
{
    UiDevice device;
    HINSTANCE module = kxUiTestResources();
    EXPECT_NE(FindResourceW(module, MAKEINTRESOURCE(4100), RT_DIALOG), nullptr);
    // "#4100" is the text form of the number 4100, so it has to find a dialog just as
    // MAKEINTRESOURCE does.
    EXPECT_NE(FindResourceW(module, u"#4100", RT_DIALOG), nullptr);
    EXPECT_NE(FindResourceW(module, u"idd_extended", RT_DIALOG), nullptr);
    // The error tells what was missing: a known type without that name, a type the module lacks
    // altogether, or a handle that is no module.
    struct Case {
        HMODULE module;
        LPCWSTR name;
        LPCWSTR type;
        DWORD error;
    } failures[] = {
            {module, MAKEINTRESOURCE(4101), RT_DIALOG, ERROR_RESOURCE_NAME_NOT_FOUND},
            {module, u"IDD_MISSING", RT_DIALOG, ERROR_RESOURCE_NAME_NOT_FOUND},
            {module, MAKEINTRESOURCE(1), MAKEINTRESOURCE(9), ERROR_RESOURCE_TYPE_NOT_FOUND},  // no accelerators
            {reinterpret_cast<HMODULE>(0x1234), MAKEINTRESOURCE(4100), RT_DIALOG, ERROR_INVALID_HANDLE},
    };
    for (const Case& c : failures) {
        // The first two cases expect the same code; without this reset the second could pass on
        // the value left by the first.
        SetLastError(0);
        EXPECT_EQ(FindResourceW(c.module, c.name, c.type), nullptr);
        EXPECT_EQ(GetLastError(), c.error);
    }
    HBITMAP bitmap = LoadBitmapW(module, MAKEINTRESOURCE(13650));
    ASSERT_NE(bitmap, nullptr);
    // Zeroed first, so if GetObjectW fills nothing in, the width stays 0 and the check fails.
    BITMAP bm {};
    GetObjectW(bitmap, sizeof(bm), &bm);
    EXPECT_EQ(bm.bmWidth, 16);
    DeleteObject(bitmap);
    HICON icon = LoadIconW(module, u"IDI_WARNING");
    EXPECT_NE(icon, nullptr);
    DestroyIcon(icon);

    // The current resource module is where unnamed lookups go.
    HINSTANCE previous = platform::ui::setCurrentResourceModule(module);
    EXPECT_NE(FindResourceW(nullptr, MAKEINTRESOURCE(4100), RT_DIALOG), nullptr);
    // With no current module the same lookup must fail, which shows that the success above came
    // from the setting. The checks here are non-fatal, so the restoring call below is still
    // reached when one fails.
    platform::ui::setCurrentResourceModule(nullptr);
    EXPECT_EQ(FindResourceW(nullptr, MAKEINTRESOURCE(4100), RT_DIALOG), nullptr);
    platform::ui::setCurrentResourceModule(previous);
}
