/*
 * Drives real dialogs and message boxes through their message loops and checks what the caller can
 * observe: message order, focus, command ids, return values and log text. Templates come from
 * okCancelDialog, and dialog procedures are lambdas without captures, so what they share with a
 * test body sits in static variables. Input is posted as key messages, which take effect only once
 * a loop reads them; a modeless test therefore pumps the queue itself, while a modal one posts its
 * keys from inside the dialog procedure. The later tests let a timer inspect or answer a message
 * box while the call that opened it is still blocked.
 */
#include <atomic>
#include <thread>

#include "platform/ui/window/InputApi.h"
#include "platform/ui/window/PaintApi.h"
#include "platform_ui/dialog/DialogTestSupport.h"

using namespace uitest;

namespace {

// Maps the control ids of okCancelDialog to the names used in the expected list. The dialog itself
// falls to the default, and so would a control with a new id, which would then be recorded as
// "dlg" too.
std::string nameById(HWND window)
{
    switch (GetDlgCtrlID(window)) {
    case IDOK:
        return "ok";
    case IDCANCEL:
        return "cancel";
    case 100:
        return "text";
    default:
        return "dlg";
    }
}

// Ends the dialog with the id of the button pressed, so a modal call returns 1 for OK and 2 for
// Cancel. Answering TRUE to WM_INITDIALOG leaves the initial focus to the dialog manager.
INT_PTR quietProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
        EndDialog(dialog, LOWORD(wParam));
        return TRUE;
    }
    return message == WM_INITDIALOG;
}

// Puts one message on each line, so that a failed comparison is printed as a line by line
// difference instead of two long vectors.
std::string joined(const std::vector<std::string>& lines)
{
    std::string out;
    for (const auto& line : lines)
        out += line + "\n";
    return out;
}

// Posts instead of sending, because dialog keys are handled by the loop that takes them off the
// queue, not by the control's window procedure. Posting also reaches a window that belongs to
// another thread.
void key(HWND window, int vk)
{
    PostMessageW(window, WM_KEYDOWN, static_cast<WPARAM>(vk), 0);
    PostMessageW(window, WM_KEYUP, static_cast<WPARAM>(vk), 0);
}

}  // namespace

TEST(DialogMessageOrder, CreationActivationFocusPaintAndDestruction)
{
    UiDevice device;
    const TemplateBytes bytes(okCancelDialog(u"Order", WS_VISIBLE));
    HWND dialog = nullptr;
    {
        // The recorder must outlive DestroyWindow, or the messages of the teardown would be
        // missing from the list. Its scope ends before the comparison, which puts the previous
        // creation hook back.
        RecordEveryWindow recording(nameById);
        Recorder::instance().clear();
        dialog = CreateDialogIndirectParamW(nullptr, bytes.get(), nullptr, quietProc, 0);
        ASSERT_NE(dialog, nullptr);
        // Painting happens when the queue is pumped; without this step the PAINT and ERASEBKGND
        // lines would not appear before the destruction.
        pump();
        DestroyWindow(dialog);
    }
    const std::vector<std::string> expected = {
            "dlg:NCCREATE",
            "dlg:CREATE",
            "dlg:SIZE",
            "dlg:MOVE",
            "dlg:SETFONT",
            // controls are made in template order, visible, with the dialog's font
            "text:NCCREATE",
            "text:CREATE",
            "text:SIZE",
            "text:MOVE",
            "text:SHOWWINDOW",
            "text:SETFONT",
            "ok:NCCREATE",
            "ok:CREATE",
            "ok:SIZE",
            "ok:MOVE",
            "ok:SHOWWINDOW",
            "ok:SETFONT",
            "cancel:NCCREATE",
            "cancel:CREATE",
            "cancel:SIZE",
            "cancel:MOVE",
            "cancel:SHOWWINDOW",
            "cancel:SETFONT",
            "dlg:INITDIALOG",
            // shown and activated: the first tab stop takes the focus
            "dlg:SHOWWINDOW",
            "dlg:NCACTIVATE",
            "dlg:ACTIVATE",
            "ok:SETFOCUS",
            // painted from the back to the front
            "dlg:PAINT",
            "dlg:ERASEBKGND",
            "text:PAINT",
            "text:ERASEBKGND",
            "ok:PAINT",
            "ok:ERASEBKGND",
            "cancel:PAINT",
            "cancel:ERASEBKGND",
            // destroyed: deactivated, then WM_DESTROY down the tree and WM_NCDESTROY
            "dlg:NCACTIVATE",
            "dlg:ACTIVATE",
            "ok:KILLFOCUS",
            "dlg:DESTROY",
            "text:DESTROY",
            "ok:DESTROY",
            "cancel:DESTROY",
            "text:NCDESTROY",
            "ok:NCDESTROY",
            "cancel:NCDESTROY",
            "dlg:NCDESTROY",
    };
    EXPECT_EQ(joined(Recorder::instance().take()), joined(expected));
}

