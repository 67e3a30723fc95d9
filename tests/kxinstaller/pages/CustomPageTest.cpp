// A custom page in the wizard over its real logic: the project's controls laid out inside the
// page, an edit's text stored when it loses the focus, the folder button filling its edit and
// variable, Next and Back gated by the page's scripts, Backspace kept in the edits, and a page
// of a thousand controls placed anywhere.
#include "kxinstaller/wizard/WizardTestSupport.h"
#include "platform/base/Utf8.h"
#include "platform/ui/controls/EditApi.h"
#include "source/kx/core/model/pages/CustomPage.h"
#include "source/kx/core/model/pages/EditBox.h"
#include "source/kx/core/model/pages/LinearLayout.h"
#include "source/kx/core/model/pages/TextView.h"
#include "source/kx/installer/pages/CPageCustom.h"
#include "source/kx/instlogic/pages/PageCustomLogic.h"

using namespace wizardtest;
using dlgtest::Script;

namespace {

// The page with the folder dialog answered by the test.
class AnsweredCustomPage : public CPageCustom {
public:
    using CPageCustom::CPageCustom;
    // Stands in for the folder dialog: a filled answer counts as a chosen folder, an empty one as
    // Cancel.
    bool chooseFolder(CString& path) override
    {
        // Counted before the answer is looked at, so a cancelled dialog counts as well; the cancel
        // row expects 1.
        ++asked;
        // On Cancel the path stays as the caller passed it, and false is the only sign.
        if (answer.empty())
            return false;
        path = answer.c_str();
        return true;
    }
    std::u16string answer;
    int asked = 0;
};

class CustomWizard : public CInstallerWizard {
public:
    using CInstallerWizard::CInstallerWizard;
    // Null when there is no page or the current page is of another type, for example after Next
    // has moved on. The steps ask for it anew instead of keeping the pointer.
    AnsweredCustomPage* customPage() const { return dynamic_cast<AnsweredCustomPage*>(getPageDialog()); }

protected:
    // Swaps in the answered page and leaves everything else of the wizard as it is. The type of
    // the logic decides, not the page number, so every custom page is covered.
    std::unique_ptr<CWizardPage> makePageDialog(int pageId, PageLogic* logic) override
    {
        if (auto* custom = dynamic_cast<PageCustomLogic*>(logic))
            return std::make_unique<AnsweredCustomPage>(custom, this);
        // The pages without custom logic, such as the welcome and end pages around the custom one,
        // stay the wizard's own.
        return CInstallerWizard::makePageDialog(pageId, logic);
    }
};

// Describes one edit of the project; the page makes three controls of it when it is a path. The
// tests find two of them by the id with a suffix: "dir" gives "dir.edit" and "dir.button".
std::shared_ptr<EditBox> editBox(const char16_t* id, const char16_t* variable, bool path)
{
    auto edit = std::make_shared<EditBox>();
    edit->setId(id);
    edit->setText(u"Folder");
    edit->setVariable(variable);
    edit->setIsAPath(path);
    return edit;
}

// Sets up a project with one custom page between the welcome page and the end, so that a step in
// either direction shows in the page number. The controller already stands on the custom page when
// a test starts.
class CustomPageRun : public WizardFixture {
protected:
    void SetUp() override
    {
        // The base comes first, since the lines below use the controller it provides.
        WizardFixture::SetUp();
        auto variable = std::make_shared<InstallerVariable>();
        variable->setName(u"DataDir");
        variable->setPersistent(true);
        // dataDir() reads with the same platform and flag, so it sees this value until a page
        // stores another.
        variable->setValue(PLATFORM_ALL, false, u"\\Data");
        controller_->getInstallData()->add(variable);
        root_->setId(u"root");
        description_->setName(u"Data");
        description_->setTitle(u"Data folder");
        // The layout is still empty here. The tests add their controls to root_ later, before they
        // make a wizard.
        description_->setLayout(root_);
        controller_->getInstallData()->addCustomPage(description_);
        // The name after the bracketed section is the one given by setName, "Data"; the title
        // "Data folder" is only what the page shows.
        controller_->getInstallData()->setCustomPagesSequence(u"[Welcome page]Data;");
        controller_->setTargetPlatform(PLATFORM_WIN32);
        // Puts an empty maker on each custom page number, the last one included, so the page runs
        // on its real logic, the type that makePageDialog looks for.
        for (int id = PAGE_CUSTOM_FIRST; id <= PAGE_CUSTOM_LAST; ++id)
            setPageLogicMaker(id, {});
        usePages({PAGE_WELCOME, PAGE_CUSTOM_FIRST, PAGE_END});
        // Moves from the welcome page to the custom page, where the wizard will open.
        controller_->goNext();
    }
    // Looks the variable up at each call, so it gives the value as stored now.
    CString dataDir() const
    {
        return controller_->getInstallData()->findVariable(u"DataDir")->getValue(PLATFORM_ALL, false);
    }

