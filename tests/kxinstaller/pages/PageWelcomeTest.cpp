// The welcome page over its real logic: what each kind of run offers (texts, option buttons, the
// wipe check box, details), the Next caption following the choice, the uninstall question, the
// restore of a full backup with Backspace editing its path, and the side banner.
#include "kxinstaller/pages/PageTestSupport.h"
#include "source/kx/core/model/project/InstallData.h"
#include "source/kx/installer/pages/CPageWelcome.h"
#include "source/kx/instlogic/pages/PageWelcomeLogic.h"
#include "source_vk/vkUiUtils/CMessageBoxDlg.h"
#include "source_vk/vkUiUtils/ScreenTypes.h"
#include "source_vk/vkUiUtils/openfile/OpenFileDlgBase.h"
#include "source/kx/installer/TextViewerDlgs.h"

using namespace pagetest;
using dlgtest::Script;

namespace {

// Runs the welcome page over its real logic while the licence and end pages keep the wizard
// fixture's fakes. PageFixture::SetUp clears the fake maker for PAGE_WELCOME only after
// WizardFixture::SetUp has run. The tests share one pattern: set the properties, choose the pages
// and mode with usePages, build the wizard, queue a Script, then call DoModal, during which the
// steps run.
class WelcomePage : public PageFixture {
protected:
    WelcomePage() : PageFixture({PAGE_WELCOME}) { }
    void TearDown() override
    {
        // The stored banners belong to the class and not to a page object, so a picture stored by
        // one test would still be there for the next one.
        CPageWelcome::forgetBanners();
        PageFixture::TearDown();
    }
    // Writes to the controller held at the time of the call, so a test that makes its own
    // controller has to call this after makeController.
    void setProperty(ProjectProperty id, const char16_t* value)
    {
        controller_->getInstallData()->getProperties().setValue(id, value);
    }
    // Null when the wizard shows a page of another class or no page at all, so callers check it
    // before use.
    CPageWelcome* page(CInstallerWizard& wizard) { return dynamic_cast<CPageWelcome*>(wizard.getPageDialog()); }
};

}  // namespace

