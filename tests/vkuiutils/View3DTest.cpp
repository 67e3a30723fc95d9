// Messages to the field software's 3D view: its lookup by title or registered handle, the counted
// pause and resume, and popup menus tracked with the view paused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/menu/MenuApi.h"
#include "platform/ui/mfc/CMenu.h"
#include "platform/ui/mfc/CWnd.h"
#include "platform/ui/window/InputApi.h"
#include "platform/ui/window/WindowStyles.h"
#include "platform_ui/UiTestSupport.h"
#include "source_vk/vkUiUtils/View3D.h"
#include "vkuiutils/ToolkitTestSupport.h"

namespace {

// What the stand-ins for the 3D view heard, as "<window> pause|resume|activated <wParam>".
std::vector<std::string> viewHeard;

LRESULT viewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    const char* name = message == kPause3DMessage             ? "pause"
                       : message == kResume3DMessage          ? "resume"
                       : message == kDialogActivated3DMessage ? "activated"
                                                              : nullptr;
    if (name) {
        WCHAR title[32] = {};
        GetWindowTextW(window, title, 32);
        viewHeard.push_back((title[0] ? "titled " : "registered ") + std::string(name) + " " + std::to_string(wParam));
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// A top-level stand-in for the 3D view; titled "3DWindow" or untitled.
HWND makeView(bool titled)
{
    EXPECT_TRUE(uitest::registerTestClass(u"KxView3DStandIn", viewProc));
    return CreateWindowExW(0, u"KxView3DStandIn", titled ? u"3DWindow" : u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                           nullptr, nullptr);
}

std::vector<std::string> takeHeard()
{
    // A sent message is recorded during the call, a posted one only once the queue is pumped.
    // Emptying the list afterwards lets the next check see only what came since this one.
    uitest::pump();
    return std::exchange(viewHeard, {});
}

// No handle registered, no count, nothing heard, whatever a test did.
class View3DTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        register3DViewHandleForTests(nullptr);
        viewHeard.clear();
    }
    void TearDown() override
    {
        register3DViewHandleForTests(nullptr);
        // The menu test's hook holds a reference to a local counter of its body, so it must not
        // outlive that test.
        setMenuClickHook(nullptr);
    }
    uitest::UiDevice device_;
};

}  // namespace

TEST_F(View3DTest, FoundByTitleElseByTheRegisteredHandle)
{
    EXPECT_EQ(sendTo3DWindow(kDialogActivated3DMessage, 0, 0), nullptr) << "no view: nowhere";
    postTo3DWindow(kDialogActivated3DMessage, 0);
    // Without a title this window can be reached only through the registered handle.
    HWND registered = makeView(false);
    register3DViewHandleForTests(registered);
    EXPECT_EQ(sendTo3DWindow(kDialogActivated3DMessage, 1, 0), registered);
    HWND titled = makeView(true);
    EXPECT_EQ(sendTo3DWindow(kDialogActivated3DMessage, 2, 0), titled) << "the title comes first";
    postTo3DWindow(kDialogActivated3DMessage, 3);
    // The message posted with wParam 0 while there was no view is absent: it was not kept for a
    // view made later.
    EXPECT_EQ(takeHeard(),
              (std::vector<std::string> {"registered activated 1", "titled activated 2", "titled activated 3"}));
    DestroyWindow(titled);
    DestroyWindow(registered);
    // The handle is still registered here, so the lookup itself has to notice that its window no
    // longer exists.
    EXPECT_EQ(sendTo3DWindow(kDialogActivated3DMessage, 4, 0), nullptr) << "a registered handle that is gone";
}