    // GoogleTest makes a new fixture object for each test, so controls and scripts added in one
    // test don't reach the next.
    std::shared_ptr<LinearLayout> root_ = std::make_shared<LinearLayout>();
    std::shared_ptr<CustomPage> description_ = std::make_shared<CustomPage>();
};

// Converts to UTF-8 so that the tables can use plain literals and a failed check prints readable
// text.
std::string text(CWnd* window)
{
    CString value;
    window->GetWindowText(value);
    return platform::utf16ToUtf8Lossy(value.GetString());
}

}  // namespace

TEST_F(CustomPageRun, EditsAndFolderButtonsSetTheirVariables)
{
    // BROWSE_OK, BROWSE_CANCEL and BROWSE_UNLINKED send the same click; they differ in the button
    // clicked and in the folder dialog's answer.
    enum Act { LEAVE_EDIT, BROWSE_OK, BROWSE_CANCEL, BROWSE_UNLINKED, BACKSPACE };
    struct Case {
        const char* what;
        Act act;
        const char* edit;      // the edit's text afterwards
        const char* variable;  // DataDir afterwards
        // How often the folder dialog was asked for. The button without its edit expects 0: the
        // click ends before the dialog.
        int asked;
    } cases[] = {
            {"leaving the edit stores it", LEAVE_EDIT, "\\Maps", "\\Maps", 0},
            {"a folder chosen", BROWSE_OK, "\\SD Card\\Maps", "\\SD Card\\Maps", 1},
            {"the folder dialog cancelled", BROWSE_CANCEL, "\\Data", "\\Data", 1},
            {"a button without its edit", BROWSE_UNLINKED, "\\Data", "\\Data", 0},
            {"Backspace edits the text", BACKSPACE, "", "", 0},
    };
    // Added once for all the rows; each row builds a new wizard from the same layout.
    root_->addChild(editBox(u"dir", u"DataDir", true));
    root_->addChild(editBox(u"lost", u"Missing", true));  // no variable: a button without an edit
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Earlier rows store other folders, so the variable goes back to its first value before
        // the page is made and fills its edit from it.
        controller_->getInstallData()->findVariable(u"DataDir")->setValue(PLATFORM_ALL, false, u"\\Data");
        CustomWizard wizard(options_, controller_);
        // -1 is no valid count, so a second step that didn't run shows up as a failure.
        int asked = -1;
        std::string edited;
        int pageId = 0;
        // Two steps: the first acts, the second reads the result. The gap between them lets the
        // wizard's loop handle messages that were only posted, which Backspace depends on.
        Script script({[&] {
                           AnsweredCustomPage* page = wizard.customPage();
                           ASSERT_NE(page, nullptr);
                           EXPECT_EQ(text(page->getControl(kPageTitleId)), "Data folder");
                           CWnd* edit = page->getControls().findControlWindow(u"dir.edit");
                           ASSERT_NE(edit, nullptr);
                           RECT area {};
                           // The controls must lie inside the area the page keeps for them, not
                           // merely inside the page.
                           page->getControl(kCustomAreaId, false)->GetWindowRect(&area);
                           RECT placed {};
                           edit->GetWindowRect(&placed);
                           EXPECT_TRUE(placed.left >= area.left && placed.right <= area.right && placed.top >= area.top);
                           // Chosen with forward slashes on purpose: the row expects \SD Card\Maps
                           // in both the edit and the variable, so the separators are converted on
                           // the way.
                           page->answer = u"/SD Card/Maps";
                           CWnd* button = page->getControls().findControlWindow(
                                   c.act == BROWSE_UNLINKED ? u"lost.button" : u"dir.button");
                           ASSERT_NE(button, nullptr);
                           switch (c.act) {
                           case LEAVE_EDIT:
                               // The edit needs the focus first, or there would be none to lose.
                               // Setting the text alone isn't what stores it; moving the focus to
                               // Next is.
                               edit->SetFocus();
                               edit->SetWindowText(u"\\Maps");
                               page->getControl(kPageNextId)->SetFocus();
                               break;
                           case BROWSE_CANCEL:
                               // An empty answer makes chooseFolder() return false, and the case
                               // then runs on into the same click as the others.
                               page->answer.clear();
                               [[fallthrough]];
                           case BROWSE_OK:
                           case BROWSE_UNLINKED:
                               // The command a button sends to its parent when clicked.
                               // SendMessage returns only after the page has handled it, folder
                               // dialog included.
                               page->SendMessage(WM_COMMAND, MAKEWPARAM(button->GetDlgCtrlID(), BN_CLICKED),
                                                 reinterpret_cast<LPARAM>(button->m_hWnd));
                               break;
                           case BACKSPACE:
                               // As the page's loop delivers a key: the page's pre-translation
                               // first. The focused edit holds its whole text selected.
                               edit->SetFocus();
                               // Posted, not sent: a sent message would go straight to the edit
                               // and skip the pre-translation, where a key could be taken as a
                               // command to go back. The WM_CHAR that follows is what deletes the
                               // selected text.
                               edit->PostMessage(WM_KEYDOWN, VK_BACK, 1);
                               edit->PostMessage(WM_CHAR, u'\b', 1);
                               break;
                           }
                       },
                       [&] {
                           AnsweredCustomPage* page = wizard.customPage();
                           ASSERT_NE(page, nullptr);
                           // Read while the wizard is open, because the page and its edit are gone
                           // once it has ended.
                           asked = page->asked;
                           edited = text(page->getControls().findControlWindow(u"dir.edit"));
                           pageId = currentPageId();
                           wizard.endWizard(IDCANCEL);
                       }});
        // Runs the wizard and both steps, and returns after endWizard().
        wizard.DoModal();
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(edited, c.edit);
        // Read after the wizard has closed. In the Backspace row the emptied text has reached the
        // variable by then, so both are empty.
        EXPECT_EQ(platform::utf16ToUtf8Lossy(dataDir().GetString()), c.variable);
        EXPECT_EQ(pageId, PAGE_CUSTOM_FIRST) << "Backspace never goes back";
    }
}