TEST_F(WelcomePage, EachKindOfRunOffersItsActions)
{
    const std::u16string change = u"Change", repair = u"Repair", uninstall = u"Uninstall the program";
    const std::u16string none = u"";  // the button hidden
    struct Case {
        const char* what;
        int mode;
        // Value for the AllowWipe property. "Yes" alone does not show the check box: the new
        // installation and change rows have it and still expect the box hidden.
        const char16_t* allowWipe;
        std::u16string first, second;
        // -1 means that neither button is checked, as in a new installation, where both are
        // hidden.
        int checked;  // 0 the first button, 1 the second
        bool wipeShown, wipeEnabled, details;
        std::u16string next;
        // Only the start of the page's text, so a row may stop early: the last row gives just the
        // first words of the message that the row before it spells out further.
        const char16_t* textStart;
    } cases[] = {
            {"new installation", WIZARD_MODE_NEW_INSTALL, u"Yes", none, none, -1, false, false, false, u"Next",
             u"The Field Maps Installer wizard will install Field Maps on your computer.\nClick Next to continue."},
            {"change with repair offered", WIZARD_MODE_CHANGE, u"Yes", change, repair, 0, false, false, false, u"Next",
             u"Welcome to the Field Maps setup maintenance program."},
            {"repair: change stays preselected while updating is possible", WIZARD_MODE_REPAIR, u"Yes", change,
             repair, 0, false, false, false, u"Next", u"Welcome to the Field Maps setup maintenance program."},
            // Nothing may be updated in an uninstallation run: the uninstall button replaces repair.
            {"uninstallation run", WIZARD_MODE_UNINSTALL, u"Yes", change, uninstall, 1, true, true, false,
             u"Uninstall", u"Welcome to the Field Maps setup maintenance program."},
            {"change of a device installation: uninstall moves up, no wipe", WIZARD_MODE_CHANGE_DEVICE_INSTALL, u"Yes",
             change, uninstall, 0, false, false, false, u"Next", u"Welcome to the Field Maps setup maintenance"},
            {"update", WIZARD_MODE_UPDATE, u"Yes", u"Update installed features", u"Add/Remove optional features", 0,
             false, false, false, u"Next",
             u"Welcome to the Field Maps setup update program. This program lets you update or, modify the current "
             u"installation."},
            {"add or remove", WIZARD_MODE_ADD_REMOVE, u"Yes", u"Update installed features",
             u"Add/Remove optional features", 1, false, false, false, u"Next", u"Welcome to the Field Maps setup update"},
            {"broken and not repairable", WIZARD_MODE_REPAIR_BROKEN, u"Yes", u"Repair the program", uninstall, 1, true,
             true, true, u"Uninstall",
             u"Field Maps installation is broken: some files are missing. Field Maps Installer isn't able to repair "
             u"your installation."},
            {"broken, wiping not allowed", WIZARD_MODE_REPAIR_BROKEN, u"No", u"Repair the program", uninstall, 1,
             false, true, true, u"Uninstall", u"Field Maps installation is broken"},
    };
    // Each row gets its own controller, and the property is set between makeController and the
    // wizard's construction so that the page already finds it when it opens.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        makeController(options_);
        setProperty(ProjectProperty::AllowWipe, c.allowWipe);
        usePages({PAGE_WELCOME, PAGE_LICENSE, PAGE_END}, c.mode);
        CInstallerWizard wizard(options_, controller_);
        // The cancel is a step of its own because a failed ASSERT_NE leaves only the lambda it
        // stands in. The second step still runs then, and DoModal can return.
        Script script({[&] {
                           ASSERT_NE(page(wizard), nullptr);
                           // With a start position of 0, rfind can match only at the very
                           // beginning, so 0 means that the text starts with textStart; a mismatch
                           // gives npos.
                           EXPECT_EQ(itemText(wizard, kWelcomeTextId).rfind(c.textStart, 0), 0u)
                                   << narrow(itemText(wizard, kWelcomeTextId));
                           // A hidden button counts as an empty string whatever caption it holds,
                           // which is how the table writes a hidden button.
                           const std::u16string shown[] = {
                                   itemVisible(wizard, kWelcomeFirstOptionId) ? itemText(wizard, kWelcomeFirstOptionId) : none,
                                   itemVisible(wizard, kWelcomeSecondOptionId) ? itemText(wizard, kWelcomeSecondOptionId) : none};
                           EXPECT_EQ(shown[0], c.first);
                           EXPECT_EQ(shown[1], c.second);
                           // itemChecked does not look at visibility, so the -1 of the new
                           // installation also requires that the hidden buttons carry no check
                           // mark.
                           const int checked = itemChecked(wizard, kWelcomeFirstOptionId)    ? 0
                                               : itemChecked(wizard, kWelcomeSecondOptionId) ? 1
                                                                                             : -1;
                           EXPECT_EQ(checked, c.checked);
                           EXPECT_EQ(itemVisible(wizard, kWelcomeWipeId), c.wipeShown);
                           // The enabled state matters only for a visible box. In the row where
                           // wiping is not allowed, wipeEnabled is true but is not compared.
                           if (c.wipeShown) {
                               EXPECT_EQ(itemEnabled(wizard, kWelcomeWipeId), c.wipeEnabled);
                           }
                           EXPECT_EQ(itemVisible(wizard, kWelcomeDetailsId), c.details);
                           // No row sets AllowRestoreFromBackup, so the restore box must stay
                           // hidden even in a new installation.
                           EXPECT_FALSE(itemVisible(wizard, kWelcomeRestoreId));
                           EXPECT_EQ(itemText(wizard, kPageNextId), c.next);
                           EXPECT_TRUE(itemEnabled(wizard, kPageNextId));
                       },
                       [&] { wizard.PostMessage(WM_COMMAND, IDCANCEL, 0); }});
        wizard.DoModal();
    }
}

