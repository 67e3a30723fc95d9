// Every way out of the wizard leaves nothing behind: the page goes before the wizard (its child
// count back at 0, no close left waiting for it), the task bar is shown again and no dialog stays
// open; and the ways that keep the wizard open keep its page.
#include "kxinstaller/wizard/WizardTestSupport.h"
#include "source_vk/vkUiUtils/DialogStack.h"

using namespace wizardtest;
using dlgtest::Script;

namespace {

class WizardExit : public WizardFixture {
protected:
    void SetUp() override
    {
        WizardFixture::SetUp();
        taskbar_ = makeClassWindow(u"HHTaskBar", DefWindowProcW, WS_POPUP | WS_VISIBLE);
    }
    void TearDown() override
    {
        DestroyWindow(taskbar_);
        UnregisterClassW(u"HHTaskBar", nullptr);  // the task bar tests register their own
        WizardFixture::TearDown();
    }
    HWND taskbar_ = nullptr;
};

TEST_F(WizardExit, EveryWayOutRemovesThePageFirstAndLeavesNothingOpen)
{
    enum How { CANCEL, NEXT_ON_END, PAGE_ENDS };
    struct Case {
        const char* what;
        int page;
        How how;
        int code;
        INT_PTR result;
        int exitQuestions;
    } cases[] = {
            {"Cancel", PAGE_WELCOME, CANCEL, 0, IDCANCEL, 1},
            {"the end page", PAGE_END, NEXT_ON_END, 0, IDOK, 0},
            {"a page ends with 1", PAGE_INSTALLATION, PAGE_ENDS, 1, 1, 0},
            {"a page ends with 2", PAGE_PREREQUISITES, PAGE_ENDS, 2, 2, 0},
            {"the end page ends with 25", PAGE_END, PAGE_ENDS, 25, 25, 0},
            {"the end page ends with 26", PAGE_END, PAGE_ENDS, 26, 26, 0},
            {"Cancel without a page", PAGE_USERS, CANCEL, 0, IDCANCEL, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        journal_ = PageJournal();
        makeController(InstallerOptions());
        questions_->exitAnswer = c.page != PAGE_USERS;  // without a page nothing is asked at all
        usePages({c.page});
        TestWizard wizard(options_, controller_, journal_);
        bool taskbarHidden = false;
        HWND pageWindow = nullptr;
        HWND wizardWindow = nullptr;
        bool messageParent = false;
        std::u16string caption;
        Script script({[&] {
            wizardWindow = wizard.m_hWnd;
            messageParent = getMessageParentWindow() == wizard.m_hWnd;
            taskbarHidden = !IsWindowVisible(taskbar_);
            caption = windowText(wizard.m_hWnd);
            pageWindow = wizard.getPageDialog() ? wizard.getPageDialog()->m_hWnd : nullptr;
            if (c.how == CANCEL)
                wizard.PostMessage(WM_COMMAND, IDCANCEL, 0);
            else if (c.how == NEXT_ON_END)
                wizard.PostMessage(kWizardNextPageMessage, 0, 0);
            else
                wizard.getPageDialog()->getWizard()->endWizard(c.code);
        }});
        EXPECT_EQ(wizard.DoModal(), c.result);
        EXPECT_EQ(questions_->exitQuestions, c.exitQuestions);
        EXPECT_TRUE(taskbarHidden);
        EXPECT_TRUE(IsWindowVisible(taskbar_));
        EXPECT_EQ(wizard.getPageDialog(), nullptr);
        EXPECT_EQ(wizard.openChildren(), 0);
        EXPECT_EQ(wizard.pendingAction(), CDlgBase::PENDING_NONE);
        EXPECT_EQ(wizard.m_hWnd, nullptr);
        EXPECT_EQ(DialogStack::top(), nullptr);
        EXPECT_EQ(journal_.alive, 0);
        // The wizard was the boxes' parent while it ran, and no longer is.
        EXPECT_TRUE(messageParent);
        EXPECT_NE(getMessageParentWindow(), wizardWindow);
        // Without a page the caption stays the template's: the wizard's own template, not another
        // dialog of the module.
        if (c.page == PAGE_USERS) {
            EXPECT_EQ(caption, u"TARVEN Installer");
        } else {
            EXPECT_FALSE(IsWindow(pageWindow));
            const std::string id = std::to_string(c.page);
            EXPECT_EQ(journal_.events, (std::vector<std::string> {"beforeDestroy " + id, "delete " + id}));
        }
    }
}

// Cancel asks the page, then the user, then the page again; each refusal keeps the page.
TEST_F(WizardExit, ACancelThatIsRefusedKeepsTheWizardOnItsPage)
{
    usePages({PAGE_WELCOME, PAGE_LICENSE});
    TestWizard wizard(options_, controller_, journal_);
    std::vector<int> questionsAfter;
    auto cancelAndNote = [&] {
        wizard.SendMessage(WM_COMMAND, IDCANCEL, 0);
        questionsAfter.push_back(questions_->exitQuestions);
        EXPECT_NE(wizard.getPageDialog(), nullptr);
        EXPECT_TRUE(IsWindow(wizard.m_hWnd));
    };
    Script script({
            [&] { wizard.testPage()->handlesCancel = true; },
            cancelAndNote,
            [&] {
                wizard.testPage()->handlesCancel = false;
                questions_->exitAnswer = false;
            },
            cancelAndNote,
            [&] {
                questions_->exitAnswer = true;
                wizard.testPage()->exitAllowed = false;
            },
            cancelAndNote,
            // A page that cannot relaunch with administrative rights ("runas" is refused) stays.
            [&] { EXPECT_FALSE(wizard.getPageDialog()->relaunchAsAdministrator()); },
            // The installation's keep-on-top setting places the wizard above other windows.
            [&] {
                wizard.keepOnTop(true);
                EXPECT_TRUE(wizard.GetExStyle() & WS_EX_TOPMOST);
                wizard.keepOnTop(false);
                EXPECT_FALSE(wizard.GetExStyle() & WS_EX_TOPMOST);
            },
            [&] {
                EXPECT_EQ(currentPageId(), PAGE_WELCOME);
                wizard.testPage()->exitAllowed = true;
                wizard.PostMessage(WM_COMMAND, IDCANCEL, 0);
            },
    });
    EXPECT_EQ(wizard.DoModal(), IDCANCEL);
    EXPECT_EQ(questionsAfter, (std::vector<int> {0, 1, 2}));
    EXPECT_EQ(wizard.openChildren(), 0);
}

}  // namespace
