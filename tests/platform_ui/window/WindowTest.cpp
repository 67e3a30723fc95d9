/*
 * Checks the rules of window classes and windows: registration and its errors, failed creation,
 * the difference between parent and owner, searches by class and title, subclassing, and painting
 * while redraw is off. Most windows are small popups made by one helper. The subclass procedure
 * and its test share two globals, the replaced procedure and a call count, which the test sets
 * before it changes any text.
 */
#include <thread>

#include "platform/os/system/SystemApi.h"
#include "platform/ui/window/PaintApi.h"
#include "platform_ui/UiTestSupport.h"

using namespace uitest;

namespace {

// The procedure that countingSubclass replaced. It must be set before a message reaches the
// subclass, which passes every message on to it.
WNDPROC originalProc = nullptr;
int subclassCalls = 0;

// Counts only WM_SETTEXT but forwards everything; without the forwarding the window would not
// store its new text.
LRESULT countingSubclass(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_SETTEXT)
        ++subclassCalls;
    return CallWindowProcW(originalProc, window, message, wParam, lParam);
}

// The style has no WS_CHILD, so the window passed in the parent position becomes the owner, not
// the parent.
HWND popup(const WCHAR* cls, const WCHAR* title, HWND owner = nullptr)
{
    return CreateWindowExW(0, cls, title, WS_POPUP, 0, 0, 10, 10, owner, nullptr, nullptr, nullptr);
}

}  // namespace

TEST(WindowClasses, NamesWithoutCaseAndTheErrorsOfRegistration)
{
    UiDevice device;
    HWND button = popup(u"BUTTON", u"b");
    ASSERT_NE(button, nullptr);
    WCHAR name[32] {};
    // The length is that of "Button" without its terminator, and the name comes back as it was
    // registered, not as the caller spelled it.
    EXPECT_EQ(GetClassNameW(button, name, 32), 6);
    EXPECT_EQ(std::u16string(name), u"Button");
    DestroyWindow(button);

    WNDCLASSW wc {};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"KxPanel";
    ASSERT_NE(RegisterClassW(&wc), 0);
    // Differs from the registered name only in case, so it counts as the same class.
    wc.lpszClassName = u"kxpanel";
    EXPECT_EQ(RegisterClassW(&wc), 0);
    EXPECT_EQ(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);
    HWND panel = popup(u"KXPANEL", u"p");
    ASSERT_NE(panel, nullptr);
    // A class cannot be removed while one of its windows exists; the same call succeeds once the
    // panel is destroyed.
    EXPECT_FALSE(UnregisterClassW(u"KxPanel", nullptr));
    EXPECT_EQ(GetLastError(), ERROR_CLASS_HAS_WINDOWS);
    DestroyWindow(panel);
    EXPECT_TRUE(UnregisterClassW(u"KxPanel", nullptr));
    EXPECT_FALSE(UnregisterClassW(u"Button", nullptr));  // built-in classes stay
    EXPECT_EQ(GetLastError(), ERROR_CLASS_DOES_NOT_EXIST);

    // Each row gives creation arguments that must fail and the error they must leave. The first
    // row relies on KxPanel having been unregistered above.
    struct Case {
        const char* name;
        const WCHAR* cls;
        DWORD style;
        HWND parent;
        DWORD error;
    } failures[] = {
            {"unknown class", u"KxPanel", WS_POPUP, nullptr, ERROR_CANNOT_FIND_WND_CLASS},
            {"child without parent", u"Static", WS_CHILD, nullptr, ERROR_TLW_WITH_WSCHILD},
            {"parent that is no window", u"Static", WS_CHILD, reinterpret_cast<HWND>(0x1234),
             ERROR_INVALID_WINDOW_HANDLE},
    };
    for (const Case& c : failures) {
        SCOPED_TRACE(c.name);
        // Clears the error left by earlier calls, so that a creation that fails without setting
        // one is noticed.
        SetLastError(0);
        EXPECT_EQ(CreateWindowExW(0, c.cls, u"", c.style, 0, 0, 1, 1, c.parent, nullptr, nullptr, nullptr), nullptr);
        EXPECT_EQ(GetLastError(), c.error);
    }
}