// The choice on the buttons becomes the run's mode on Next; uninstalling asks first and No stays.
TEST_F(WelcomePage, NextTurnsTheChoiceIntoTheRunsMode)
{
    struct Case {
        const char* what;
        int mode;
        UINT click;  // 0: the preselected button
        // Used only in the rows whose caption is "Uninstall", since the other choices bring up no
        // question.
        bool answerYes;
        // The Next caption once the choice is made. It also decides whether a step that answers
        // the question is queued.
        std::u16string next;
        // False only for the refused uninstall, which must leave both the page and the mode as
        // they were.
        bool movesOn;
        int modeAfter;
    } cases[] = {
            {"change kept", WIZARD_MODE_CHANGE, 0, true, u"Next", true, WIZARD_MODE_CHANGE},
            {"repair chosen", WIZARD_MODE_CHANGE, kWelcomeSecondOptionId, true, u"Repair", true,
             WIZARD_MODE_REPAIR},
            {"add or remove chosen", WIZARD_MODE_UPDATE, kWelcomeSecondOptionId, true, u"Next", true,
             WIZARD_MODE_ADD_REMOVE},
            {"uninstallation run confirmed", WIZARD_MODE_UNINSTALL, 0, true, u"Uninstall", true, WIZARD_MODE_UNINSTALL},
            {"uninstall confirmed", WIZARD_MODE_REPAIR_BROKEN, 0, true, u"Uninstall", true, WIZARD_MODE_UNINSTALL},
            {"uninstall refused", WIZARD_MODE_REPAIR_BROKEN, 0, false, u"Uninstall", false,
             WIZARD_MODE_REPAIR_BROKEN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        makeController(options_);
        usePages({PAGE_WELCOME, PAGE_LICENSE, PAGE_END}, c.mode);
        CInstallerWizard wizard(options_, controller_);
        std::u16string boxText;
        // The steps are collected in a vector because their number depends on the row: three
        // without the uninstall question, four with it.
        std::vector<Script::Step> steps = {[&] {
            if (c.click)
                clickItem(wizard, c.click);
            EXPECT_EQ(itemText(wizard, kPageNextId), c.next);
            clickItem(wizard, kPageNextId);
        }};
        // The answer has to be the step right after the click on Next, because the box is then
        // open and the page change waits for its result. Without this step the box would stay open
        // and the later checks would run too early.
        if (c.next == u"Uninstall")
            steps.push_back(wizardtest::answerBox(boxText, c.answerYes ? IDYES : IDNO));
        // The check is only whether the welcome page was left, not which page came next, since
        // that depends on the new mode. For "repair chosen", WIZARD_MODE_CHANGE must have become
        // WIZARD_MODE_REPAIR by now.
        steps.push_back([&] {
            // A new mode brings the page list of that mode.
            EXPECT_EQ(currentPageId() != PAGE_WELCOME, c.movesOn);
            EXPECT_EQ(controller_->getPageSequence().getWizardMode(), c.modeAfter);
        });
        steps.push_back([&] { wizard.PostMessage(WM_COMMAND, IDCANCEL, 0); });
        Script script(steps);
        wizard.DoModal();
        // boxText is filled by the answering step, so it is compared after the wizard has ended; a
        // box that did not come up leaves it empty and fails here.
        if (c.next == u"Uninstall") {
            EXPECT_EQ(boxText, u"Do you want to completely remove the selected application and all of its features?");
        }
    }
}

// A new installation that may restore a full backup: the check box opens the path, Next waits for
// a path, and Backspace in the path edits it instead of going back.
TEST_F(WelcomePage, RestoringAFullBackupTakesAPathAndBackspaceEditsIt)
{
    setProperty(ProjectProperty::AllowRestoreFromBackup, u"Yes");
    // The licence page comes first so that Backspace has a page to go back to; next() then moves
    // on to the welcome page before the wizard opens.
    usePages({PAGE_LICENSE, PAGE_WELCOME, PAGE_END});
    controller_->getPageSequence().next();
    ASSERT_EQ(currentPageId(), PAGE_WELCOME);
    CInstallerWizard wizard(options_, controller_);
    // Keys sent in one step are checked in the next, which gives the wizard's message loop time to
    // deliver them. The empty second step lets the page's own start finish, as it would otherwise
    // take the focus away from the path edit.
    Script script({
            [&] {
                EXPECT_EQ(itemText(wizard, kWelcomeTextId),
                          u"The Field Maps Installer wizard will install Field Maps on your computer.\nTo restore your "
                          u"settings and jobs select the option below.");
                EXPECT_TRUE(itemVisible(wizard, kWelcomeRestoreId));
                EXPECT_FALSE(itemChecked(wizard, kWelcomeRestoreId));
                EXPECT_TRUE(itemVisible(wizard, kWelcomePathEditId));
                // The path and Browse are shown from the start but stay disabled until the box is
                // checked, while Next is enabled because a plain installation needs no path.
                EXPECT_FALSE(itemEnabled(wizard, kWelcomePathEditId));
                EXPECT_FALSE(itemEnabled(wizard, kWelcomeBrowseId));
                EXPECT_TRUE(itemEnabled(wizard, kPageNextId));
                clickItem(wizard, kWelcomeRestoreId);
                EXPECT_TRUE(controller_->getFullBackupMode());
                EXPECT_TRUE(itemEnabled(wizard, kWelcomePathEditId));
                EXPECT_FALSE(itemEnabled(wizard, kPageNextId));  // no path yet
            },
            [] {},
            [&] {
                // After the page's own start, which focuses the page.
                SetFocus(pageItem(wizard, kWelcomePathEditId));
                platform::ui::typeText(u"\\Backup\\full.7z");
            },
            [&] {
                // The typed text has reached the controller without leaving the edit, and a path
                // that is not empty is enough to enable Next.
                EXPECT_EQ(controller_->getFullBackupPath(), u"\\Backup\\full.7z");
                EXPECT_TRUE(itemEnabled(wizard, kPageNextId));
                // The focus is still in the edit, so this removes the last character: "full.7z"
                // becomes "full.7" and the page stays.
                platform::ui::pressKey(VK_BACK);
            },
            [&] {
                EXPECT_EQ(currentPageId(), PAGE_WELCOME);
                EXPECT_EQ(controller_->getFullBackupPath(), u"\\Backup\\full.7");
                // Outside the edit Backspace goes back.
                SetFocus(pageItem(wizard, kWelcomeRestoreId));
                platform::ui::pressKey(VK_BACK);
            },
            [&] { EXPECT_EQ(currentPageId(), PAGE_LICENSE); },
            [&] { wizard.PostMessage(WM_COMMAND, IDCANCEL, 0); },
    });
    wizard.DoModal();
}

// Browse starts in the folder of the path typed when that folder exists, proposing the path; the
// chosen file comes back with backslashes.
TEST_F(WelcomePage, BrowseStartsFromThePathTypedAndReturnsTheChoice)
{
    // Creates both the folder that the first row expects as the start and the file that each row
    // then chooses.
    device_.write("Backups/full.7z", "7z");
    struct Case {
        const char* what;
        const char16_t* typed;
        // The typed "/Backups/old.7z" gives "\Backups\": the file name is cut off and the slashes
        // are turned, while the proposed name keeps the path as typed.
        const char16_t* startFolder;  // null: the dialog's own start
        std::u16string proposed;
    } cases[] = {
            {"folder there", u"/Backups/old.7z", u"\\Backups\\", u"/Backups/old.7z"},
            {"folder missing", u"/Nowhere/old.7z", nullptr, u""},
            {"nothing typed", u"", nullptr, u""},
    };
    setProperty(ProjectProperty::AllowRestoreFromBackup, u"Yes");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Browse is disabled while the restore box is unchecked, so the mode must be on before the
        // page opens. The controller is the same for all rows, and setting the path again replaces
        // the choice left by the row before.
        controller_->setFullBackupMode(true);
        controller_->setFullBackupPath(c.typed);
        usePages({PAGE_WELCOME, PAGE_LICENSE, PAGE_END});
        CInstallerWizard wizard(options_, controller_);
        CString startFolder;
        Script script({[&] { clickItem(wizard, kWelcomeBrowseId); },
                       [&] {
                           HWND top = DialogStack::top();
                           // FromHandlePermanent finds only windows that already have a C++ object
                           // and makes no temporary wrapper, so the cast sees the real dialog
                           // class or null.
                           auto* dialog = dynamic_cast<OpenFileDlgBase*>(CWnd::FromHandlePermanent(top));
                           ASSERT_NE(dialog, nullptr) << "no open-file dialog";
                           EXPECT_EQ(wizardtest::windowText(top), u"Select a full backup");
                           // Read before setCurrentFolder below changes it, and kept outside the
                           // step because the dialog is gone when it is compared.
                           startFolder = dialog->currentFolder();
                           EXPECT_EQ(wizardtest::windowText(GetDlgItem(top, kOfdNameEditId)), c.proposed);
                           dialog->setCurrentFolder(u"\\Backups");
                           SetWindowTextW(GetDlgItem(top, kOfdNameEditId), u"full.7z");
                           // Posted and not sent, so that this step returns before the dialog
                           // closes; the result is checked in the next step.
                           PostMessageW(top, WM_COMMAND, IDOK, 0);
                       },
                       [&] {
                           EXPECT_EQ(itemText(wizard, kWelcomePathEditId), u"\\Backups\\full.7z");
                           EXPECT_EQ(controller_->getFullBackupPath(), u"\\Backups\\full.7z");
                       },
                       [&] { wizard.PostMessage(WM_COMMAND, IDCANCEL, 0); }});
        wizard.DoModal();
        if (c.startFolder) {
            EXPECT_EQ(startFolder, c.startFolder) << narrow(startFolder.str());
        } else {
            // The dialog's own start folder is not fixed here, only that it is not the folder of
            // the typed path. These rows run after one that chose a file in \Backups, so they also
            // show that the earlier choice does not set the start.
            EXPECT_NE(startFolder, u"\\Backups\\") << narrow(startFolder.str());
        }
    }
}

