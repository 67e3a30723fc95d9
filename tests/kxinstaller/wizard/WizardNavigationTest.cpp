// The wizard over fake page logics: moving between pages with Next and Back (taps and keys), the
// captions and the end page.
#include "kxinstaller/wizard/WizardTestSupport.h"
#include "source/kx/installer/InstallerRun.h"

using namespace wizardtest;
using dlgtest::Script;

namespace {

// Runs a real modal wizard over test pages and checks which page it reaches, what its title and
// menu show and what DoModal returns. Each test prepares the page list in the controller, builds a
// TestWizard over it and sets up a Script, whose steps act and take notes while DoModal blocks;
// most expectations compare those notes afterwards. The order counts: makeController replaces the
// controller, so the page list has to be filled after it and before the wizard runs. The fixture's
// journal counts living pages, which shows whether a closed wizard has released them.
class WizardNavigation : public WizardFixture { };

// The buttons belong to the page's dialog, not to the wizard, so they are looked up afresh through
// the current page at each use. A page dialog must exist, as its pointer is used unchecked.
HWND pageItem(TestWizard& wizard, int id)
{
    return GetDlgItem(wizard.getPageDialog()->m_hWnd, id);
}

// Goes Welcome, License, Welcome, License, Welcome by tap, Backspace, Enter and tap, then tries
// both keys once more with the buttons switched off. The page is noted after each move, so one
// that did nothing or went two pages shows at its own place in the list.
TEST_F(WizardNavigation, NextAndBackByTapsAndKeysMoveThroughThePages)
{
    usePages({PAGE_WELCOME, PAGE_LICENSE, PAGE_INSTALLATION, PAGE_END});
    TestWizard wizard(options_, controller_, journal_);
    std::vector<int> seen;
    std::vector<std::u16string> nextCaptions;
    // Takes the page from the controller's sequence but the caption from the window, so both the
    // wizard's state and what the user sees are recorded.
    auto note = [&] {
        seen.push_back(currentPageId());
        nextCaptions.push_back(windowText(pageItem(wizard, kPageNextId)));
    };
    Script script({
            note,
            [&] { tapWindow(pageItem(wizard, kPageNextId)); },
            note,  // the licence: the next page installs
            [&] { platform::ui::pressKey(VK_BACK); },
            note,
            [&] { platform::ui::pressKey(VK_RETURN); },
            note,
            [&] { tapWindow(pageItem(wizard, kPageBackId)); },
            note,
            // Back hidden: Backspace goes on to the toolkit; Next disabled: Enter posts nothing.
            [&] {
                wizard.testPage()->backVisible = false;
                wizard.testPage()->nextEnabled = false;
                // The switches are plain fields that the page answers with when asked, so the
                // buttons have to be updated before the keys are pressed.
                wizard.testPage()->updateButtons();
                platform::ui::pressKey(VK_BACK);
                platform::ui::pressKey(VK_RETURN);
            },
            note,
            [&] { wizard.PostMessage(WM_COMMAND, IDCANCEL, 0); },
    });
    // The cancel gets through because the test page leaves it to the wizard (handlesCancel is
    // false) and TestQuestions agrees to an exit by default.
    EXPECT_EQ(wizard.DoModal(), IDCANCEL);
    EXPECT_EQ(seen, (std::vector<int> {PAGE_WELCOME, PAGE_LICENSE, PAGE_WELCOME, PAGE_LICENSE, PAGE_WELCOME,
                                       PAGE_WELCOME}));
    EXPECT_EQ(nextCaptions[0], u"Next");
    // Index 1 is the first visit to the licence, the page right before PAGE_INSTALLATION; index 0
    // is the welcome page, which is followed by an ordinary page.
    EXPECT_EQ(nextCaptions[1], u"Install");
    EXPECT_EQ(journal_.alive, 0);
    EXPECT_EQ(wizard.openChildren(), 0);
}

// A page without a dialog (the redistributables' list) would leave nothing to tap: the wizard
// passes it the way it was going, forwards and back.
TEST_F(WizardNavigation, APageWithoutADialogIsPassedInTheDirectionOfTravel)
{
    usePages({PAGE_WELCOME, PAGE_REDISTRIBUTABLES, PAGE_LICENSE});
    TestWizard wizard(options_, controller_, journal_);
    std::vector<int> seen;
    // Notes 0 instead of using pageItem, so a wizard left without a page gives a failed comparison
    // and not a null pointer.
    auto note = [&] { seen.push_back(wizard.getPageDialog() ? currentPageId() : 0); };
    Script script({
            [&] { tapWindow(pageItem(wizard, kPageNextId)); },
            note,
            [&] {
                if (wizard.getPageDialog())
                    tapWindow(pageItem(wizard, kPageBackId));
            },
            note,
            [&] { wizard.PostMessage(WM_COMMAND, IDCANCEL, 0); },
    });
    EXPECT_EQ(wizard.DoModal(), IDCANCEL);
    EXPECT_EQ(seen, (std::vector<int> {PAGE_LICENSE, PAGE_WELCOME}));  // 0: stuck without a page
    EXPECT_EQ(journal_.alive, 0);
}

TEST_F(WizardNavigation, TheCaptionCarriesTheStepOutsideAnUninstallation)
{
    // usePages sets the same new-installation mode in both turns, so only the uninstallMode option
    // differs between them.
    for (bool uninstall : {false, true}) {
        SCOPED_TRACE(uninstall);
        InstallerOptions options;
        options.uninstallMode = uninstall;
        makeController(options);
        usePages({PAGE_WELCOME, PAGE_LICENSE, PAGE_END});
        TestWizard wizard(options_, controller_, journal_);
        std::u16string caption;
        Script script({[&] { caption = windowText(wizard.m_hWnd); },
                       [&] { wizard.PostMessage(WM_COMMAND, IDCANCEL, 0); }});
        wizard.DoModal();
        const std::u16string title = u"Field Maps Installer";
        if (uninstall)
            EXPECT_EQ(caption, title);
        else
            EXPECT_EQ(caption.rfind(title + u" (", 0), 0u) << std::string(caption.begin(), caption.end());
    }
}

// The step of a new installation counts every page of the list, those passed without a dialog
// (the tethering and redistributables pages) too: the position over the pages less one. The
// redistributables page that the feature page finds needed is counted from then on, going on and
// coming back. A change counts by position alone, and the uninstallation chosen on its welcome
// page goes on counting in its own, shorter list.
TEST_F(WizardNavigation, TheStepCountsThePositionInTheList)
{
    // One expected stop: the page, the caption's ending on arrival and the button that leads to
    // the next stop.
    struct Visit {
        int page;
        const char16_t* step;  // after the title, "" for none
        bool back;             // Back is tapped on the page, else Next
    };
    const struct {
        const char* what;
        int mode;
        std::vector<int> pages;
        std::vector<Visit> visits;
    } cases[] = {
            {"new installation",
             WIZARD_MODE_NEW_INSTALL,
             {PAGE_TETHERING, PAGE_PREREQUISITES, PAGE_NEW_VERSION, PAGE_WELCOME, PAGE_LICENSE, PAGE_DEVICE_DESTINATION,
              PAGE_FEATURE_SELECTION, PAGE_CUSTOM_FIRST, PAGE_INSTALLATION, PAGE_END},
             {{PAGE_PREREQUISITES, u"", false},
              {PAGE_NEW_VERSION, u" (2/9)", false},
              {PAGE_WELCOME, u" (3/9)", false},
              {PAGE_LICENSE, u" (4/9)", false},
              {PAGE_DEVICE_DESTINATION, u" (5/9)", false},
              {PAGE_FEATURE_SELECTION, u" (6/10)", false},
              {PAGE_CUSTOM_FIRST, u" (8/10)", true},
              {PAGE_FEATURE_SELECTION, u" (6/10)", true},
              {PAGE_DEVICE_DESTINATION, u" (5/10)", false},
              {PAGE_FEATURE_SELECTION, u" (6/10)", false},
              {PAGE_CUSTOM_FIRST, u" (8/10)", false},
              {PAGE_INSTALLATION, u" (9/10)", false},
              {PAGE_END, u" (10/10)", false}}},
            {"uninstallation chosen in a change",
             WIZARD_MODE_CHANGE,
             {PAGE_TETHERING, PAGE_PREREQUISITES, PAGE_WELCOME, PAGE_LICENSE, PAGE_INSTALLATION, PAGE_END},
             {{PAGE_PREREQUISITES, u"", false},
              {PAGE_WELCOME, u" (2)", false},
              {PAGE_INSTALLATION, u" (1)", false},
              {PAGE_END, u" (2)", false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        makeController(InstallerOptions());
        PageSequence& sequence = controller_->getPageSequence();
        sequence.setWizardMode(c.mode);
        sequence.resetTo(c.pages.front());
        // Inserts from the last page down to the second, because each new page lands directly
        // behind the current one, which stays the first. Going forwards would reverse the list.
        // usePages does the same but takes only an initializer list.
        for (auto it = c.pages.rbegin(); it + 1 != c.pages.rend(); ++it)
            sequence.insertPage(*it);
        TestWizard wizard(options_, controller_, journal_);
        // The feature page finds the redistributables needed, as it does when it offers Next.
        wizard.onNewPage = [&](TestPage& page) {
            if (page.pageId() == PAGE_FEATURE_SELECTION)
                sequence.insertPage(PAGE_REDISTRIBUTABLES);
        };
        std::vector<Visit> seen;
        std::vector<Script::Step> steps;
        for (const Visit& visit : c.visits) {
            // The steps run later, inside DoModal, so each keeps its own copy of its visit.
            steps.push_back([&, visit] {
                const std::u16string caption = windowText(wizard.m_hWnd);
                const std::u16string title = u"Field Maps Installer";
                // Only the page is compared later, so the step text is left null.
                seen.push_back(Visit {currentPageId(), nullptr, visit.back});
                EXPECT_EQ(caption, title + visit.step) << "page " << currentPageId();
                // The caption has been checked by now, still as a change. Controller and sequence
                // must both switch before Next is tapped, so that the next page comes from the
                // uninstallation's list, where PAGE_INSTALLATION is at 1 and the licence is passed
                // over.
                if (visit.page == PAGE_WELCOME && c.mode == WIZARD_MODE_CHANGE) {
                    controller_->setWizardMode(WIZARD_MODE_UNINSTALL);
                    sequence.setWizardMode(WIZARD_MODE_UNINSTALL);
                }
                if (visit.page == PAGE_END)
                    wizard.PostMessage(WM_COMMAND, IDCANCEL, 0);
                else
                    tapWindow(pageItem(wizard, visit.back ? kPageBackId : kPageNextId));
            });
        }
        {
            Script script(steps);
            wizard.DoModal();
        }
        std::vector<int> pages;
        for (const Visit& visit : seen)
            pages.push_back(visit.page);
        std::vector<int> expected;
        for (const Visit& visit : c.visits)
            expected.push_back(visit.page);
        // The captions are checked only in steps that ran; this comparison also catches a run that
        // ended early or took another way.
        EXPECT_EQ(pages, expected);
    }
}

// The end page ends the wizard: 1 after a good installation, else 2; an installer update starts
// the new installer and says so when that fails.
TEST_F(WizardNavigation, TheEndPageEndsTheWizardByTheInstallationsResult)
{
    // An installResult of 0 is a good installation, 3 a failed one. An update returns IDOK only if
    // the installation was good and the copy could be started.
    struct Case {
        const char* what;
        int mode;
        int installResult;
        bool copyExists;
        INT_PTR result;
        bool failureBox;
    } cases[] = {
            {"installed", WIZARD_MODE_NEW_INSTALL, 0, false, IDOK, false},
            {"failed", WIZARD_MODE_NEW_INSTALL, 3, false, IDCANCEL, false},
            {"update, copy starts", WIZARD_MODE_NEWER_INSTALLER, 0, true, IDOK, false},
            {"update, copy missing", WIZARD_MODE_NEWER_INSTALLER, 0, false, IDCANCEL, true},
            {"update, installation failed", WIZARD_MODE_NEWER_INSTALLER, 3, true, IDCANCEL, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        makeController(InstallerOptions());
        usePages({PAGE_END}, c.mode);
        controller_->setInstallResult(c.installResult);
        if (c.copyExists) {
            // Any program of the host stands in for the new installer.
            device_.mkdir("Temp");
            std::filesystem::copy_file("/bin/true", device_.host("Temp/setup2.exe"),
                                       std::filesystem::copy_options::overwrite_existing);
        }
        // Set for plain installations too: the "installed" case has no copy, yet expects IDOK and
        // no box, so the mode must decide whether a start is tried.
        controller_->setSelfUpdate(u"http://127.0.0.1/setup2.exe", 2, u"\\Temp\\setup2.exe");
        TestWizard wizard(options_, controller_, journal_);
        std::u16string box;
        std::vector<Script::Step> steps {[&] { wizard.PostMessage(kWizardNextPageMessage, 0, 0); }};
        // The answering step fails when no box is on top, so it is added only where a box is due.
        if (c.failureBox)
            steps.push_back(answerBox(box, IDOK));
        Script script(std::move(steps));
        EXPECT_EQ(wizard.DoModal(), c.result);
        EXPECT_EQ(box, c.failureBox ? u"Failed to launch the installer of the new version" : u"");
        EXPECT_EQ(wizard.openChildren(), 0);
        EXPECT_EQ(journal_.alive, 0);
        // The device outlives the turn: the copy of "update, copy starts" would otherwise still be
        // there for "update, copy missing". Removing a file that does not exist is no error.
        std::filesystem::remove(device_.host("Temp/setup2.exe"));
    }
}

}  // namespace

namespace {

// The application menu's commands in order (0 for a separator).
std::vector<UINT> menuCommands(TestWizard& wizard)
{
    std::vector<UINT> commands;
    HMENU menu = wizard.getTitleBar().getSlotMenu('A');
    // A slot without a menu gives an empty list, which then fails the comparison.
    for (int i = 0; menu && i < GetMenuItemCount(menu); ++i)
        commands.push_back(GetMenuItemID(menu, i));
    return commands;
}

TEST_F(WizardNavigation, TheMenuOffersTheProxySettingsOnlyWithAProxyConnection)
{
    // The environment and the downloader's switch hold for the whole process, so the destructor
    // resets them however the test ends, for the tests that follow.
    struct Saved {
        ~Saved()
        {
            unsetenv("http_proxy");
            Downloader::setUseSystemProxy(false);
        }
    } saved;
    for (bool proxy : {false, true}) {
        SCOPED_TRACE(proxy);
        makeController(InstallerOptions());
        controller_->getInstallData()->getProperties().setLiveUpdateUrl(u"http://127.0.0.1/up");
        if (proxy)
            setenv("http_proxy", "http://proxy.invalid:3128", 1);
        else
            unsetenv("http_proxy");
        // The previous turn toggled the switch through the menu command; each turn has to start
        // with it off.
        Downloader::setUseSystemProxy(false);
        usePages({PAGE_WELCOME});
        TestWizard wizard(options_, controller_, journal_);
        std::vector<UINT> commands;
        UINT checkedBefore = 0, checkedAfter = 0;
        HWND about = nullptr;
        std::u16string aboutCaption;
        setCurrentController(controller_.get());
        // The current controller is a raw pointer. It is cleared at the end of each turn, before
        // makeController lets go of that controller in the next.
        struct Forget {
            ~Forget() { setCurrentController(nullptr); }
        } forget;
        Script script({[&] {
                           // The deferred initialisation builds the menu (Help goes).
                           MSG msg;
                           // Takes only the wizard's timer messages and leaves the rest queued.
                           // The limit of 100 keeps the test from hanging if Help stays; the
                           // command list then fails instead.
                           for (int i = 0; i < 100 && wizard.findTitleMenuItem(kHelpCommand) >= 0; ++i) {
                               if (PeekMessageW(&msg, wizard.m_hWnd, WM_TIMER, WM_TIMER, PM_REMOVE))
                                   DispatchMessageW(&msg);
                           }
                       },
                       [&] {
                           commands = menuCommands(wizard);
                           HMENU menu = wizard.getTitleBar().getSlotMenu('A');
                           // Without a proxy the item is missing and GetMenuState returns all bits
                           // set, so both check marks are compared only in the proxy turn.
                           checkedBefore = GetMenuState(menu, kWizardUseProxyCommand, MF_BYCOMMAND) & MF_CHECKED;
                           // Sent, not posted: the command has been handled when the check mark is
                           // read again. About is posted, so that this step can end before the box
                           // comes up.
                           wizard.SendMessage(WM_COMMAND, kWizardUseProxyCommand, 0);
                           checkedAfter = GetMenuState(menu, kWizardUseProxyCommand, MF_BYCOMMAND) & MF_CHECKED;
                           // About opens the application's About box over the wizard.
                           wizard.PostMessage(WM_COMMAND, kWizardAboutCommand, 0);
                       },
                       [&] {
                           about = DialogStack::top();
                           WCHAR caption[64] = {};
                           ::GetWindowTextW(about, caption, 64);
                           aboutCaption = caption;
                           // Without the About box another window, perhaps the wizard, may be on
                           // top; it must not get this cancel, and the caption check below reports
                           // the failure.
                           if (aboutCaption.rfind(u"About ", 0) == 0)
                               ::PostMessageW(about, WM_COMMAND, IDCANCEL, 0);
                       },
                       [&] { wizard.PostMessage(WM_COMMAND, IDCANCEL, 0); }});
        wizard.DoModal();
        EXPECT_EQ(aboutCaption.rfind(u"About Field Maps", 0), 0u) << "the About box did not come up";
        if (proxy) {
            EXPECT_EQ(commands, (std::vector<UINT> {kWizardMinimizeCommand, kWizardUseProxyCommand,
                                                    kWizardAboutCommand, 0, IDCANCEL}));
            EXPECT_EQ(checkedBefore, 0u);
            EXPECT_EQ(checkedAfter, static_cast<UINT>(MF_CHECKED));
            EXPECT_TRUE(Downloader::getUseSystemProxy());
        } else {
            EXPECT_EQ(commands, (std::vector<UINT> {kWizardMinimizeCommand, kWizardAboutCommand, 0, IDCANCEL}));
        }
    }
}

}  // namespace
