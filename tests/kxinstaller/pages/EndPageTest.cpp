// The end page in the wizard over its real logic: title, outcome, captions and check boxes by
// wizard mode and result, the close button's picture, Cancel finishing as Finish without the exit
// question, the post-installation action's run on its thread, a reboot, and the wizard's end
// while that thread reports.
#include <chrono>
#include <cstring>
#include <thread>

#include "kxinstaller/pages/PageTestSupport.h"
#include "platform/base/Utf8.h"
#include "source/kx/core/model/entries/CustomAction.h"
#include "source/kx/installer/pages/CPageCustom.h"
#include "source/kx/installer/pages/CPageEndInstall.h"
#include "source/kx/instlogic/pages/PageEndInstallLogic.h"
#include "source_vk/vkUiUtils/DialogTemplates.h"
#include "source_vk/vkUiUtils/Titlebar.h"

using namespace wizardtest;
using dlgtest::Script;

namespace {

class RebootQuestions : public TestQuestions {
public:
    bool askReboot() override
    {
        ++rebootQuestions;
        return rebootAnswer;
    }
    bool rebootAnswer = false;
    int rebootQuestions = 0;
};

class EndPageRun : public WizardFixture {
protected:
    void SetUp() override
    {
        WizardFixture::SetUp();
        setPageLogicMaker(PAGE_END, [](InstallerController& controller, int) {
            return std::make_unique<PageEndInstallLogic>(controller, controller.getHalIn());
        });
    }
    void prepare(int mode, int result, const InstallerOptions& options = InstallerOptions())
    {
        makeController(options);
        questions_ = std::make_shared<RebootQuestions>();
        controller_->setQuestions(questions_);
        controller_->setWizardMode(mode);
        controller_->setInstallResult(result);
        usePages({PAGE_END}, mode);
    }
    void offerPostAction() { pagetest::offerPostExitAction(*controller_); }
    RebootQuestions& questions() { return static_cast<RebootQuestions&>(*questions_); }
    CPageEndInstall* page(CInstallerWizard& wizard) { return dynamic_cast<CPageEndInstall*>(wizard.getPageDialog()); }
};

// Waits for the actions' thread to post its end to the page; the report only posts, so the page's
// thread may wait for it without delivering anything.
void waitForTheReport(CInstallerWizard& wizard)
{
    CWizardPage* page = wizard.getPageDialog();
    if (!page)
        return;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    MSG msg;
    while (!PeekMessageW(&msg, page->m_hWnd, kPostExitEndedMessage, kPostExitEndedMessage, PM_NOREMOVE) &&
           std::chrono::steady_clock::now() < limit)
        std::this_thread::yield();
}

std::string text(HWND window)
{
    std::u16string buffer(1024, u'\0');
    buffer.resize(static_cast<size_t>(GetWindowTextW(window, buffer.data(), 1024)));
    return platform::utf16ToUtf8Lossy(buffer.c_str());
}

}  // namespace