// Details lists the missing files of a broken installation in the details viewer.
TEST_F(WelcomePage, DetailsOpensTheMissingFilesViewer)
{
    // The broken installation is the mode in which the page shows the Details button.
    usePages({PAGE_WELCOME, PAGE_LICENSE, PAGE_END}, WIZARD_MODE_REPAIR_BROKEN);
    CInstallerWizard wizard(options_, controller_);
    bool shown = false;
    Script script({[&] { clickItem(wizard, kWelcomeDetailsId); },
                   [&] {
                       HWND top = DialogStack::top();
                       // The edit control tells the details viewer from another dialog. The flag
                       // starts false, so the test also fails if this step does not run.
                       shown = GetDlgItem(top, kDetailsEdit) != nullptr;
                       PostMessageW(top, WM_COMMAND, IDOK, 0);
                   },
                   [&] { wizard.PostMessage(WM_COMMAND, IDCANCEL, 0); }});
    wizard.DoModal();
    EXPECT_TRUE(shown);
}

// The banner shows the stored picture of the screen type, stepping every second; without one it
// is hidden, and a picture whose file is missing leaves the page usable.
TEST_F(WelcomePage, TheSideBannerShowsTheStoredPictureOrNothing)
{
    // The empty string stands for no stored picture; the second value is a stored path whose file
    // does not exist.
    for (const char16_t* stored : {u"", u"\\Temp\\gone.bmp"}) {
        SCOPED_TRACE(narrow(stored));
        CPageWelcome::forgetBanners();
        if (*stored)
            CPageWelcome::storeBanner(getScreenType(), stored);
        usePages({PAGE_WELCOME, PAGE_LICENSE, PAGE_END});
        CInstallerWizard wizard(options_, controller_);
        Script script({[&] {
                           ASSERT_NE(page(wizard), nullptr);
                           CBannerWindow& banner = page(wizard)->getBanner();
                           // Visibility follows what is stored and not what could be loaded: for
                           // the missing file the banner is shown, counts 1 and keeps running,
                           // though getImage() is null.
                           EXPECT_EQ(banner.IsWindowVisible() != FALSE, *stored != 0);
                           EXPECT_EQ(banner.getBannerCount(), *stored ? 1u : 0u);
                           EXPECT_EQ(banner.isStopped(), *stored == 0);
                           EXPECT_EQ(banner.getImage(), nullptr);
                           EXPECT_TRUE(itemEnabled(wizard, kPageNextId));
                           // A new screen reloads the banner.
                           page(wizard)->relayoutForScreen();
                           // The reload must replace the list and not add to it: the count stays 1
                           // and does not become 2.
                           EXPECT_EQ(banner.getBannerCount(), *stored ? 1u : 0u);
                       },
                       [&] { wizard.PostMessage(WM_COMMAND, IDCANCEL, 0); }});
        wizard.DoModal();
    }
}

// Next, Back, Cancel and the wizard's end, round after round: every round ends with its page gone.
TEST_F(WelcomePage, LeavingTheWelcomePageRoundAfterRoundNeverHangs)
{
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        // The mode changes every four rounds and leavePage picks the way out by round % 4, so
        // eight rounds cover the four ways in both modes. Round 5, for example, leaves a change
        // run with Back.
        usePages({PAGE_LICENSE, PAGE_WELCOME, PAGE_END}, round % 8 < 4 ? WIZARD_MODE_NEW_INSTALL : WIZARD_MODE_CHANGE);
        // Starting on the second page gives both Back and Next a page to go to.
        controller_->getPageSequence().next();
        CInstallerWizard wizard(options_, controller_);
        // One step is enough, because leavePage itself ends the wizard or posts the cancel.
        Script script({[&] { leavePage(wizard, round); }});
        wizard.DoModal();
        // The wizard object still exists after DoModal, so it can be asked whether it let go of
        // its page.
        EXPECT_EQ(wizard.getPageDialog(), nullptr);
    }
}
