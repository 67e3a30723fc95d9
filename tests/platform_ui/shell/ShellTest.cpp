/*
 * Checks the shell calls of the platform layer: full-screen and input-panel requests,
 * press-and-hold recognition, file type names and icons, and sounds. Each test sets up a UiDevice,
 * and those that read the shell's records reset its state first, so that only their own calls are
 * listed. The tests compare return values with the state or records left behind, which shows that
 * a refused call leaves no trace. The gesture test works through a window procedure that shares
 * its flags and answers with the test through two globals.
 */
#include <string>
#include <vector>

#include "platform/os/files/FileApi.h"
#include "platform/os/system/VirtualClock.h"
#include "platform/ui/gdi/GdiApi.h"
#include "platform/ui/shell/ShellUiApi.h"
#include "platform/ui/window/InputApi.h"
#include "platform_ui/UiTestSupport.h"

using namespace uitest;

namespace {

// Brings the window to the front and empties the queue, so a test starts with the creation
// messages already delivered.
HWND topWindow()
{
    HWND window = CreateWindowExW(0, recordingClass(), u"Shell", WS_POPUP | WS_VISIBLE, 0, 0, 200, 200, nullptr,
                                  nullptr, nullptr, nullptr);
    SetForegroundWindow(window);
    pump();
    return window;
}

// The gesture answer of each pen-down the window receives.
std::vector<DWORD> answers;
DWORD gestureFlags = SHRG_RETURNCMD | SHRG_NOANIMATION;

// Asks for the gesture while the pen-down is being handled, with the flags the running case has
// put in gestureFlags. The point comes from lParam and is therefore in client coordinates, as the
// record's window is this one.
LRESULT gestureProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_LBUTTONDOWN) {
        SHRGINFO info {sizeof(SHRGINFO), window, POINT {LOWORD(lParam), HIWORD(lParam)}, gestureFlags};
        answers.push_back(SHRecognizeGesture(&info));
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

HWND gestureWindow()
{
    // The static runs the registration once, however often a window is made, because registering
    // the same class name twice would fail. Every call still checks the stored result.
    static const bool registered = [] {
        WNDCLASSW wc {};
        wc.lpfnWndProc = gestureProc;
        wc.lpszClassName = u"KxGesture";
        return RegisterClassW(&wc) != 0;
    }();
    EXPECT_TRUE(registered);
    // The window sits at 10, 10 and has no border, so a press at screen 60, 60 arrives as client
    // 50, 50.
    HWND window = CreateWindowExW(0, u"KxGesture", u"Hold", WS_POPUP | WS_VISIBLE, 10, 10, 200, 200, nullptr, nullptr,
                                  nullptr, nullptr);
    SetForegroundWindow(window);
    pump();
    return window;
}

}  // namespace

TEST(Shell, FullScreenAndInputPanelRequestsKeepTheShellsStateAndAreRecorded)
{
    UiDevice device;
    platform::ui::resetShellForTests();
    HWND window = topWindow();
    // The toolkit's full-screen switch: panel down, then task bar and input-panel button hidden.
    EXPECT_TRUE(SHSipPreference(window, SIP_FORCEDOWN));
    EXPECT_TRUE(SHFullScreen(window, SHFS_HIDETASKBAR | SHFS_HIDESIPBUTTON));
    EXPECT_TRUE(SHDoneButton(window, SHDB_HIDE));
    EXPECT_EQ(SHFindMenuBar(window), nullptr);
    platform::ui::ShellState state = platform::ui::getShellState();
    EXPECT_FALSE(state.taskBarShown);
    EXPECT_FALSE(state.sipButtonShown);
    // No request named the start icon, so it must still be shown.
    EXPECT_TRUE(state.startIconShown);
    EXPECT_FALSE(state.inputPanelUp);

    EXPECT_TRUE(SHFullScreen(window, SHFS_SHOWSIPBUTTON));
    EXPECT_TRUE(SHSipPreference(window, SIP_UP));
    // SIP_UNCHANGED succeeds and is recorded, but the panel stays up from the call before.
    EXPECT_TRUE(SHSipPreference(window, SIP_UNCHANGED));
    state = platform::ui::getShellState();
    EXPECT_FALSE(state.taskBarShown) << "bits not named stay as they were";
    EXPECT_TRUE(state.sipButtonShown);
    EXPECT_TRUE(state.inputPanelUp);

    // Refused requests change nothing and are not recorded.
    EXPECT_FALSE(SHFullScreen(window, SHFS_SHOWTASKBAR | SHFS_HIDETASKBAR));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // A bit outside the known flags is refused, just as a show and hide pair for the same item is.
    EXPECT_FALSE(SHFullScreen(window, 0x0100));
    EXPECT_FALSE(SHSipPreference(window, static_cast<SIPSTATE>(9)));
    EXPECT_FALSE(SHDoneButton(window, SHDB_SHOW | SHDB_HIDE));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    DestroyWindow(window);
    // The handle is dead from here on, so even well-formed requests fail, now with the window
    // error instead of the parameter error.
    EXPECT_FALSE(SHFullScreen(window, SHFS_SHOWTASKBAR));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    EXPECT_FALSE(SHSipPreference(window, SIP_DOWN));
    EXPECT_FALSE(SHDoneButton(window, SHDB_SHOW));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    // The refused SHFS_SHOWTASKBAR calls must not have brought the task bar back.
    EXPECT_FALSE(platform::ui::getShellState().taskBarShown);
    // The six accepted requests in call order. Flags are listed combined: hiding the task bar (2)
    // and the panel button (8) gives 0x000A. The menu bar lookup leaves no entry.
    EXPECT_EQ(platform::ui::takeShellRecords(),
              (std::vector<std::string> {"SHSipPreference 2", "SHFullScreen 0x000A", "SHDoneButton 0x0002",
                                         "SHFullScreen 0x0004", "SHSipPreference 0", "SHSipPreference 3"}));
}