TEST(Windows, RelationsSearchesAndSubclassing)
{
    UiDevice device;
    HWND top = popup(u"Static", u"Main window");
    HWND owned = popup(u"Static", u"Owned", top);
    // For a child the menu argument is its control id, here 11 and below 12, which GetDlgItem
    // looks up.
    HWND first = CreateWindowExW(0, u"Static", u"1", WS_CHILD, 0, 0, 5, 5, top, reinterpret_cast<HMENU>(11), nullptr,
                                 nullptr);
    HWND second = CreateWindowExW(0, u"Button", u"2", WS_CHILD, 0, 0, 5, 5, top, reinterpret_cast<HMENU>(12), nullptr,
                                  nullptr);
    EXPECT_EQ(GetParent(owned), top);  // the owner of a popup
    EXPECT_EQ(GetParent(first), top);
    EXPECT_EQ(GetWindow(top, GW_CHILD), first);  // creation order
    EXPECT_EQ(GetWindow(first, GW_HWNDNEXT), second);
    // The desktop's first window is the first top-level window, as its first child is.
    EXPECT_NE(GetWindow(GetDesktopWindow(), GW_HWNDFIRST), nullptr);
    EXPECT_EQ(GetWindow(GetDesktopWindow(), GW_HWNDFIRST), GetTopWindow(nullptr));
    EXPECT_FALSE(IsChild(top, GetWindow(GetDesktopWindow(), GW_HWNDFIRST)));
    EXPECT_EQ(GetDlgItem(top, 12), second);
    EXPECT_EQ(GetDlgCtrlID(second), 12);
    EXPECT_TRUE(IsChild(top, second));
    // Owning is not parenthood: GetParent gives top for the owned popup, yet IsChild denies it.
    EXPECT_FALSE(IsChild(top, owned));

    // The class name matches without regard to case. A null argument, as in the next searches,
    // leaves that criterion out.
    EXPECT_EQ(FindWindowW(u"static", u"Main window"), top);
    EXPECT_EQ(FindWindowW(nullptr, u"Owned"), owned);
    EXPECT_EQ(FindWindowW(nullptr, u"1"), nullptr);  // children are not top-level
    for (const WCHAR* other : {u"HHTaskBar", u"Application-Launcher", u"3DWindow", u"Keybord Window"}) {
        EXPECT_EQ(FindWindowW(other, nullptr), nullptr);
        EXPECT_EQ(FindWindowW(nullptr, other), nullptr);
    }

    DWORD process = 0;
    EXPECT_EQ(GetWindowThreadProcessId(second, &process), GetCurrentThreadId());
    EXPECT_EQ(process, GetCurrentProcessId());
    // Asked from another thread, the answer is still the thread that created the window and not
    // the caller.
    std::thread([top] { EXPECT_NE(GetWindowThreadProcessId(top, nullptr), GetCurrentThreadId()); }).join();

    // SetWindowLongPtrW returns the procedure it replaces, which the subclass needs for
    // forwarding.
    originalProc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(first, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(countingSubclass)));
    ASSERT_NE(originalProc, nullptr);
    subclassCalls = 0;
    SetWindowTextW(first, u"changed");
    WCHAR text[16] {};
    GetWindowTextW(first, text, 16);
    EXPECT_EQ(std::u16string(text), u"changed");  // the original procedure still ran
    // Setting the text sends one WM_SETTEXT; reading it back adds nothing to the count.
    EXPECT_EQ(subclassCalls, 1);
    DestroyWindow(top);
    EXPECT_FALSE(IsWindow(owned));  // owned windows go with their owner
    EXPECT_FALSE(IsWindow(second));
}

TEST(Painting, NoPaintWhileRedrawIsOff)
{
    UiDevice device;
    HWND w = CreateWindowExW(0, recordingClass(), u"r", WS_POPUP | WS_VISIBLE, 0, 0, 20, 20, nullptr, nullptr, nullptr,
                             nullptr);
    Recorder::instance().name(w, "w");
    // Gets the first paint done, so that later entries come only from the steps below.
    pump();
    Recorder::instance().clear();
    SendMessageW(w, WM_SETREDRAW, FALSE, 0);
    // Marks the window for painting while redraw is off; the pump must hold the paint back.
    InvalidateRect(w, nullptr, TRUE);
    pump();
    EXPECT_TRUE(Recorder::instance().take().empty());
    SendMessageW(w, WM_SETREDRAW, TRUE, 0);
    // No second InvalidateRect is made, yet the window is painted once redraw is on again.
    pump();
    EXPECT_EQ(Recorder::instance().take(), (std::vector<std::string> {"w:PAINT", "w:ERASEBKGND"}));
    DestroyWindow(w);
}
