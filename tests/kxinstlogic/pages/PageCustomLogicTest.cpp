// The custom page logic on an emulated device: a page bound to installer variables with its
// scripts, driven as its dialog drives it through a recording control creator; the logic the page
// switch makes for custom page ids.
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kxinstlogic/LogCapture.h"
#include "kxinstlogic/controller/ControllerTestSupport.h"
#include "kxinstlogic/lua/ScriptTestSupport.h"
#include "source/kx/core/model/pages/CustomPage.h"
#include "source/kx/core/model/pages/EditBox.h"
#include "source/kx/core/model/pages/LinearLayout.h"
#include "source/kx/instlogic/actions/CustomActionRunner.h"
#include "source/kx/instlogic/pages/ControlIterator.h"
#include "source/kx/instlogic/pages/CustomPageControlCreator.h"
#include "source/kx/instlogic/pages/PageCustomLogic.h"

namespace {

// Makes "windows" as the page's control container does: one per record, an edit only for a
// persistent variable, showing the variable's value on the target.
class RecordingCreator : public CustomPageControlCreator {
public:
    // The window list starts empty on each call, while calls keeps growing until a test clears it,
    // so a test sees the last layout and the whole count of requests.
    int createControls(const CustomPageLayout& layout, PlatformId targetPlatform) override
    {
        calls.push_back("create on " + std::to_string(targetPlatform));
        windows.clear();
        ControlIterator it(layout);
        CString name;
        std::shared_ptr<ControlRecord> record;
        while (it.next(name, record)) {
            std::string window = scriptNarrow(name);
            if (record->kind == ControlRecord::kEdit) {
                // An edit with no variable behind it, or with a non-persistent one, gets no
                // window. Of the fixture's three edits only dir.edit is listed, though the labels
                // of all three stay.
                const auto variable = layout.getBoundVariable(name);
                if (!variable || !variable->isPersistent())
                    continue;
                window += " = " + scriptNarrow(variable->getValueForPlatform(targetPlatform, false));
            }
            windows.push_back(window);
        }
        // The windows are already recorded when a failing answer goes back, so a test can check
        // both.
        return answer;
    }
    bool isOwnControl(int controlId) const override { return controlId >= 9000; }

    int answer = 1;
    std::vector<std::string> calls;
    std::vector<std::string> windows;
};

// The variable is given by name only and not looked up here, so an edit may name one the project
// lacks. The path flag is what gives an edit a button: the fixture gets dir.button but no
// note.button.
std::shared_ptr<EditBox> boundEdit(const char16_t* id, const char16_t* variable, bool path)
{
    auto edit = std::make_shared<EditBox>();
    edit->setId(id);
    edit->setText(u"Label");
    edit->setVariable(variable);
    edit->setIsAPath(path);
    return edit;
}

// The value is stored for all platforms. The project shares the returned object, so a test sees
// later changes through its own pointer and can compare it with the one the logic finds.
std::shared_ptr<InstallerVariable> addVariable(InstallData& project, const char16_t* name, bool persistent,
                                               const char16_t* value)
{
    auto variable = std::make_shared<InstallerVariable>();
    variable->setName(name);
    variable->setPersistent(persistent);
    variable->setValue(PLATFORM_ALL, false, value);
    project.add(variable);
    return variable;
}

// A page "Data" asking for the data folder (a path, bound to the persistent DataDir), a note
// (bound to the non-persistent Note) and a box bound to a variable the project lacks.
class CustomPageRun : public ::testing::Test {
protected:
    CustomPageRun()
    {
        dataDir = addVariable(*controller->getInstallData(), u"DataDir", true, u"\\Data");
        // A second value beside the one for all platforms. A read for this platform gives
        // \Flash\Data, not \Data, which shows that the specific value wins.
        dataDir->setValue(PLATFORM_K7WINCE, false, u"\\Flash\\Data");
        note = addVariable(*controller->getInstallData(), u"Note", false, u"keep");
        auto root = std::make_shared<LinearLayout>();
        root->setId(u"root");
        // Written "datadir" although the variable is "DataDir": the binding ignores case in
        // variable names.
        root->addChild(boundEdit(u"dir", u"datadir", true));
        root->addChild(boundEdit(u"note", u"Note", false));
        root->addChild(boundEdit(u"lost", u"Missing", false));
        page->setName(u"Data");
        page->setTitle(u"Data folder");
        page->setLayout(root);
        controller->setTargetPlatform(PLATFORM_K7WINCE);
    }