TEST_F(View3DTest, PausesAreCountedOnlyWithARegisteredHandle)
{
    HWND view = makeView(true);
    // Found by its title, but with no handle registered the counted calls do nothing at all.
    SendPause3D(1);
    PostPause3D(1);
    SendResume3D();
    PostResume3D();
    EXPECT_EQ(getPauseCount(), 0);
    EXPECT_TRUE(takeHeard().empty());

    register3DViewHandleForTests(view);
    // The steps run in order and each starts from the count the one before left. Every pause
    // reaches the view with its own argument. A resume reaches it only when the count is 0
    // afterwards: of two pauses the first resume leaves 1 and is silent, the second leaves 0 and
    // is heard. A resume at 0 stays at 0 and is still heard. A sent resume carries wParam 0, a
    // posted one 1.
    const struct {
        const char* what;
        void (*operation)();
        int count;
        std::vector<std::string> heard;
    } steps[] = {
            {"first pause", [] { SendPause3D(5); }, 1, {"titled pause 5"}},
            {"second pause, posted", [] { PostPause3D(6); }, 2, {"titled pause 6"}},
            {"one resume of two pauses", [] { SendResume3D(); }, 1, {}},
            {"the last resume, sent", [] { SendResume3D(); }, 0, {"titled resume 0"}},
            {"a resume with none left", [] { SendResume3D(); }, 0, {"titled resume 0"}},
            {"a pause again", [] { SendPause3D(7); }, 1, {"titled pause 7"}},
            {"the last resume, posted", [] { PostResume3D(); }, 0, {"titled resume 1"}},
            {"a posted resume with none left", [] { PostResume3D(); }, 0, {"titled resume 1"}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.operation();
        EXPECT_EQ(getPauseCount(), step.count);
        EXPECT_EQ(takeHeard(), step.heard);
    }
    DestroyWindow(view);
}

TEST_F(View3DTest, MenuTrackedWithTheViewPaused)
{
    HWND view = makeView(true);
    CWnd owner;
    ASSERT_TRUE(owner.CreateEx(0, u"Static", u"owner", WS_POPUP | WS_VISIBLE, CRect(0, 0, 100, 100), nullptr, 0));
    int clicks = 0;
    setMenuClickHook([&clicks] { ++clicks; });
    // Takes the message off the owner's queue, so one notice cannot satisfy the check of a later
    // case.
    const auto ownerWasTold = [&owner] {
        MSG msg {};
        return PeekMessageW(&msg, owner.m_hWnd, kMenuTrackedMessage, kMenuTrackedMessage, PM_REMOVE) != FALSE;
    };

    CMenu empty;
    ASSERT_TRUE(empty.CreatePopupMenu());
    EXPECT_EQ(trackMenuWith3DPause(&empty, TPM_RETURNCMD, 10, 10, &owner, nullptr), 0);
    EXPECT_TRUE(takeHeard().empty()) << "a menu without items is not shown";
    EXPECT_FALSE(ownerWasTold());
    EXPECT_EQ(trackMenuWith3DPause(nullptr, TPM_RETURNCMD, 10, 10, &owner, nullptr), 0);

    CMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    menu.AppendMenu(MF_STRING, 31, u"First");
    menu.AppendMenu(MF_STRING, 32, u"Second");
    // 0 stands for no command, which the item numbers 31 and 32 leave free.
    const auto commandPosted = [&owner] {
        MSG msg {};
        return PeekMessageW(&msg, owner.m_hWnd, WM_COMMAND, WM_COMMAND, PM_REMOVE) ? static_cast<int>(msg.wParam) : 0;
    };
    // With TPM_RETURNCMD the result is the chosen item: two downs and return pass 31 and give 32,
    // and nothing is posted. Without it the result only says whether an item was chosen, and its
    // number arrives as WM_COMMAND. The counted case has to stay last, since its pause is never
    // resumed and would silence the resume of any case after it.
    const struct {
        const char* what;
        UINT flags;
        std::vector<int> keys;
        bool counted;  // a counted pause is outstanding
        int result;
        int posted;  // the command the owner is posted
        std::vector<std::string> heard;
        int clicks;
    } cases[] = {
            {"chosen", TPM_RETURNCMD, {VK_DOWN, VK_DOWN, VK_RETURN}, false, 32, 0, {"titled pause 0", "titled resume 0"}, 1},
            {"dismissed", TPM_RETURNCMD, {VK_ESCAPE}, false, 0, 0, {"titled pause 0", "titled resume 0"}, 0},
            {"chosen, posted", 0, {VK_DOWN, VK_RETURN}, false, TRUE, 31, {"titled pause 0", "titled resume 0"}, 1},
            {"dismissed, nothing posted", 0, {VK_ESCAPE}, false, FALSE, 0, {"titled pause 0", "titled resume 0"}, 0},
            {"chosen under a counted pause", TPM_RETURNCMD, {VK_DOWN, VK_RETURN}, true, 31, 0, {"titled pause 0"}, 1},
    };
    // The timer procedure is a plain function pointer, so its lambda can capture nothing; a static
    // is within its reach without a capture.
    static std::vector<int> keys;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.counted) {
            // Until this case no handle is registered, so the earlier cases show that the menu's
            // own pause and resume need only the title.
            register3DViewHandleForTests(view);
            SendPause3D(9);
            // Drops the "titled pause 9" just sent, leaving only the menu's messages to compare.
            takeHeard();
        }
        clicks = 0;
        keys = c.keys;
        // The keys come with a timer, once the menu shows.
        owner.SetTimer(1, 1, [](HWND window, UINT, UINT_PTR id, DWORD) {
            // A timer repeats until it is killed; a second tick would post the keys again.
            KillTimer(window, id);
            for (int key : keys)
                PostMessageW(window, WM_KEYDOWN, static_cast<WPARAM>(key), 0);
        });
        EXPECT_EQ(trackMenuWith3DPause(&menu, c.flags, 10, 10, &owner, nullptr), c.result);
        // Both looks at the owner's queue come before takeHeard, whose pumping could dispatch the
        // messages they search for.
        EXPECT_TRUE(ownerWasTold());
        EXPECT_EQ(commandPosted(), c.posted);
        EXPECT_EQ(takeHeard(), c.heard);
        EXPECT_EQ(clicks, c.clicks);
    }
    EXPECT_EQ(getPauseCount(), 1) << "the menu leaves the counted pause alone";
    owner.DestroyWindow();
    DestroyWindow(view);
}