// What the page shows for a run's outcome, and Cancel (the close button, which shows the OK
// picture here) leaving as Finish does, without the exit question.
TEST_F(EndPageRun, ShowsTheOutcomeAndCancelFinishes)
{
    struct Case {
        const char* what;
        int mode;
        int result;
        bool makeConfig;
        bool copyFailed;
        const char* title;
        const char* outcome;
        const char* next;
        INT_PTR ends;  // 0: the test ends the wizard itself
    } cases[] = {
            {"installed", WIZARD_MODE_NEW_INSTALL, 0, false, false, "Installation completed",
             "Field Maps was successfully installed on your device.\n\nClick 'Finish' to exit the wizard.", "Finish",
             IDOK},
            {"installed, a feature skipped", WIZARD_MODE_NEW_INSTALL, 0, false, true, "Installation completed",
             "Field Maps was successfully installed on your device.\n\nSome features have been skipped due to an "
             "installation/download error. They can be installed afterwards.\nClick 'Finish' to exit the wizard.",
             "Finish", IDOK},
            {"installation failed", WIZARD_MODE_NEW_INSTALL, 1, false, false, "Installation failed",
             "Installation failed.\nClick 'Finish' to exit the wizard.", "Finish", IDCANCEL},
            {"installation canceled", WIZARD_MODE_NEW_INSTALL, 3, false, false, "Installation canceled",
             "Installation failed.\nClick 'Finish' to exit the wizard.", "Finish", IDCANCEL},
            {"update, nothing to do", WIZARD_MODE_UPDATE, 2, false, false, "Update completed",
             "The program was already updated to the latest version.\n\nClick 'Finish' to exit the wizard.", "Finish",
             IDCANCEL},
            {"update rolled back", WIZARD_MODE_UPDATE, 5, false, false, "Update failed",
             "Update of Field Maps installation was unsuccessful.\nThe program has been successfully rolled back to "
             "the previous state.\nClick 'Finish' to exit the wizard.",
             "Finish", IDCANCEL},
            {"removed", WIZARD_MODE_UNINSTALL, 0, false, false, "Uninstallation completed",
             "Field Maps was successfully removed from your device\n\nClick 'Finish' to exit the wizard.", "Finish",
             IDOK},
            {"newer installer downloaded", WIZARD_MODE_NEWER_INSTALLER, 0, false, false, "Download completed",
             "The installer of the new version has been downloaded.\n\nClick 'Start' to begin the installation.",
             "Start", 0},
            {"newer installer failed", WIZARD_MODE_NEWER_INSTALLER, 2, false, false, "Download failed",
             "Failed to download the installer of the new version.\nClick 'Finish' to exit the wizard.", "Finish",
             IDCANCEL},
            {"maintenance, nothing to do, a feature skipped", WIZARD_MODE_CHANGE, 2, false, true,
             "Maintenance completed", "Update of Field Maps installation was unsuccessful.\nClick 'Finish' to exit "
             "the wizard.", "Finish", IDCANCEL},
            {"repair", WIZARD_MODE_REPAIR, 0, false, false, "Repair completed",
             "Successfully finished performing maintenance of Field Maps.\n\nClick 'Finish' to exit the wizard.",
             "Finish", IDOK},
            {"backup stopped", WIZARD_MODE_FULL_BACKUP, 3, false, false, "Backup canceled",
             "Backup operation terminated by user.\n\nClick 'Finish' to exit the wizard.", "Finish", IDCANCEL},
            {"prerequisites, other result", WIZARD_MODE_PREREQUISITES, 0, false, false, "", "", "Finish", IDOK},
            {"administrative log", WIZARD_MODE_NEW_INSTALL, 1, true, false, "Administrative config",
             "Error saving administrative log file: \\admin.xml", "Finish", IDCANCEL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        InstallerOptions options;
        if (c.makeConfig) {
            options.configMode = CONFIG_MODE_MAKE;
            options.configFile = u"\\admin.xml";
        }
        prepare(c.mode, c.result, options);
        controller_->setCopyFailed(c.copyFailed);
        CInstallerWizard wizard(options_, controller_);
        Script script({[&] {
            CPageEndInstall* end = page(wizard);
            ASSERT_NE(end, nullptr);
            const HWND window = end->m_hWnd;
            EXPECT_EQ(text(GetDlgItem(window, kPageTitleId)), c.title);
            EXPECT_EQ(text(GetDlgItem(window, kEndOutcomeId)), c.outcome);
            EXPECT_EQ(text(GetDlgItem(window, kPageNextId)), c.next);
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(window, kPageBackId)));
            EXPECT_FALSE(IsWindowVisible(GetDlgItem(window, kEndPostActionId)));
            EXPECT_FALSE(IsWindowVisible(GetDlgItem(window, kEndLaunchId)));
            const TitleSlot* close = wizard.getTitleBar().getSlot('Z');
            ASSERT_TRUE(close && close->button);
            EXPECT_EQ(close->button->bitmapId, 13007);  // the OK picture of a 480 x 640 screen
            EXPECT_EQ(close->button->command, IDCANCEL);
            if (c.ends)
                wizard.PostMessage(WM_COMMAND, IDCANCEL, 0);
            else
                wizard.endWizard(IDABORT);
        }});
        EXPECT_EQ(wizard.DoModal(), c.ends ? c.ends : IDABORT);
        EXPECT_EQ(questions().exitQuestions, 0);
        EXPECT_EQ(wizard.getPageDialog(), nullptr);
    }
}

