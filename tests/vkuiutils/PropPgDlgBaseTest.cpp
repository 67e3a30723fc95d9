// Property pages in a host window: what a page leaves to its owner (showing, counting, title-bar
// buttons, screen changes) and what it tells the owner (Escape, activation).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/screen/VirtualScreen.h"
#include "platform/ui/shell/ShellUiApi.h"
#include "platform/ui/window/InputApi.h"
#include "platform/ui/window/MessageApi.h"
#include "platform/ui/window/WindowApi.h"
#include "platform_ui/UiTestSupport.h"
#include "source_vk/vkUiUtils/CPropPgDlgBase.h"
#include "source_vk/vkUiUtils/DialogStack.h"
#include "source_vk/vkUiUtils/Titlebar.h"
#include "source_vk/vkUiUtils/View3D.h"
#include "vkuiutils/DialogTestTemplates.h"
#include "vkuiutils/ToolkitTestSupport.h"

namespace {

// What the host heard from its page: commands and activation reports.
struct PageHostMessage {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    // Whole vectors of these are compared in the tests, so one check covers the number of
    // messages, their order and both parameters.
    bool operator==(const PageHostMessage&) const = default;
};
// Global because the window procedure is a plain function with no test object at hand. It outlives
// a test, so PageInHost clears it at both ends and tests clear it again just before the step they
// measure.
std::vector<PageHostMessage> pageHostHeard;

LRESULT pageHostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Only these two messages are kept. Tests compare the full vector, so any painting or focus
    // message recorded here would break them.
    if (message == WM_COMMAND || message == kPageActivatedMessage)
        pageHostHeard.push_back({message, wParam, lParam});
    return DefWindowProcW(window, message, wParam, lParam);
}

// Empties the thread's queue and returns. PeekMessageW gives FALSE once nothing is left, where
// GetMessageW would block the test.
void pumpPageMessages()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// The open-dialog count as it stands.
int currentOpenDialogCount()
{
    // The count is read by raising it and then lowering it again. With 2 dialogs open the first
    // call gives 3, so 2 is returned, and the second call puts the stored count back to 2.
    // Dropping that call would make each reading add a dialog.
    const int count = updateOpenDialogCount(true) - 1;
    updateOpenDialogCount(false);
    return count;
}

class HostedTestPage : public CPropPgDlgBase {
public:
    HostedTestPage(const DialogTemplateIds& templates, CWnd* parent) : CPropPgDlgBase(templates, parent) { }
    // The window is destroyed here, while this object is still a whole HostedTestPage for any
    // message that arrives during destruction. A page that was never created has a null m_hWnd and
    // skips the call.
    ~HostedTestPage() override
    {
        if (m_hWnd)
            DestroyWindow();
    }
    // The template id is picked at this moment from the current screen, so the test device must
    // already have its size.
    bool create() { return Create(getScreenTemplateId(templates_), m_pParentWnd) != FALSE; }
    // The key as the loop of the host's dialog hands it over, from the page's edit field.
    bool key(int virtualKey)
    {
        // The message never enters the queue. It is addressed to the edit field, not to the page,
        // and a true result means that the page consumed it.
        MSG msg {::GetDlgItem(m_hWnd, uitest::kTestDialogEdit), WM_KEYDOWN, static_cast<WPARAM>(virtualKey), 0, 0, {}};
        return PreTranslateMessage(&msg) != FALSE;
    }
    RECT editRect() const
    {
        // In screen coordinates, so a move shows up as well as a resize. If the field is not
        // found, the rectangle stays all zero.
        RECT rect {};
        ::GetWindowRect(::GetDlgItem(m_hWnd, uitest::kTestDialogEdit), &rect);
        return rect;
    }
};

// A host window on a screen of the size, holding one page of the templates.
class PageInHost {
public:
    // The device is set up before the host window, and the page object gets no window yet:
    // create() makes it, so a test can take readings beforehand.
    explicit PageInHost(SIZE screen, const DialogTemplateIds& templates = uitest::testPageTemplates())
        : device_(screen.cx, screen.cy)
    {
        EXPECT_TRUE(uitest::registerTestClass(u"KxPageHost", pageHostProc));
        // The host has to be visible. IsWindowVisible also looks at the parents, so under a hidden
        // host a page would count as hidden whatever its own style.
        host_ = CreateWindowExW(0, u"KxPageHost", u"Host", WS_POPUP | WS_VISIBLE, 0, 0, screen.cx, screen.cy, nullptr,
                                nullptr, nullptr, nullptr);
        page = std::make_unique<HostedTestPage>(templates, CWnd::FromHandle(host_));
        pageHostHeard.clear();
    }
    ~PageInHost()
    {
        // The page goes first. Destroying the host takes its child windows with it, and the page
        // object should end its own window while the parent still exists.
        page.reset();
        DestroyWindow(host_);
        pageHostHeard.clear();
    }
    PageInHost(const PageInHost&) = delete;
    PageInHost& operator=(const PageInHost&) = delete;