    // Declared before the controller, which is made from it and is destroyed first.
    ControllerDevice device;
    std::unique_ptr<InstallerController> controller = device.makeController();
    std::shared_ptr<CustomPage> page = std::make_shared<CustomPage>();
    std::shared_ptr<InstallerVariable> dataDir;
    std::shared_ptr<InstallerVariable> note;
    RecordingCreator creator;
};

}  // namespace

TEST_F(CustomPageRun, EditsAreBoundToTheirVariables)
{
    PageCustomLogic logic(*controller, page);
    EXPECT_EQ(logic.getTitle(), u"Data folder");
    EXPECT_EQ(logic.layoutControls(&creator, {0, 0, 240, 300}, 1, 1), 1);
    EXPECT_EQ(creator.calls, (std::vector<std::string> {"create on " + std::to_string(PLATFORM_K7WINCE)}));
    // The controls come sorted by name, not in the order they were added: "lost" was added last
    // but stands before "note".
    EXPECT_EQ(creator.windows, (std::vector<std::string> {"dir.button", "dir.edit = \\Flash\\Data", "dir.static",
                                                          "lost.static", "note.static"}));

    // An edit links to its variable's name as the page spells it, a button to its edit, and a
    // label is found with an empty link. An edit whose variable is missing still has its link but
    // no bound variable. Control names, unlike variable names, are case-sensitive, so "Dir.edit"
    // is not found.
    const struct {
        const char16_t* name;
        bool found;
        const char16_t* link;
        std::shared_ptr<InstallerVariable> variable;
    } controls[] = {
            {u"dir.edit", true, u"datadir", dataDir},  {u"dir.button", true, u"dir.edit", nullptr},
            {u"dir.static", true, u"", nullptr},       {u"note.edit", true, u"Note", note},
            {u"lost.edit", true, u"Missing", nullptr}, {u"Dir.edit", false, u"", nullptr},
            {u"nothing", false, u"", nullptr},         {u"", false, u"", nullptr},
    };
    for (const auto& c : controls) {
        SCOPED_TRACE(scriptNarrow(c.name));
        // The marker tells a control found with an empty link from a name not found, for which the
        // output must stay as it was.
        CString link = u"untouched";
        EXPECT_EQ(logic.getControlLink(c.name, link), c.found);
        EXPECT_EQ(link, c.found ? CString(c.link) : CString(u"untouched"));
        EXPECT_EQ(logic.getBoundVariable(c.name), c.variable);
    }

    // Only a persistent variable takes the value, then for every platform alike.
    logic.setVariableFromControl(u"dir.edit", u"\\SD Card\\Data");
    // The variable held two values, one for all platforms and one for the target; the new value
    // replaces both.
    EXPECT_EQ(dataDir->values().size(), 1u);
    EXPECT_EQ(dataDir->getValueForPlatform(PLATFORM_K7WINCE, false), u"\\SD Card\\Data");
    // Each name is refused for its own reason: a non-persistent variable, a label, a button that
    // links to an edit, a variable the project lacks, and an unknown control.
    for (const char16_t* name : {u"note.edit", u"dir.static", u"dir.button", u"lost.edit", u"nothing"})
        logic.setVariableFromControl(name, u"changed");
    EXPECT_EQ(note->getValueForPlatform(PLATFORM_K7WINCE, false), u"keep");
    EXPECT_EQ(dataDir->getValueForPlatform(PLATFORM_K7WINCE, false), u"\\SD Card\\Data");
    // Writing through an edit with a missing variable must not create that variable.
    EXPECT_EQ(controller->getInstallData()->findVariable(u"Missing"), nullptr);

    // Laying out again shows the stored value; a failing creator's answer is passed on.
    creator.answer = 0;
    EXPECT_EQ(logic.layoutControls(&creator, {0, 0, 240, 300}, 1, 1), 0);
    // Index 1 is dir.edit, since dir.button sorts before it.
    EXPECT_EQ(creator.windows[1], "dir.edit = \\SD Card\\Data");
}