TEST(DialogKeys, TabArrowsEnterAndEscape)
{
    UiDevice device;
    platform::ui::DialogDescription d = okCancelDialog(u"Keys", WS_VISIBLE);
    // Starts a second group. 202 and 203 carry no WS_GROUP and so belong to it, and only 201 is a
    // tab stop, which makes the Tab cycle OK, Cancel, 201.
    d.items.push_back(control(0x80, BS_AUTORADIOBUTTON | WS_TABSTOP | WS_GROUP, 201, u"A", 4, 16, 30, 10));
    d.items.push_back(control(0x80, BS_AUTORADIOBUTTON, 202, u"B", 40, 16, 30, 10));
    d.items.push_back(control(0x80, BS_AUTORADIOBUTTON | WS_DISABLED, 203, u"C", 80, 16, 30, 10));
    const TemplateBytes bytes(d);
    // Static so that the lambda can use it without a capture and still convert to a plain dialog
    // procedure; cleared because it keeps its contents if the test is repeated in one process.
    static std::vector<int> commands;
    commands.clear();
    auto proc = [](HWND, UINT message, WPARAM wParam, LPARAM) -> INT_PTR {
        if (message == WM_COMMAND)
            commands.push_back(LOWORD(wParam));
        return message == WM_INITDIALOG;
    };
    HWND dialog = CreateDialogIndirectParamW(nullptr, bytes.get(), nullptr, proc, 0);
    ASSERT_NE(dialog, nullptr);
    pump();
    // Posts one key to the focused control and empties the queue before returning, so each
    // expectation sees the settled state. A message that IsDialogMessageW has handled must not be
    // dispatched a second time.
    auto drive = [dialog](int vk) {
        key(GetFocus(), vk);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (!IsDialogMessageW(dialog, &msg)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
        }
    };
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, IDOK));
    drive(VK_TAB);
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, IDCANCEL));
    drive(VK_TAB);
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, 201));
    drive(VK_TAB);  // wraps around to the first tab stop
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, IDOK));
    SetFocus(GetDlgItem(dialog, 201));
    drive(VK_DOWN);  // inside the group, checking the radio button reached; the disabled one is skipped
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, 202));
    EXPECT_EQ(IsDlgButtonChecked(dialog, 202), BST_CHECKED);
    // From 202 the next button, 203, is disabled, so the search wraps round to 201. Checking that
    // one clears 202, since both are automatic radio buttons of one group.
    drive(VK_DOWN);
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, 201));
    EXPECT_EQ(IsDlgButtonChecked(dialog, 202), BST_UNCHECKED);
    // Drops whatever the Tab and arrow steps reported, so that the list compared below holds only
    // the results of Enter and Escape.
    commands.clear();
    drive(VK_RETURN);  // not on a push button: the default button
    SetFocus(GetDlgItem(dialog, IDCANCEL));
    drive(VK_RETURN);  // on a push button: that button
    drive(VK_ESCAPE);
    // Makes 202 the default id in place of OK. With the focus on 201, which is no push button,
    // Enter must then report 202.
    SendMessageW(dialog, DM_SETDEFID, 202, 0);
    SetFocus(GetDlgItem(dialog, 201));
    drive(VK_RETURN);
    // In order: Enter on radio button 201 gives the default OK, Enter on Cancel gives Cancel,
    // Escape gives Cancel again, and the last Enter gives the new default.
    EXPECT_EQ(commands, (std::vector<int> {IDOK, IDCANCEL, IDCANCEL, 202}));
    DestroyWindow(dialog);
}