    HWND host() const { return host_; }
    // Makes the page and runs its deferred initialisation; the size report goes to `shown`.
    bool create(std::string* shown = nullptr)
    {
        // Capture covers both the creation and the pump, so a report from either is caught.
        // Nothing may return before GetCapturedStderr, which ends the capture.
        testing::internal::CaptureStderr();
        const bool made = page->create();
        pumpPageMessages();
        const std::string text = testing::internal::GetCapturedStderr();
        if (shown)
            *shown = text;
        return made;
    }

private:
    // The destructor body has removed page and host by the time these members go, so the windows
    // never outlive the device and theme they were made under.
    uitest::UiDevice device_;
    uitest::SavedTheme theme_;
    HWND host_ = nullptr;

public:
    std::unique_ptr<HostedTestPage> page;
};

}  // namespace

TEST(PropertyPage, StartsHiddenUncountedWithoutTitleBarButtons)
{
    PageInHost fixture(SIZE {320, 240});
    // Read before creation and compared as a difference, so a count left by earlier tests does not
    // matter.
    const int countBefore = currentOpenDialogCount();
    std::string shown;
    ASSERT_TRUE(fixture.create(&shown));
    HWND page = fixture.page->m_hWnd;
    EXPECT_EQ(shown.find("Incorrect dialog size"), std::string::npos) << shown;
    EXPECT_FALSE(IsWindowVisible(page)) << "its owner shows it";
    EXPECT_EQ(currentOpenDialogCount(), countBefore);
    EXPECT_NE(DialogStack::top(), page) << "a page goes on the stack when it is activated";
    for (char letter : std::string("ABCDEFGHIRSTUVWXYZ"))
        EXPECT_FALSE(fixture.page->getTitleBar().hasSlot(letter)) << letter;
    for (int command : {IDOK, IDCANCEL, static_cast<int>(kCloseByTitleCommand), static_cast<int>(kTitleMenuCommand)})
        EXPECT_EQ(GetDlgItem(page, command), nullptr) << command;
    EXPECT_EQ(fixture.page->answerToolkitQuery(0, 0), 3);
    // Runs the page's destructor and with it DestroyWindow, so the count is checked at both ends
    // of the page's life.
    fixture.page.reset();
    EXPECT_EQ(currentOpenDialogCount(), countBefore) << "nor is it taken off when it goes";
}

TEST(PropertyPage, EscapeGoesToTheParentAndEnterIsTaken)
{
    PageInHost fixture(SIZE {320, 240});
    ASSERT_TRUE(fixture.create());
    pageHostHeard.clear();

    EXPECT_TRUE(fixture.page->key(VK_ESCAPE));
    // The low word holds the command and the high word 1, as for an accelerator; a zero lParam
    // means that no control sent it. Nothing is pumped between the key and this check, so the
    // command must have been sent directly, not posted.
    EXPECT_EQ(pageHostHeard, (std::vector<PageHostMessage> {{WM_COMMAND, MAKEWPARAM(IDCANCEL, 1), 0}}));
    EXPECT_TRUE(IsWindow(fixture.page->m_hWnd)) << "the owner decides what Cancel does to its page";

    pageHostHeard.clear();
    EXPECT_TRUE(fixture.page->key(VK_RETURN));
    MSG queued {};
    // A look without removal: a posted command would stay queued, and the pump below would then
    // deliver it to the host's record.
    EXPECT_FALSE(PeekMessageW(&queued, nullptr, WM_COMMAND, WM_COMMAND, PM_NOREMOVE)) << "Enter posts nothing";
    pumpPageMessages();
    EXPECT_TRUE(pageHostHeard.empty());

    // A page with no parent leaves Escape to the dialog's own handling.
    HostedTestPage alone(uitest::testPageTemplates(), nullptr);
    // Asked directly, not through key(), because this page has no window and so no edit field to
    // address.
    EXPECT_FALSE(alone.onEscapeKey());
}

