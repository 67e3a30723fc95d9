// The wizard over fake page logics: moving between pages with Next and Back (taps and keys), the
// captions and the end page.
#include "kxinstaller/wizard/WizardTestSupport.h"
#include "source/kx/installer/InstallerRun.h"

using namespace wizardtest;
using dlgtest::Script;

namespace {

class WizardNavigation : public WizardFixture { };

HWND pageItem(TestWizard& wizard, int id)
{
    return GetDlgItem(wizard.getPageDialog()->m_hWnd, id);
}

TEST_F(WizardNavigation, NextAndBackByTapsAndKeysMoveThroughThePages)
{
    usePages({PAGE_WELCOME, PAGE_LICENSE, PAGE_INSTALLATION, PAGE_END});
    TestWizard wizard(options_, controller_, journal_);
    std::vector<int> seen;
    std::vector<std::u16string> nextCaptions;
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
                wizard.testPage()->updateButtons();
                platform::ui::pressKey(VK_BACK);
                platform::ui::pressKey(VK_RETURN);
            },
            note,
            [&] { wizard.PostMessage(WM_COMMAND, IDCANCEL, 0); },
    });
    EXPECT_EQ(wizard.DoModal(), IDCANCEL);
    EXPECT_EQ(seen, (std::vector<int> {PAGE_WELCOME, PAGE_LICENSE, PAGE_WELCOME, PAGE_LICENSE, PAGE_WELCOME,
                                       PAGE_WELCOME}));
    EXPECT_EQ(nextCaptions[0], u"Next");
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

// The end page ends the wizard: 1 after a good installation, else 2; an installer update starts
// the new installer and says so when that fails.
TEST_F(WizardNavigation, TheEndPageEndsTheWizardByTheInstallationsResult)
{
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
        controller_->setSelfUpdate(u"http://127.0.0.1/setup2.exe", 2, u"\\Temp\\setup2.exe");
        TestWizard wizard(options_, controller_, journal_);
        std::u16string box;
        std::vector<Script::Step> steps {[&] { wizard.PostMessage(kWizardNextPageMessage, 0, 0); }};
        if (c.failureBox)
            steps.push_back([&] {
                HWND top = DialogStack::top();
                box = windowText(GetDlgItem(top, kBoxTextId));
                PostMessageW(top, WM_COMMAND, IDOK, 0);
            });
        Script script(std::move(steps));
        EXPECT_EQ(wizard.DoModal(), c.result);
        EXPECT_EQ(box, c.failureBox ? u"Failed to launch the installer of the new version" : u"");
        EXPECT_EQ(wizard.openChildren(), 0);
        EXPECT_EQ(journal_.alive, 0);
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
    for (int i = 0; menu && i < GetMenuItemCount(menu); ++i)
        commands.push_back(GetMenuItemID(menu, i));
    return commands;
}

TEST_F(WizardNavigation, TheMenuOffersTheProxySettingsOnlyWithAProxyConnection)
{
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
        Downloader::setUseSystemProxy(false);
        usePages({PAGE_WELCOME});
        TestWizard wizard(options_, controller_, journal_);
        std::vector<UINT> commands;
        UINT checkedBefore = 0, checkedAfter = 0;
        HWND about = nullptr;
        std::u16string aboutCaption;
        setCurrentController(controller_.get());
        struct Forget {
            ~Forget() { setCurrentController(nullptr); }
        } forget;
        Script script({[&] {
                           // The deferred initialisation builds the menu (Help goes).
                           MSG msg;
                           for (int i = 0; i < 100 && wizard.findTitleMenuItem(kHelpCommand) >= 0; ++i) {
                               if (PeekMessageW(&msg, wizard.m_hWnd, WM_TIMER, WM_TIMER, PM_REMOVE))
                                   DispatchMessageW(&msg);
                           }
                       },
                       [&] {
                           commands = menuCommands(wizard);
                           HMENU menu = wizard.getTitleBar().getSlotMenu('A');
                           checkedBefore = GetMenuState(menu, kWizardUseProxyCommand, MF_BYCOMMAND) & MF_CHECKED;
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