TEST_F(CustomPageRun, ScriptsRunWhenThePageIsEnteredAndLeft)
{
    page->setOnActivationScript(u"function exec() KX_SetVariableValue('Visits', 'entered') end");
    // execEx returns a code and a message: 0 lets the wizard go on, 1 keeps the page. The last
    // argument of string.find makes it search for plain text, not a pattern.
    page->setOnNextScript(
            u"function execEx()\n"
            "  local folder = KX_GetVariableValue('DataDir')\n"
            "  if not string.find(folder, 'SD Card', 1, true) then return 1, 'Choose a folder on the card' end\n"
            "  KX_SetVariableValue('Chosen', folder)\n"
            "  return 0, ''\n"
            "end");
    // As the page dialog does: the activation script, then the controls.
    PageCustomLogic logic(*controller, page);
    // Controls take their values when they are made, so a value the script set after the layout
    // would not show in them.
    ASSERT_TRUE(logic.runActivationScript());
    ASSERT_EQ(logic.layoutControls(&creator, {0, 0, 240, 300}, 1, 1), 1);
    // The project has no such variable at first; the script's own call creates it.
    const auto visits = controller->getInstallData()->findVariable(u"Visits");
    ASSERT_NE(visits, nullptr);
    EXPECT_EQ(visits->getValue(PLATFORM_ALL, false), u"entered");

    // Next stays until a folder on the card is given; Back has no script and always goes.
    EXPECT_FALSE(logic.runNextScript());
    // DataDir is still \Flash\Data, so the script returned 1 before it reached the line that sets
    // Chosen.
    EXPECT_EQ(controller->getInstallData()->findVariable(u"Chosen"), nullptr);
    EXPECT_TRUE(logic.runBackScript());
    logic.setVariableFromControl(u"dir.edit", u"\\SD Card\\Data");
    // The same logic object runs the script again, which now reads the value just stored through
    // the edit.
    EXPECT_TRUE(logic.runNextScript());
    const auto chosen = controller->getInstallData()->findVariable(u"Chosen");
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->getValue(PLATFORM_ALL, false), u"\\SD Card\\Data");

    // Scripts that do not load or raise keep the page.
    for (const char16_t* script : {u"function (", u"function exec() error('broken') end", u"x = 1"}) {
        SCOPED_TRACE(scriptNarrow(script));
        page->setOnBackScript(script);
        // The first script has a syntax error and the second raises. The third loads and runs but
        // defines neither exec nor execEx, which also keeps the page, unlike having no script at
        // all.
        EXPECT_FALSE(PageCustomLogic(*controller, page).runBackScript());
    }
}