TEST(ModalDialogs, NestedLoopsDisableTheirOwners)
{
    UiDevice device;
    HWND main = CreateWindowExW(0, recordingClass(), u"main", WS_POPUP | WS_VISIBLE, 0, 0, 200, 200, nullptr, nullptr,
                                nullptr, nullptr);
    static const TemplateBytes outer(okCancelDialog(u"Outer"));
    static const TemplateBytes inner(okCancelDialog(u"Inner"));
    static HWND mainWindow = nullptr;
    static std::vector<std::string> seen;
    mainWindow = main;
    seen.clear();
    static DLGPROC innerProc = nullptr;
    // Runs while both modal calls are on the stack: the outer dialog is disabled by the inner call
    // and main by the outer one. The Escape posted here waits in the queue until the inner loop
    // starts, then ends the dialog with IDCANCEL, which is 2.
    innerProc = [](HWND dialog, UINT message, WPARAM wParam, LPARAM) -> INT_PTR {
        if (message == WM_INITDIALOG) {
            HWND outerDialog = GetParent(dialog);
            seen.push_back(std::string("inner: outer ") + (IsWindowEnabled(outerDialog) ? "enabled" : "disabled") +
                           ", main " + (IsWindowEnabled(mainWindow) ? "enabled" : "disabled"));
            key(GetDlgItem(dialog, IDOK), VK_ESCAPE);
            return TRUE;
        }
        return quietProc(dialog, message, wParam, 0);
    };
    auto outerProc = [](HWND dialog, UINT message, WPARAM wParam, LPARAM) -> INT_PTR {
        if (message == WM_INITDIALOG) {
            // Puts off opening the inner dialog until the outer modal loop is running, so the
            // loops really nest instead of the inner one starting during initialisation.
            PostMessageW(dialog, WM_APP, 0, 0);
            return TRUE;
        }
        if (message == WM_APP) {
            // Blocks until the inner dialog has ended. The line recorded next shows that the outer
            // dialog is enabled again by the time the call returns, and the posted Enter then
            // closes it with IDOK.
            const INT_PTR result = DialogBoxIndirectParamW(nullptr, inner.get(), dialog, innerProc, 0);
            seen.push_back("inner gave " + std::to_string(result) + ", outer " +
                           (IsWindowEnabled(dialog) ? "enabled" : "disabled"));
            key(GetDlgItem(dialog, IDOK), VK_RETURN);
            return TRUE;
        }
        return quietProc(dialog, message, wParam, 0);
    };
    const INT_PTR result = DialogBoxIndirectParamW(nullptr, outer.get(), main, outerProc, 0);
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(seen, (std::vector<std::string> {"inner: outer disabled, main disabled", "inner gave 2, outer enabled"}));
    EXPECT_TRUE(IsWindowEnabled(main));
    EXPECT_EQ(GetActiveWindow(), main);
    DestroyWindow(main);
}