// Next and Back go only when the page's scripts let them.
TEST_F(CustomPageRun, NextAndBackFollowTheScripts)
{
    struct Case {
        const char* what;
        // The script's function gives a number and a text: 0 lets the step happen, 1 refuses it.
        // An empty script lets it happen too.
        const char16_t* nextScript;
        const char16_t* backScript;
        UINT button;
        // A refused step stays on PAGE_CUSTOM_FIRST; an allowed one ends on the neighbour in the
        // button's direction.
        int pageAfter;
    } cases[] = {
            {"no script: Next", u"", u"", kPageNextId, PAGE_END},
            {"no script: Back", u"", u"", kPageBackId, PAGE_WELCOME},
            {"Next refused", u"function execEx() return 1, 'no' end", u"", kPageNextId, PAGE_CUSTOM_FIRST},
            {"Back refused", u"", u"function execEx() return 1, 'no' end", kPageBackId, PAGE_CUSTOM_FIRST},
            {"Next allowed", u"function execEx() return 0, '' end", u"", kPageNextId, PAGE_END},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both scripts are set in every row, the empty ones too, so a refusal from one row doesn't
        // carry over to the next.
        description_->setOnNextScript(c.nextScript);
        description_->setOnBackScript(c.backScript);
        // A row that was allowed to move leaves the controller on another page, so the sequence
        // starts over and goes to the custom page again.
        usePages({PAGE_WELCOME, PAGE_CUSTOM_FIRST, PAGE_END});
        controller_->goNext();
        CustomWizard wizard(options_, controller_);
        int pageAfter = 0;
        Script script({[&] {
                           CWnd* button = wizard.customPage()->getControl(c.button);
                           wizard.customPage()->SendMessage(WM_COMMAND, MAKEWPARAM(c.button, BN_CLICKED),
                                                            reinterpret_cast<LPARAM>(button->m_hWnd));
                       },
                       [&] {
                           // Asks for the page number, not for the custom page, which no longer
                           // exists when the step was allowed.
                           pageAfter = currentPageId();
                           wizard.endWizard(IDCANCEL);
                       }});
        wizard.DoModal();
        EXPECT_EQ(pageAfter, c.pageAfter);
    }
}