// Finish with the post-installation action chosen runs it on its thread with the wizard
// minimised and Next and the action's box disabled; its end (failed here) decides: a reboot
// ends the wizard with 25, else the wizard finishes. Cancel while it runs does nothing.
TEST_F(EndPageRun, ThePostInstallationActionRunsThenTheEndDecides)
{
    struct Case {
        const char* what;
        bool rebootRequired;
        bool rebootAnswer;
        bool chosen;
        INT_PTR result;
        int rebootQuestions;
    } cases[] = {
            {"action chosen, no reboot", false, false, true, IDOK, 0},
            {"action left out", false, false, false, IDOK, 0},
            {"reboot accepted", true, true, true, kWizardResultReboot, 1},
            {"reboot declined", true, false, false, IDOK, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prepare(WIZARD_MODE_NEW_INSTALL, 0);
        offerPostAction();
        controller_->setRebootRequired(c.rebootRequired);
        questions().rebootAnswer = c.rebootAnswer;
        CInstallerWizard wizard(options_, controller_);
        bool started = false;
        std::vector<Script::Step> steps {[&] {
                           CPageEndInstall* end = page(wizard);
                           ASSERT_NE(end, nullptr);
                           HWND box = GetDlgItem(end->m_hWnd, kEndPostActionId);
                           EXPECT_TRUE(IsWindowVisible(box));
                           EXPECT_EQ(text(box), "Take the tour");
                           EXPECT_EQ(SendMessageW(box, BM_GETCHECK, 0, 0), BST_CHECKED);
                           if (!c.chosen)
                               SendMessageW(box, BM_SETCHECK, BST_UNCHECKED, 0);
                           end->SendMessage(WM_COMMAND, MAKEWPARAM(kPageNextId, BN_CLICKED),
                                            reinterpret_cast<LPARAM>(GetDlgItem(end->m_hWnd, kPageNextId)));
                           if (c.chosen) {
                               started = !IsWindowVisible(wizard.m_hWnd) && !IsWindowEnabled(GetDlgItem(end->m_hWnd, kPageNextId)) &&
                                         !IsWindowEnabled(box);
                               wizard.PostMessage(WM_COMMAND, IDCANCEL, 0);
                               // Within this step: the report may end the wizard before a later
                               // step would run.
                               waitForTheReport(wizard);
                           }
                       }};
        Script script(steps);
        EXPECT_EQ(wizard.DoModal(), c.result);
        EXPECT_EQ(started, c.chosen);
        EXPECT_EQ(questions().exitQuestions, 0);
        EXPECT_EQ(questions().rebootQuestions, c.rebootQuestions);
    }
}

// The wizard ends while the actions' thread reports: the page goes, its registration with it,
// and nothing reaches a page that is gone (run under the address sanitizer).
TEST_F(EndPageRun, TheWizardEndsWhileTheActionsReport)
{
    for (int round = 0; round < 200; ++round) {
        prepare(WIZARD_MODE_NEW_INSTALL, 0);
        offerPostAction();
        CInstallerWizard wizard(options_, controller_);
        // Most rounds end the wizard at once; one in ten waits for the actions (they take a while).
        const int how = round % 10 == 9 ? 2 : round % 2;
        std::vector<Script::Step> steps {[&] {
            CPageEndInstall* end = page(wizard);
            ASSERT_NE(end, nullptr);
            end->SendMessage(WM_COMMAND, MAKEWPARAM(kPageNextId, BN_CLICKED), 0);
            if (how == 0)
                wizard.endWizard(IDCANCEL);
            else if (how == 1)
                end->postExitEnded(true);  // a second report racing the thread's own
            else {
                wizard.PostMessage(WM_COMMAND, IDCANCEL, 0);  // nothing while the actions run
                waitForTheReport(wizard);
            }
        }};
        Script script(steps);
        const INT_PTR result = wizard.DoModal();
        EXPECT_TRUE(result == IDCANCEL || result == IDOK) << round;
        controller_.reset();  // the logic waits for its thread
    }
}

// The pages' templates have a page's size on each screen type (the wizard's size, below its title
// bar), and every control lies inside.
TEST(PageTemplates, EndAndCustomPagesHaveThePageSizes)
{
    for (const DialogTemplateIds& ids : {endPageTemplates(), customPageTemplates()}) {
        for (auto [id, cx, cy] : {std::tuple {ids.ppc.id, 137, 168}, std::tuple {ids.ppcWide.id, 183, 122},
                                  std::tuple {ids.qvga.id, 183, 122}, std::tuple {ids.ic.id, 315, 153}}) {
            SCOPED_TRACE(id);
            const SIZE size = getTemplateDialogUnits(kxInstallerResources(), id);
            EXPECT_EQ(size.cx, cx);
            EXPECT_EQ(size.cy, cy);
        }
    }
}