TEST(ModalDialogs, AQuitMessageEndsTheLoopAndIsPostedAgain)
{
    UiDevice device;
    const TemplateBytes bytes(okCancelDialog(u"Quit"));
    auto proc = [](HWND, UINT message, WPARAM, LPARAM) -> INT_PTR {
        // The quit is requested before the modal loop has read its first message, so the loop ends
        // without any button being pressed and the call gives -1.
        if (message == WM_INITDIALOG)
            PostQuitMessage(3);
        return message == WM_INITDIALOG;
    };
    EXPECT_EQ(DialogBoxIndirectParamW(nullptr, bytes.get(), nullptr, proc, 0), -1);
    MSG msg;
    // PeekMessageW returns nonzero for WM_QUIT, unlike GetMessageW. The exit code 3 must still be
    // in wParam, so that an enclosing loop could end with it.
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 3u);
}

TEST(MessageBoxes, WithoutADisplayTheDefaultButtonAnswersAndTheTextIsLogged)
{
    UiDevice device;
    struct Case {
        UINT type;
        int answer;
    } cases[] = {
            {MB_OK | MB_ICONERROR, IDOK},        {MB_YESNO | MB_ICONQUESTION, IDYES},
            {MB_YESNO | MB_DEFBUTTON2, IDNO},    {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
            {MB_OKCANCEL | MB_DEFBUTTON4, IDOK},  // no fourth button: the first
    };
    for (const Case& c : cases) {
        // Only one capture of stderr can be active at a time, so each case ends its own before the
        // next begins.
        testing::internal::CaptureStderr();
        EXPECT_EQ(MessageBoxW(nullptr, u"Card full", u"Warning", c.type), c.answer);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find("\"Warning\""), std::string::npos) << log;
        EXPECT_NE(log.find("Card full"), std::string::npos) << log;
    }
}

TEST(MessageBoxes, ABoxOnAWorkerThreadIsModalOverTheMainThreadsDialog)
{
    UiDevice device;
    platform::ui::setMessageBoxesShown(true);
    static std::atomic<int> answer {0};
    static std::atomic<bool> ownerWasDisabled {false};
    static std::thread worker;
    const TemplateBytes bytes(okCancelDialog(u"Main"));
    auto proc = [](HWND dialog, UINT message, WPARAM wParam, LPARAM) -> INT_PTR {
        switch (message) {
        case WM_INITDIALOG:
            // MessageBoxW blocks the worker until the box is answered. The worker then posts
            // WM_APP instead of ending the dialog itself, so that EndDialog runs on the dialog's
            // own thread.
            worker = std::thread([dialog] {
                answer = MessageBoxW(dialog, u"Replace the file?", u"Question", MB_YESNO | MB_ICONQUESTION);
                PostMessageW(dialog, WM_APP, 0, 0);
            });
            // The box appears on another thread at an unknown moment, so the dialog polls for it
            // every 5 ms.
            SetTimer(dialog, 1, 5, nullptr);
            return TRUE;
        case WM_TIMER:
            if (HWND box = FindWindowW(u"Dialog", u"Question"); box && IsWindowVisible(box)) {
                // Stopped at the first sighting, or a later tick would post the keys again.
                KillTimer(dialog, 1);
                ownerWasDisabled = !IsWindowEnabled(dialog);
                // Tab from Yes (the default) to No, then Enter, on the box's own thread.
                key(GetDlgItem(box, IDYES), VK_TAB);
                // Addressed to the No button directly: GetFocus reports the calling thread's
                // focus, not that of the box's thread.
                key(GetDlgItem(box, IDNO), VK_RETURN);
            }
            return TRUE;
        case WM_APP:
            EndDialog(dialog, IDOK);
            return TRUE;
        default:
            return quietProc(dialog, message, wParam, 0);
        }
    };
    EXPECT_EQ(DialogBoxIndirectParamW(nullptr, bytes.get(), nullptr, proc, 0), IDOK);
    // The worker has to be joined before its static std::thread is assigned again or destroyed, as
    // either would terminate the program while it is joinable. After the join its answer is final.
    worker.join();
    platform::ui::setMessageBoxesShown(false);
    EXPECT_TRUE(ownerWasDisabled);
    EXPECT_EQ(answer, IDNO);
}