TEST_F(CustomPageRun, ThePageSwitchMakesTheLogicOfEachCustomId)
{
    controller->getInstallData()->addCustomPage(page);
    // Places the page named "Data" after the welcome page, which makes it the first custom id.
    controller->getInstallData()->setCustomPagesSequence(u"[Welcome page]Data;");
    controller->getPageSequence().setWizardMode(WIZARD_MODE_NEW_INSTALL);
    ASSERT_EQ(controller->getPageSequence().getCustomPage(PAGE_CUSTOM_FIRST), page);

    controller->switchPage(PAGE_CUSTOM_FIRST);
    // A plain pointer to the controller's current page, used only until the next switch.
    auto* described = dynamic_cast<PageCustomLogic*>(controller->getCurrentPage());
    ASSERT_NE(described, nullptr);
    EXPECT_EQ(described->getTitle(), u"Data folder");
    EXPECT_EQ(described->layoutControls(&creator, {0, 0, 240, 300}, 1, 1), 1);

    // An id without a description still gets a page: no title, no scripts, nothing to lay out.
    creator.calls.clear();
    controller->switchPage(PAGE_CUSTOM_LAST);
    auto* empty = dynamic_cast<PageCustomLogic*>(controller->getCurrentPage());
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->getTitle().IsEmpty());
    EXPECT_TRUE(empty->runActivationScript());
    EXPECT_TRUE(empty->runNextScript());
    EXPECT_TRUE(empty->runBackScript());
    EXPECT_EQ(empty->layoutControls(&creator, {0, 0, 240, 300}, 1, 1), 0);
    // The list was cleared before the switch, so this shows that a page without a description
    // never calls the creator. That is why the null creator below is accepted too.
    EXPECT_TRUE(creator.calls.empty());
    EXPECT_EQ(empty->layoutControls(nullptr, {0, 0, 240, 300}, 1, 1), 0);
    EXPECT_TRUE(empty->canGoNext());
    EXPECT_TRUE(empty->canGoBack());
    EXPECT_TRUE(empty->runUnattended());
}

// The wizard's scripts run on its own thread: one that does not end stops at the wizard's time
// budget (made short here), and the page stays as for any failing script.
TEST_F(CustomPageRun, AnEndlessScriptStopsAtTheWizardsBudgetAndKeepsThePage)
{
    EXPECT_EQ(currentScriptLimits().timeBudget, kWizardScriptBudget);
    const std::atomic<bool> cancel {false};
    {
        // The block closes this scope before the loops below run. With it still open the thread
        // would have no time budget, and nothing would set the flag to stop them.
        CustomActionRunner::CancelScope scope(&cancel);
        EXPECT_EQ(currentScriptLimits().cancel, &cancel);
        EXPECT_EQ(currentScriptLimits().timeBudget.count(), 0) << "a thread with a cancel has no budget";
    }

    constexpr auto kBudget = std::chrono::milliseconds(200);
    setWizardScriptBudgetForTests(kBudget);
    // Puts the normal budget back however the test body is left, so the short one does not reach
    // later tests.
    struct Restore {
        ~Restore() { setWizardScriptBudgetForTests(kWizardScriptBudget); }
    } restore;
    // The chunk that loops shows that the budget covers loading a script, before any function is
    // called. In the last case pcall catches the error that stops the inner loop and the outer
    // loop starts it again, so the stop must hold against a script that catches it.
    const struct {
        const char* name;
        const char16_t* script;
        bool (PageCustomLogic::*run)();
    } cases[] = {
            {"activation: exec loops", u"function exec() while true do end end", &PageCustomLogic::runActivationScript},
            {"next: execEx loops", u"function execEx() while true do end return 0, '' end",
             &PageCustomLogic::runNextScript},
            {"back: the chunk loops", u"while true do end", &PageCustomLogic::runBackScript},
            {"next: the loop catches its stop",
             u"function exec() while true do pcall(function() while true do end end) end end",
             &PageCustomLogic::runNextScript},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The page is shared by all cases, so the script of the case before must be cleared.
        page->setOnActivationScript(u"");
        page->setOnNextScript(u"");
        page->setOnBackScript(u"");
        if (c.run == &PageCustomLogic::runActivationScript)
            page->setOnActivationScript(c.script);
        else if (c.run == &PageCustomLogic::runNextScript)
            page->setOnNextScript(c.script);
        else
            page->setOnBackScript(c.script);
        PageCustomLogic logic(*controller, page);
        LogCapture log;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE((logic.*c.run)());
        // The run may take up to 1.2 seconds: the budget of 200 ms and a second of slack for a
        // slow machine.
        EXPECT_LT(std::chrono::steady_clock::now() - start, kBudget + std::chrono::seconds(1));
        // The number in this text comes from kBudget, so the two must be changed together.
        EXPECT_TRUE(log.has("A script ran past its time budget of 200 ms and was stopped"));
        EXPECT_TRUE(log.has("Custom page Data: its script keeps the page"));
    }
}