TEST(Shell, PressAndHoldIsRecognisedFromThePensTimes)
{
    UiDevice device;
    platform::ui::resetShellForTests();
    // The cases below are built around this time: a hold of 450 passes it and one of 399 does not,
    // while SHRG_LONGDELAY raises it to 800, so that 450 is then too short.
    platform::ui::setTapAndHoldTime(400);
    platform::VirtualClock::enable(1000);
    HWND window = gestureWindow();
    const POINT at {60, 60};
    struct Case {
        const char* what;
        DWORD flags;
        // The lambdas capture nothing, so they convert to plain function pointers and get the
        // point as an argument.
        void (*input)(POINT);
        DWORD expected;
    };
    const Case cases[] = {
            {"a tap", SHRG_RETURNCMD, [](POINT p) { platform::ui::tap(p); }, 0},
            {"held past the time", SHRG_RETURNCMD, [](POINT p) { platform::ui::pressAndHold(p, 450); }, GN_CONTEXTMENU},
            {"released just before it", SHRG_RETURNCMD, [](POINT p) { platform::ui::pressAndHold(p, 399); }, 0},
            {"the long delay doubles it", SHRG_RETURNCMD | SHRG_LONGDELAY,
             [](POINT p) { platform::ui::pressAndHold(p, 450); }, 0},
            {"wobbling within the tolerance", SHRG_RETURNCMD,
             [](POINT p) {
                 platform::ui::pointerDown(p);
                 platform::ui::pointerMove(POINT {p.x + 3, p.y - 3});
                 // The pen has moved by 3 in each direction but stays down for 500, longer than
                 // the 400 needed, so it still counts as held.
                 Sleep(500);
                 platform::ui::pointerUp(p);
             },
             GN_CONTEXTMENU},
            {"dragged away", SHRG_RETURNCMD,
             [](POINT p) {
                 platform::ui::drag(p, POINT {p.x + 40, p.y}, 2);
             },
             0},
            {"still down when asked", SHRG_RETURNCMD, [](POINT p) { platform::ui::pointerDown(p); }, GN_CONTEXTMENU},
    };
    for (const Case& c : cases) {
        answers.clear();
        gestureFlags = c.flags;
        c.input(at);
        // The window asks for the gesture only when the pump delivers the press, after the case's
        // input has been injected. A pen that is not lifted by then counts as held.
        pump();
        // Lifts the pen for the case that leaves it down; otherwise the next case would start with
        // it pressed.
        platform::ui::pointerUp(at);
        pump();
        // The vector has one element, so a press that is lost or answered twice fails as well as a
        // wrong answer.
        EXPECT_EQ(answers, std::vector<DWORD> {c.expected}) << c.what;
    }
    SHRGINFO bad {0, window, POINT {1, 1}, SHRG_RETURNCMD};
    EXPECT_EQ(SHRecognizeGesture(&bad), 0u) << "a record of the wrong size";
    EXPECT_EQ(SHRecognizeGesture(nullptr), 0u);
    platform::VirtualClock::disable();
    DestroyWindow(window);
}