namespace {

// What a shown message box holds, read once it has painted; then it is closed.
struct ShownBox {
    static inline int iconSize = -1;     // of the icon picture, -1: no icon static
    static inline int staticWidth = 0;   // the icon static's client size
    static inline int staticHeight = 0;
    static inline COLORREF centre = CLR_INVALID;  // the screen's pixel at the icon's centre
    static inline std::u16string iconText;
    static void onCreate(HWND window) { callWhenShown(window, onShown); }
    static void onShown(HWND box, UINT, UINT_PTR id, DWORD)
    {
        // A window timer repeats until it is killed.
        KillTimer(box, id);
        for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
            // The id is tested as well because the low style bits depend on the window class:
            // SS_ICON is 3, and so is BS_AUTOCHECKBOX on a button.
            if ((GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) != SS_ICON || GetDlgCtrlID(child) != 0xFFFF)
                continue;
            iconText = windowText(child);
            RECT client {};
            GetClientRect(child, &client);
            staticWidth = client.right;
            staticHeight = client.bottom;
            auto icon = reinterpret_cast<HICON>(SendMessageW(child, STM_GETICON, 0, 0));
            ICONINFO info {};
            BITMAP bm {};
            // Any failing step gives 0, which stays distinct from the -1 left when no icon static
            // was found.
            iconSize = icon && GetIconInfo(icon, &info) && GetObjectW(info.hbmColor, sizeof(bm), &bm) ? bm.bmWidth : 0;
            // GetIconInfo creates these bitmaps for the caller, who must delete them.
            if (info.hbmColor) {
                DeleteObject(info.hbmColor);
                DeleteObject(info.hbmMask);
            }
            HDC dc = GetDC(child);
            centre = GetPixel(dc, iconSize / 2, iconSize / 2);
            ReleaseDC(child, dc);
        }
        // Reached even when no icon was found, so the blocked MessageBoxW call returns and the
        // expectations can report the failure.
        EndDialog(box, IDOK);
    }
};

}  // namespace

TEST(MessageBoxes, TheIconIsAPictureAtTheScreensIconSize)
{
    struct Screen {
        int width;
        int height;
    } screens[] = {{240, 320}, {480, 640}};
    const UINT icons[] = {MB_ICONHAND, MB_ICONQUESTION, MB_ICONEXCLAMATION, MB_ICONASTERISK};
    for (const Screen& s : screens) {
        UiDevice device(s.width, s.height);
        platform::ui::setMessageBoxesShown(true);
        const auto previous = platform::ui::setWindowCreationHook(ShownBox::onCreate);
        std::vector<COLORREF> centres;
        for (UINT icon : icons) {
            SCOPED_TRACE(std::to_string(s.width) + " " + std::to_string(icon));
            // The fields are static and keep the last box's values. Neither -1 nor "?" can satisfy
            // the checks below, so a box that was never examined fails instead of passing on old
            // results.
            ShownBox::iconSize = -1;
            ShownBox::iconText = u"?";
            EXPECT_EQ(MessageBoxW(nullptr, u"Card full", u"Warning", MB_OK | icon), IDOK);
            const int expected = GetSystemMetrics(SM_CXICON);
            EXPECT_EQ(ShownBox::iconSize, expected);
            EXPECT_GE(ShownBox::staticWidth, expected);
            EXPECT_GE(ShownBox::staticHeight, expected);
            EXPECT_EQ(ShownBox::iconText, u"") << "no character stands for the icon";
            EXPECT_NE(ShownBox::centre, GetSysColor(COLOR_BTNFACE)) << "the picture is drawn";
            centres.push_back(ShownBox::centre);
        }
        // Indices follow the icons array: 0 is MB_ICONHAND and 2 is MB_ICONEXCLAMATION.
        EXPECT_NE(centres[0], centres[2]) << "the error and warning icons differ";
        platform::ui::setWindowCreationHook(previous);
        platform::ui::setMessageBoxesShown(false);
    }
}