// A thousand controls with margins that push them off the page and off the screen, some a
// hundred thousand pixels wide: each window is kept within the page, and Next still goes on.
TEST_F(CustomPageRun, AThousandControlsAnywhere)
{
    // Three controls an edit with its folder button: a thousand controls.
    for (int i = 0; i < 334; ++i) {
        CString id;
        // Gives the ids e0 to e333, so each edit has its own name although all share one variable.
        id.Format(u"e%d", i);
        auto edit = editBox(id.GetString(), u"DataDir", true);
        // The three extremes meet in different mixes: every 35th edit (0, 35, 70) gets both side
        // margins and is stretched to the left and to the right, and every 105th (0, 105, 210,
        // 315) has the top margin as well.
        edit->setMarginTop(i % 3 == 0 ? -500 : 3);
        edit->setMarginLeft(i % 5 == 0 ? -40000 : 2);
        edit->setMarginRight(i % 7 == 0 ? -30000 : 0);
        root_->addChild(edit);
    }
    CustomWizard wizard(options_, controller_);
    size_t made = 0;
    int outside = 0;
    int pageAfter = 0;
    Script script({[&] {
                       AnsweredCustomPage* page = wizard.customPage();
                       made = page->getControls().getControlCount();
                       RECT area {};
                       page->GetWindowRect(&area);
                       for (size_t i = 0; i < made; ++i) {
                           RECT placed {};
                           // The windows carry consecutive ids from kFirstCustomControlId on, so
                           // the index finds each one: with 1002 controls the last offset is 1001.
                           page->GetDlgItem(kFirstCustomControlId + static_cast<int>(i))->GetWindowRect(&placed);
                           if (placed.left < area.left || placed.right > area.right || placed.top < area.top ||
                               placed.bottom > area.bottom)
                               ++outside;
                       }
                       // Sent after the measuring, since Next replaces the page whose windows were
                       // just checked.
                       page->SendMessage(WM_COMMAND, MAKEWPARAM(kPageNextId, BN_CLICKED), 0);
                   },
                   [&] {
                       pageAfter = currentPageId();
                       wizard.endWizard(IDCANCEL);
                   }});
    wizard.DoModal();
    // 334 edits with three controls each make 1002. The check also keeps the loop above from
    // passing with nothing to measure.
    EXPECT_EQ(made, 1002u);
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(pageAfter, PAGE_END);
}

// Next, Back, Cancel and the wizard's end, round after round, leave no page behind.
TEST_F(CustomPageRun, RoundsOfLeavingThePage)
{
    root_->addChild(editBox(u"dir", u"DataDir", true));
    // The 200 rounds take four ways in turn, 50 times each: 0 goes Next, 1 goes Back, 2 cancels by
    // message, and 3 ends the wizard directly.
    for (int round = 0; round < 200; ++round) {
        usePages({PAGE_WELCOME, PAGE_CUSTOM_FIRST, PAGE_END});
        controller_->goNext();
        CustomWizard wizard(options_, controller_);
        const int how = round % 4;
        Script script({[&] {
            AnsweredCustomPage* page = wizard.customPage();
            ASSERT_NE(page, nullptr);
            // Only the ways 0 and 1 use the button; for 2 and 3 the value has no effect.
            const UINT button = how == 0 ? kPageNextId : kPageBackId;
            if (how < 2)
                page->SendMessage(WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
            // Posted, so the wizard handles Cancel from its loop after this step has returned. The
            // other ways end it from inside the step, for 0 and 1 right after the page has
            // changed.
            if (how == 2)
                wizard.PostMessage(WM_COMMAND, IDCANCEL, 0);
            else
                wizard.endWizard(IDCANCEL);
        }});
        // All four ways end with the same result, so a different one points to a round that closed
        // by another route.
        EXPECT_EQ(wizard.DoModal(), IDCANCEL) << round;
        // The wizard object still exists here, so the page must have been released by the end of
        // DoModal() and not by the destructor.
        EXPECT_EQ(wizard.getPageDialog(), nullptr);
    }
}

// The page's heading is bold as every page's is, and the project's controls take the dialog's
// normal font: laying out the controls gives no font to what the page itself holds.
TEST_F(CustomPageRun, TheHeadingStaysBoldOverTheProjectsControls)
{
    root_->addChild(editBox(u"dir", u"DataDir", true));
    CustomWizard wizard(options_, controller_);
    // Gives 0 for a missing window, for a control without a font of its own and for a font that
    // can't be read. 0 is neither bold nor normal, so each of these fails the checks below.
    const auto weight = [](CWnd* window) {
        LOGFONTW look {};
        HFONT font = window ? reinterpret_cast<HFONT>(window->SendMessage(WM_GETFONT, 0, 0)) : nullptr;
        return font && GetObjectW(font, sizeof(look), &look) ? look.lfWeight : 0;
    };
    Script script({[&] {
                       AnsweredCustomPage* page = wizard.customPage();
                       ASSERT_NE(page, nullptr);
                       // At least bold, so a heavier heading font passes; the edit below must have
                       // exactly the normal weight.
                       EXPECT_GE(weight(page->getControl(kPageTitleId)), FW_BOLD);
                       EXPECT_EQ(weight(page->getControls().findControlWindow(u"dir.edit")), FW_NORMAL);
                       wizard.endWizard(IDCANCEL);
                   }});
    wizard.DoModal();
}