TEST(Shell, EveryFileOfATypeGetsTheSameTypeNameAndIcon)
{
    UiDevice device;
    // The two text files differ in the case of their extension, to show that it does not matter
    // for the type.
    device.write("Docs/readme.TXT", "x");
    device.write("Docs/notes.txt", "y");
    device.write("Docs/job.tjf", "z");
    device.write("Docs/LICENSE", "l");
    struct Case {
        const char16_t* path;
        DWORD attributes;
        UINT flags;
        const char16_t* typeName;
        const char16_t* displayName;
    };
    const Case cases[] = {
            {u"\\Docs", 0, 0, u"Folder", u"Docs"},
            {u"\\Docs\\readme.TXT", 0, 0, u"Text Document", u"readme.TXT"},
            {u"\\Docs\\notes.txt", 0, 0, u"Text Document", u"notes.txt"},
            {u"\\Docs\\job.tjf", 0, 0, u"TJF File", u"job.tjf"},
            {u"\\Docs\\LICENSE", 0, 0, u"File", u"LICENSE"},
            {u"\\Nowhere\\Setup.EXE", FILE_ATTRIBUTE_NORMAL, SHGFI_USEFILEATTRIBUTES, u"Application", u"Setup.EXE"},
            {u"\\Nowhere\\Backups", FILE_ATTRIBUTE_DIRECTORY, SHGFI_USEFILEATTRIBUTES, u"Folder", u"Backups"},
    };
    // Stays -1 until the first text document sets it; the second must then report the same icon
    // index.
    int textIndex = -1;
    for (const Case& c : cases) {
        SHFILEINFOW info {};
        // An assertion rather than an expectation, because the icon handle used below is only
        // filled in on success.
        ASSERT_NE(SHGetFileInfoW(c.path, c.attributes, &info, sizeof(info),
                                 c.flags | SHGFI_TYPENAME | SHGFI_DISPLAYNAME | SHGFI_ICON | SHGFI_SMALLICON),
                  0u);
        EXPECT_EQ(std::u16string(info.szTypeName), c.typeName);
        EXPECT_EQ(std::u16string(info.szDisplayName), c.displayName);
        ICONINFO icon {};
        ASSERT_TRUE(GetIconInfo(info.hIcon, &icon));
        BITMAP picture {};
        GetObjectW(icon.hbmColor, sizeof(picture), &picture);
        EXPECT_EQ(picture.bmWidth, 16);
        EXPECT_EQ(picture.bmHeight, 16);
        // GetIconInfo hands out copies of both bitmaps, which the caller must delete apart from
        // the icon itself.
        DeleteObject(icon.hbmColor);
        DeleteObject(icon.hbmMask);
        EXPECT_TRUE(DestroyIcon(info.hIcon)) << "the caller owns the icon";
        if (std::u16string(c.typeName) == u"Text Document") {
            EXPECT_TRUE(textIndex == -1 || textIndex == info.iIcon);
            textIndex = info.iIcon;
        }
    }
    SHFILEINFOW info {};
    EXPECT_EQ(SHGetFileInfoW(u"\\Docs\\missing.txt", 0, &info, sizeof(info), SHGFI_TYPENAME), 0u);
    // A size one byte short of the structure is refused, although the file exists.
    EXPECT_EQ(SHGetFileInfoW(u"\\Docs\\notes.txt", 0, &info, sizeof(info) - 1, SHGFI_TYPENAME), 0u);
    // A path that climbs above the device's root finds nothing.
    EXPECT_EQ(SHGetFileInfoW(u"\\..\\..\\etc\\passwd", 0, &info, sizeof(info), SHGFI_TYPENAME), 0u);
}

TEST(Shell, SoundsOfFilesThatAreThereAndBeepsAreRecorded)
{
    UiDevice device;
    platform::ui::resetShellForTests();
    device.write("Windows/click.wav", "RIFF");
    EXPECT_TRUE(PlaySoundW(u"\\Windows\\click.wav", nullptr, SND_FILENAME | SND_ASYNC));
    EXPECT_FALSE(PlaySoundW(u"\\Windows\\missing.wav", nullptr, SND_FILENAME | SND_ASYNC));
    // The folder exists, since click.wav was written into it, but a folder is not a sound file.
    EXPECT_FALSE(PlaySoundW(u"\\Windows", nullptr, SND_FILENAME));
    EXPECT_FALSE(PlaySoundW(u"SystemStart", nullptr, SND_ASYNC)) << "only files";
    // A null name asks for the current sound to stop; it succeeds and is recorded as a stop.
    EXPECT_TRUE(PlaySoundW(nullptr, nullptr, 0));
    EXPECT_TRUE(MessageBeep(MB_ICONEXCLAMATION));
    EXPECT_TRUE(MessageBeep(0xFFFFFFFF));
    // Seven calls leave four entries: the missing file, the folder and the sound alias were
    // refused and do not appear.
    EXPECT_EQ(platform::ui::takeShellRecords(),
              (std::vector<std::string> {"PlaySound \\Windows\\click.wav", "PlaySound stop", "MessageBeep 0x00000030",
                                         "MessageBeep 0xFFFFFFFF"}));
}