TEST(PropertyPage, ActivationReachesTheParentTheStackAndTheShell)
{
    PageInHost fixture(SIZE {320, 240});
    ASSERT_TRUE(fixture.create());
    HWND page = fixture.page->m_hWnd;
    // The report carries the address of the page object, not its window handle.
    const LPARAM object = reinterpret_cast<LPARAM>(fixture.page.get());
    const struct {
        UINT state;
        bool onStack;
        bool fullScreen;
    } cases[] = {{WA_ACTIVE, true, true}, {WA_INACTIVE, false, false}, {WA_CLICKACTIVE, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        // The host goes on top in each round, so the page can be on top only if this activation
        // put it there. Without it, the page left by the WA_ACTIVE row could still be on top in
        // the WA_INACTIVE row.
        DialogStack::push(fixture.host());
        platform::ui::takeShellRecords();
        pageHostHeard.clear();
        SendMessageW(page, WM_ACTIVATE, MAKEWPARAM(c.state, 0), 0);
        EXPECT_EQ(pageHostHeard, (std::vector<PageHostMessage> {{kPageActivatedMessage, c.state, object}}));
        EXPECT_EQ(DialogStack::top() == page, c.onStack);
        // One matching record is enough, and other shell calls are tolerated. 0x000A is
        // SHFS_HIDETASKBAR (2) together with SHFS_HIDESIPBUTTON (8).
        bool hidden = false;
        for (const std::string& record : platform::ui::takeShellRecords())
            hidden = hidden || record == "SHFullScreen 0x000A";
        EXPECT_EQ(hidden, c.fullScreen) << "task bar and input-panel button hidden for the page";
    }
}

TEST(PropertyPage, LeavesScreenChangesToItsOwner)
{
    PageInHost fixture(SIZE {320, 240});
    ASSERT_TRUE(fixture.create());
    HWND page = fixture.page->m_hWnd;
    const RECT before = fixture.page->editRect();
    // Undoes the size change on every way out, including an ASSERT that returns early. Declared
    // after the fixture, it runs before the page and host are torn down.
    struct ProfileScreenBack {
        ~ProfileScreenBack() { platform::ui::setScreenSize(0, 0); }
    } screenBack;
    ASSERT_TRUE(platform::ui::setScreenSize(480, 640));
    SendMessageW(page, WM_SETTINGCHANGE, kScreenChangeSetting, 0);
    SendMessageW(page, kCheckScreenTypeMessage, 0, 0);
    // Lets anything posted by the two messages run, so an unchanged rectangle means that they were
    // ignored, not that a layout is still waiting.
    pumpPageMessages();
    RECT now = fixture.page->editRect();
    EXPECT_TRUE(EqualRect(&before, &now)) << "no layout of its own";

    fixture.page->relayoutForScreen();  // the owner's call
    const RECT after = fixture.page->editRect();
    EXPECT_FALSE(EqualRect(&before, &after)) << "laid out from the PPC template";
    // The first call moved the page from the QVGA to the PPC layout. The type is still PPC now, so
    // a second call must not shift the field again.
    fixture.page->relayoutForScreen();
    now = fixture.page->editRect();
    EXPECT_TRUE(EqualRect(&after, &now)) << "the same screen type: nothing";
}

TEST(PropertyPage, SizeCheckOfPageTemplates)
{
    const struct {
        const char* what;
        SIZE screen;
        DialogTemplateIds templates;
        const char* report;  // nullptr: none
    } cases[] = {
            {"183 x 122 on QVGA", {320, 240}, uitest::testPageTemplates(), nullptr},
            {"137 x 168 on PPC", {480, 640}, uitest::testPageTemplates(), nullptr},
            {"183 x 137 on QVGA", {320, 240}, uitest::oversizedPageTemplates(),
             "Incorrect dialog size 183 x 137\nRequired size 183 x 122\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row needs a fresh page, since template choice and size check both happen during
        // creation. In the last row the page is 137 high where 122 is required, 15 too many, while
        // the width of 183 fits.
        PageInHost fixture(c.screen, c.templates);
        std::string shown;
        ASSERT_TRUE(fixture.create(&shown));
        if (c.report)
            EXPECT_NE(shown.find(c.report), std::string::npos) << shown;
        else
            EXPECT_EQ(shown.find("Incorrect dialog size"), std::string::npos) << shown;
        HWND focus = GetFocus();
        EXPECT_TRUE(focus == fixture.page->m_hWnd || IsChild(fixture.page->m_hWnd, focus))
                << "the page takes the focus after its check";
    }
}
