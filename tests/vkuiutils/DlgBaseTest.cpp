// The toolkit's dialog base driven as the user drives it: keys, taps and the title bar's buttons,
// nested dialogs and their counts, and a change of screen.
#include <gtest/gtest.h>

#include <map>

#include "platform/ui/controls/ListViewApi.h"
#include "platform/ui/menu/MenuApi.h"
#include "platform/ui/dialog/DialogApi.h"
#include "platform/ui/screen/VirtualScreen.h"
#include "platform/ui/window/InputApi.h"
#include "platform/ui/window/WindowApi.h"
#include "platform/ui/window/WindowMessages.h"
#include "platform_ui/UiTestSupport.h"
#include "source_vk/vkUiUtils/CBlankDlg.h"
#include "source_vk/vkUiUtils/CDlgBase.h"
#include "source_vk/vkUiUtils/DialogStack.h"
#include "source_vk/vkUiUtils/SoftKeyboardLaunch.h"
#include "source_vk/vkUiUtils/keyboard/KeyboardBkgndDlg.h"
#include "source_vk/vkutils/ProductInfo.h"
#include "source_vk/vkutils/ProductResources.h"
#include "vkuiutils/DlgBaseTestSupport.h"
#include "zellibs/zelutils/ui/MenuFunctions.h"
#include "vkuiutils/ToolkitTestSupport.h"

namespace {

using dlgtest::pumpThroughDialogs;
using dlgtest::Script;

// Every template has the size the dialog base requires for its screen type. The PPC Wide one
// places the controls elsewhere than the QVGA one, so that a relayout shows.
constexpr const char* kTemplates = R"(
DIALOG 7001 0 0 183 137
STYLE WS_POPUP | DS_SETFONT
CAPTION "Plain"
FONT 8, "Tahoma"
CONTROL "Name", 101, Static, SS_LEFT, 4, 30, 60, 10
CONTROL "", 102, Edit, WS_BORDER | WS_TABSTOP, 4, 44, 80, 12
CONTROL "", 103, Edit, WS_BORDER | WS_TABSTOP, 4, 60, 80, 12
CONTROL "", 104, "SysListView32", 0x1 | WS_BORDER, 90, 30, 80, 60
END
DIALOG 7002 0 0 183 137
STYLE WS_POPUP | DS_SETFONT
CAPTION "Plain"
FONT 8, "Tahoma"
CONTROL "Name", 101, Static, SS_LEFT, 100, 40, 60, 10
CONTROL "", 102, Edit, WS_BORDER | WS_TABSTOP, 100, 54, 70, 12
CONTROL "", 103, Edit, WS_BORDER | WS_TABSTOP, 100, 70, 70, 12
CONTROL "", 104, "SysListView32", 0x1 | WS_BORDER, 4, 30, 90, 90
END
DIALOG 7003 0 0 137 183
STYLE WS_POPUP | DS_SETFONT
CAPTION "Plain"
FONT 8, "Tahoma"
CONTROL "Name", 101, Static, SS_LEFT, 4, 30, 60, 10
CONTROL "", 102, Edit, WS_BORDER | WS_TABSTOP, 4, 44, 80, 12
CONTROL "", 103, Edit, WS_BORDER | WS_TABSTOP, 4, 60, 80, 12
CONTROL "", 104, "SysListView32", 0x1 | WS_BORDER, 4, 80, 120, 60
END
DIALOG 7010 0 0 183 137
STYLE WS_POPUP | DS_SETFONT
FONT 8, "Tahoma"
CONTROL "", 102, Edit, WS_BORDER | WS_TABSTOP, 4, 44, 80, 12
CONTROL "OK", 1, Button, BS_PUSHBUTTON | WS_TABSTOP, 4, 100, 40, 14
END
DIALOG 7011 0 0 183 137
STYLE WS_POPUP | DS_SETFONT
FONT 8, "Tahoma"
CONTROL "", 102, Edit, WS_BORDER | WS_TABSTOP, 4, 44, 80, 12
CONTROL "Done", 41830, Button, BS_PUSHBUTTON | WS_TABSTOP, 4, 100, 40, 14
END
)";

// The four ids are picked by screen type through getScreenTemplateId. Because 7002 differs in
// layout from 7001, a change of screen type moves the controls, which the screen change test
// checks.
const DialogTemplateIds kPlain = makeDialogTemplateIds(7003, 7002, 7001, 7001);
// The same template stands in all four places, so the screen type makes no difference to the tests
// that use it.
const DialogTemplateIds kWithOk = makeDialogTemplateIds(7010, 7010, 7010, 7010);
const DialogTemplateIds kWithDone = makeDialogTemplateIds(7011, 7011, 7011, 7011);

// The ids are the same in 7001, 7002 and 7003, so a control can be looked up by one id whichever
// template the screen calls for.
constexpr int kNameLabel = 101;
constexpr int kFirstEdit = 102;
constexpr int kSecondEdit = 103;
constexpr int kList = 104;

// A toolkit dialog that records its hooks (answering as told), the commands that reach it and its
// cancels, and shows its counts.
class ProbeDlg : public CDlgBase {
public:
    using CDlgBase::CDlgBase;

    // Entries stand in the order of the calls, so a test can compare the whole sequence and also
    // notice a hook that should not have run.
    std::vector<std::string> log;
    // Each entry is the low word of wParam (the command id) and the untouched lParam, which holds
    // the sending control's handle or null.
    std::vector<std::pair<UINT, LPARAM>> commands;
    // A hook without an entry answers false, so by default the keys are passed on to the dialog's
    // own handling.
    std::map<std::string, bool> consumes;  // hook name -> its answer
    bool recordCloseByTitle = false;        // record the title bar's close instead of closing

    // Creates the window from the template for the current screen, so the screen size has to be
    // set before the call. It returns false if creation fails. The window is brought to the
    // foreground to be the active one when a test presses keys.
    bool open(CWnd* parent = nullptr)
    {
        if (!Create(getScreenTemplateId(templates_), parent))
            return false;
        ShowWindow(SW_SHOW);
        ::SetForegroundWindow(m_hWnd);
        return true;
    }
    // Looks the control up afresh on each call and gives null for an id the dialog lacks, which
    // also makes it a test for whether a title bar button exists.
    HWND item(int id) const { return ::GetDlgItem(m_hWnd, id); }
    int childDialogs() const { return openChildDialogs_; }
    int openDialogsAtInit() const { return openDialogsAtInit_; }

    // The plain key hooks replace the base's versions and only record. Returning false lets the
    // key go on: for Escape that means a cancel follows, while true stops it there.
    bool onEscapeKey() override { return hook("Escape"); }
    bool onUpKeyDown() override { return hook("Up down"); }
    bool onDownKeyDown() override { return hook("Down down"); }
    bool onLeftKeyDown() override { return hook("Left down"); }
    bool onRightKeyDown() override { return hook("Right down"); }
    bool onUpKeyUp() override { return hook("Up up"); }
    bool onDownKeyUp() override { return hook("Down up"); }
    bool onLeftKeyUp() override { return hook("Left up"); }
    bool onRightKeyUp() override { return hook("Right up"); }
    // The base's version runs first because the dialog's handling of the held Ctrl key depends on
    // it: the key test expects a second Up to count as a plain one. The hook is recorded only when
    // the base answers false, as the second operand is skipped otherwise.
    bool onCtrlUpKeyDown() override { return CDlgBase::onCtrlUpKeyDown() || hook("Ctrl+Up down"); }
    bool onCtrlDownKeyDown() override { return CDlgBase::onCtrlDownKeyDown() || hook("Ctrl+Down down"); }
    bool onCtrlAddKeyUp() override { return hook("Ctrl+Add up"); }
    bool onCtrlSubtractKeyUp() override { return hook("Ctrl+Subtract up"); }
    bool onKeyF1() override { return hook("F1"); }
    bool onKeyF9() override { return hook("F9"); }
    // Recorded before the base acts, so the entry stands in the log ahead of anything the cancel
    // sets off.
    void OnCancel() override
    {
        log.push_back("cancel");
        CDlgBase::OnCancel();
    }
    // When recording, the window is left open and the log tells whether the command's lParam was
    // this dialog's own handle. It reads the last entry of commands, so it relies on OnCommand
    // having stored the command being handled; called with no command recorded, back() would be
    // undefined.
    void closeByTitle() override
    {
        if (!recordCloseByTitle)
            return CDlgBase::closeByTitle();
        log.push_back(reinterpret_cast<HWND>(commands.back().second) == m_hWnd ? "closed by title, own handle"
                                                                               : "closed by title");
    }

protected:
    // The command is stored before the base handles it, because that handling can call
    // closeByTitle, which reads the entry. The notification code in the high word is dropped, so
    // an edit's notifications show up here under the edit's id as well.
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        commands.emplace_back(LOWORD(wParam), lParam);
        return CDlgBase::OnCommand(wParam, lParam);
    }

private:
    // Records the name and looks up the answer. The lookup adds a false entry for a name not seen
    // before, which is harmless because a missing entry means false anyway.
    bool hook(const char* name)
    {
        log.emplace_back(name);
        return consumes[name];
    }
};

// A blank dialog that records the title bar's close it is given.
class BlankProbe : public CBlankDlg {
public:
    using CBlankDlg::CBlankDlg;
    std::vector<std::string> log;
    // The base is not called, so the window stays open and the test has to destroy it.
    void closeByTitle() override { log.emplace_back("closed by title"); }
};

// A modeless dialog that deletes itself once its window is gone, as modeless dialogs do.
class SelfDeletingDlg : public CDlgBase {
public:
    // Must be created with new, since it deletes itself. The flag is held by reference and written
    // by the destructor, so it has to outlive the dialog.
    SelfDeletingDlg(CWnd* parent, bool& deleted) : CDlgBase(kPlain, parent), deleted_(deleted) { }
    ~SelfDeletingDlg() override { deleted_ = true; }
    // Destroys the window directly, as a modeless dialog has no modal loop to end. That leads on
    // to PostNcDestroy and so to the object's deletion, all before this call returns.
    void OnCancel() override { DestroyWindow(); }
    // This is the last call the framework makes for a window, so the object can go here. Nothing
    // may touch a member after it.
    void PostNcDestroy() override { delete this; }

private:
    bool& deleted_;
};

// Reads the count by adding one and taking it off again: with two dialogs open the first call
// gives 3, the result is 2, and the second call restores the count. Leaving out the second call
// would raise the count with every reading.
int openDialogCount()
{
    const int count = updateOpenDialogCount(true) - 1;
    updateOpenDialogCount(false);
    return count;
}

// Gives the command of the button in the slot with that letter, or 0 if the slot is missing or has
// no button. The expected values in the tests use 0 in the same sense.
int slotCommand(CDlgBase& dialog, char letter)
{
    const TitleSlot* slot = dialog.getTitleBar().getSlot(letter);
    return slot && slot->button ? slot->button->command : 0;
}

// Each test gets a fresh 320 by 240 device, a saved theme and the templates above, set up in that
// order and taken down in reverse.
class QvgaDlgBaseTest : public ::testing::Test {
protected:
    // Runs also when an ASSERT has ended the test early, so a screen size set by a test does not
    // reach the next one. It comes before the members are destroyed.
    ~QvgaDlgBaseTest() override { platform::ui::setScreenSize(0, 0); }

    uitest::UiDevice device_ {320, 240};
    uitest::SavedTheme theme_;
    dlgtest::TestTemplates templates_ {kTemplates};
};

}  // namespace

// Each case opens one dialog under given options, parent and number of open dialogs, then compares
// the commands in slots Z and Y. Z is the outer button, at the right edge of the bar.
TEST_F(QvgaDlgBaseTest, TitleBarButtonsFollowTheOptionsNestingAndOpenDialogs)
{
    struct Case {
        const char* name;
        void (*options)(CDlgBase&);
        bool nested;     // the parent is a toolkit dialog
        // The number matters: with one other dialog open Y stays empty, with two it gets a cancel
        // beside the close button in Z.
        int othersOpen;  // counted top-level dialogs open before it
        int z;
        // 0 means that no button is expected in this slot.
        int y;
    } cases[] = {
            {"defaults", [](CDlgBase&) {}, false, 0, kCloseByTitleCommand, 0},
            {"OK button", [](CDlgBase& d) { d.setTitleOkButton(); }, false, 0, IDOK, 0},
            {"cancel as close", [](CDlgBase& d) { d.setTitleCancelAsClose(); }, false, 0, IDCANCEL, 0},
            {"cancel as close and OK",
             [](CDlgBase& d) {
                 d.setTitleCancelAsClose();
                 d.setTitleOkButton();
             },
             false, 0, IDCANCEL, IDOK},
            {"no close button", [](CDlgBase& d) { d.clearTitleClose(); }, false, 0, IDCANCEL, 0},
            {"nested", [](CDlgBase&) {}, true, 0, IDCANCEL, 0},
            {"second open dialog", [](CDlgBase&) {}, false, 1, kCloseByTitleCommand, 0},
            {"third open dialog", [](CDlgBase&) {}, false, 2, kCloseByTitleCommand, IDCANCEL},
            {"third open dialog, no second cancel", [](CDlgBase& d) { d.clearTitleCancel(); }, false, 2,
             kCloseByTitleCommand, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::unique_ptr<ProbeDlg>> others;
        // These have no parent and are counted, so each raises the number of open dialogs by one
        // before the dialog under test is created.
        for (int i = 0; i < c.othersOpen; ++i) {
            others.push_back(std::make_unique<ProbeDlg>(kPlain));
            ASSERT_TRUE(others.back()->open());
        }
        ProbeDlg parent(kPlain);
        if (c.nested) {
            ASSERT_TRUE(parent.open());
        }
        ProbeDlg dialog(kPlain, c.nested ? &parent : nullptr);
        // The options are set before the window is created, since the case checks the bar as it
        // stands right after opening.
        c.options(dialog);
        ASSERT_TRUE(dialog.open(c.nested ? &parent : nullptr));
        EXPECT_EQ(slotCommand(dialog, 'Z'), c.z);
        EXPECT_EQ(slotCommand(dialog, 'Y'), c.y);
        // The buttons are the dialog's children by their command, the outer one at the right edge.
        HWND outer = dialog.item(c.z);
        ASSERT_NE(outer, nullptr);
        RECT client {};
        ::GetClientRect(dialog.m_hWnd, &client);
        RECT button {};
        ::GetWindowRect(outer, &button);
        ::MapWindowPoints(nullptr, dialog.m_hWnd, reinterpret_cast<POINT*>(&button), 2);
        // The button's rectangle was mapped from screen to client coordinates, so both edges are
        // measured from the dialog's own left side.
        EXPECT_EQ(button.right, client.right);
        // All windows of a case are closed before the next begins. One left open would raise the
        // count and could add a second cancel button where the table expects none.
        dialog.DestroyWindow();
        if (parent.m_hWnd)
            parent.DestroyWindow();
        for (auto& other : others)
            other->DestroyWindow();
    }
}

// Follows two separate counts: the open dialogs overall, which change with the windows, and a
// parent's child dialogs, which rise as soon as a child object is constructed.
TEST_F(QvgaDlgBaseTest, DialogsCountThemselvesAndTheirChildren)
{
    // Later checks are relative to this value, so the test does not depend on what was open before
    // it.
    const int before = openDialogCount();
    {
        ProbeDlg counted(kPlain);
        ASSERT_TRUE(counted.open());
        EXPECT_EQ(openDialogCount(), before + 1);
        EXPECT_EQ(DialogStack::top(), counted.m_hWnd);

        // Two separate settings are at work: the constructor's false keeps the dialog out of the
        // open count, and excludeFromDialogStack keeps it from becoming the top of the stack.
        ProbeDlg uncounted(kPlain, nullptr, false);
        uncounted.excludeFromDialogStack();
        ASSERT_TRUE(uncounted.open());
        EXPECT_EQ(openDialogCount(), before + 1);
        EXPECT_EQ(DialogStack::top(), counted.m_hWnd);

        ProbeDlg child(kPlain, &counted);
        // The child has no window yet; constructing it with a parent is enough to be counted
        // there.
        EXPECT_EQ(counted.childDialogs(), 1);
        {
            ProbeDlg neverShown(kPlain, &counted);
            EXPECT_EQ(counted.childDialogs(), 2);
        }
        // The object went without ever having a window, and its destructor still took it off the
        // parent's count.
        EXPECT_EQ(counted.childDialogs(), 1);
        ASSERT_TRUE(child.open(&counted));
        // A count message for another window is not this dialog's.
        counted.SendMessage(kChildDialogCountMessage, reinterpret_cast<WPARAM>(child.m_hWnd), 1);
        EXPECT_EQ(counted.childDialogs(), 1);
        {
            // An object that goes with its window still open closes it on the way.
            ProbeDlg leftOpen(kPlain, &counted);
            ASSERT_TRUE(leftOpen.open(&counted));
            // The three are counted, child and leftOpen; the uncounted dialog adds nothing.
            EXPECT_EQ(openDialogCount(), before + 3);
            EXPECT_EQ(counted.childDialogs(), 2);
        }
        EXPECT_EQ(openDialogCount(), before + 2);
        EXPECT_EQ(counted.childDialogs(), 1);
        child.DestroyWindow();
        // Destroying the window lowers the parent's count at once, although the child object lives
        // on to the end of the block.
        EXPECT_EQ(counted.childDialogs(), 0);
        uncounted.DestroyWindow();
        // The handle is kept because m_hWnd is cleared when the window is destroyed, and the check
        // after it still needs the old value.
        HWND window = counted.m_hWnd;
        counted.DestroyWindow();
        EXPECT_NE(DialogStack::top(), window);
    }
    EXPECT_EQ(openDialogCount(), before);
}

// Each case presses a series of keys on a fresh dialog and compares the whole log, so a missing,
// additional or misplaced hook call fails it.
TEST_F(QvgaDlgBaseTest, KeysReachTheirHooks)
{
    using platform::ui::keyDown;
    using platform::ui::keyUp;
    struct Case {
        const char* name;
        void (*keys)();
        // Names of the hooks that answer true in this case; the others pass their key on.
        std::vector<std::string> consumed;
        std::vector<std::string> log;
    } cases[] = {
            {"Ctrl then Up twice: the Ctrl hook forgets Ctrl",
             [] {
                 // Ctrl stays down throughout, yet only the first Up counts as Ctrl+Up. Its
                 // release and the whole second press arrive as plain Up.
                 keyDown(VK_CONTROL);
                 platform::ui::pressKey(VK_UP);
                 platform::ui::pressKey(VK_UP);
                 keyUp(VK_CONTROL);
             },
             {},
             {"Ctrl+Up down", "Up up", "Up down", "Up up"}},
            {"numeric-pad Add and Subtract only with Ctrl held",
             [] {
                 // Add and Subtract are recorded on release while Ctrl counts as held. Down then
                 // makes the dialog forget Ctrl, so the second Add leaves no entry, nor does the
                 // Subtract pressed after Ctrl is released.
                 keyDown(VK_CONTROL);
                 platform::ui::pressKey(VK_ADD);
                 platform::ui::pressKey(VK_SUBTRACT);
                 platform::ui::pressKey(VK_DOWN);
                 platform::ui::pressKey(VK_ADD);
                 keyUp(VK_CONTROL);
                 platform::ui::pressKey(VK_SUBTRACT);
             },
             {},
             {"Ctrl+Add up", "Ctrl+Subtract up", "Ctrl+Down down", "Down up"}},
            {"arrows and function keys",
             [] {
                 // Arrows give an entry for the press and one for the release, F1 and F9 a single
                 // one. F10 is pressed too and is expected to leave none.
                 for (int key : {VK_LEFT, VK_RIGHT, VK_F1, VK_F9, VK_F10})
                     platform::ui::pressKey(key);
             },
             {},
             {"Left down", "Left up", "Right down", "Right up", "F1", "F9"}},
            {"Escape passed on cancels", [] { platform::ui::pressKey(VK_ESCAPE); }, {}, {"Escape", "cancel"}},
            {"Escape consumed", [] { platform::ui::pressKey(VK_ESCAPE); }, {"Escape"}, {"Escape"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProbeDlg dialog(kPlain);
        for (const std::string& hook : c.consumed)
            dialog.consumes[hook] = true;
        ASSERT_TRUE(dialog.open());
        // Messages left from opening are handled first, so that the keys meet a dialog that has
        // settled.
        pumpThroughDialogs();
        c.keys();
        pumpThroughDialogs();
        EXPECT_EQ(dialog.log, c.log);
        dialog.DestroyWindow();
    }
}

// Shows the order of choice for Enter in an edit: a button in the template (OK or Done), else the
// title bar's close button, else a bare IDOK. The posted command carries the handle of the chosen
// button, or null if there is none.
TEST_F(QvgaDlgBaseTest, EnterPostsTheDefaultCommand)
{
    struct Case {
        const char* name;
        const DialogTemplateIds& templates;
        // Takes the close button off the bar. The title bar test shows that IDCANCEL then stands
        // in slot Z, but Enter is still expected to post IDOK and not the cancel.
        bool clearClose;
        UINT command;
        bool withControl;
    } cases[] = {
            {"an OK button", kWithOk, false, IDOK, true},
            {"a Done button", kWithDone, false, kOkAndCloseCommand, true},
            {"the title bar's close button", kPlain, false, kCloseByTitleCommand, true},
            {"none of them", kPlain, true, IDOK, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProbeDlg dialog(c.templates);
        if (c.clearClose)
            dialog.clearTitleClose();
        ASSERT_TRUE(dialog.open());
        pumpThroughDialogs();
        ::SetFocus(dialog.item(kFirstEdit));
        // Moving the focus makes the edits send notifications as commands. They are dropped here
        // so that the first entry left is the one Enter caused.
        dialog.commands.clear();
        platform::ui::pressKey(VK_RETURN);
        pumpThroughDialogs();
        ASSERT_FALSE(dialog.commands.empty());
        // The first entry is checked, not the last, because handling the command may bring further
        // ones.
        EXPECT_EQ(dialog.commands.front().first, c.command);
        EXPECT_EQ(reinterpret_cast<HWND>(dialog.commands.front().second),
                  c.withControl ? dialog.item(static_cast<int>(c.command)) : nullptr);
        // The command may already have closed the window, as OK and the title bar's close do.
        if (dialog.m_hWnd)
            dialog.DestroyWindow();
    }
}

// A modal parent given OK or Cancel while a child is open must keep running and end with that same
// command once the child is gone. OK hides it meanwhile, Cancel does not.
TEST_F(QvgaDlgBaseTest, OkAndCancelWaitForTheChildDialogs)
{
    struct Case {
        const char* name;
        UINT command;
        bool visibleWhileWaiting;
    } cases[] = {
            {"OK hides the dialog", IDOK, false},
            {"Cancel leaves it shown", IDCANCEL, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProbeDlg parent(kPlain);
        std::unique_ptr<ProbeDlg> child;
        // Both flags start at the opposite of what is expected, so the test also fails if the
        // script's last step never runs.
        bool visible = !c.visibleWhileWaiting;
        bool running = false;
        // DoModal blocks, so the steps are prepared beforehand and run while its message loop
        // does.
        Script script({
                [&] {
                    child = std::make_unique<ProbeDlg>(kPlain, &parent);
                    ASSERT_TRUE(child->open(&parent));
                },
                [&] { parent.SendMessage(WM_COMMAND, c.command); },
                [&] {
                    visible = parent.IsWindowVisible();
                    running = parent.ContinueModal();
                    // Nothing else ends the parent: the command given in the step before takes
                    // effect when this last child closes.
                    child->DestroyWindow();
                },
        });
        EXPECT_EQ(parent.DoModal(), static_cast<INT_PTR>(c.command));
        EXPECT_EQ(visible, c.visibleWhileWaiting);
        EXPECT_TRUE(running);
    }
}

// One close command to the innermost dialog must travel outwards through both parents, so that all
// three modal loops end with IDCANCEL.
TEST_F(QvgaDlgBaseTest, TitleBarCloseToTheInnermostOfThreeClosesAll)
{
    const int before = openDialogCount();
    // The three objects are declared outside the script because each DoModal runs inside a step of
    // the loop around it, and results and counts are read after all have returned.
    ProbeDlg outer(kPlain);
    std::unique_ptr<ProbeDlg> middle;
    std::unique_ptr<ProbeDlg> inner;
    INT_PTR middleResult = 0;
    INT_PTR innerResult = 0;
    Script script({
            [&] {
                // This step does not return until the middle dialog closes; the next one runs
                // inside its modal loop.
                middle = std::make_unique<ProbeDlg>(kPlain, &outer);
                middleResult = middle->DoModal();
            },
            [&] {
                inner = std::make_unique<ProbeDlg>(kPlain, middle.get());
                innerResult = inner->DoModal();
            },
            [&] { ::PostMessageW(inner->m_hWnd, WM_COMMAND, kCloseByTitleCommand, 0); },
    });
    EXPECT_EQ(outer.DoModal(), IDCANCEL);
    EXPECT_EQ(middleResult, IDCANCEL);
    EXPECT_EQ(innerResult, IDCANCEL);
    EXPECT_EQ(openDialogCount(), before);
}

// The dialog deletes itself while it handles the close; what it passes on to its parent is taken
// before. A blank parent is given the close at once, any other has it posted.
TEST_F(QvgaDlgBaseTest, SelfDeletingDialogPassesTheTitleBarCloseOn)
{
    struct Case {
        const char* name;
        bool blankParent;
    } cases[] = {{"toolkit parent: posted", false}, {"blank parent: sent", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProbeDlg toolkitParent(kPlain);
        BlankProbe blankParent(kPlain);
        // Keeps the toolkit parent open when the close reaches it, so that its log shows the call
        // and the handle that came with it.
        toolkitParent.recordCloseByTitle = true;
        // Both parents are constructed in each case, but only the chosen one gets a window and
        // serves as parent.
        CDlgBase& parent = c.blankParent ? static_cast<CDlgBase&>(blankParent) : toolkitParent;
        ASSERT_TRUE(parent.Create(getScreenTemplateId(kPlain), nullptr));
        bool deleted = false;
        // No owner is kept: the dialog deletes itself during the close, after which this pointer
        // must not be used.
        auto* dialog = new SelfDeletingDlg(&parent, deleted);
        ASSERT_TRUE(dialog->Create(getScreenTemplateId(kPlain), &parent));
        // Taken while the object still exists, to ask afterwards whether the window is gone.
        HWND window = dialog->m_hWnd;
        ::SendMessageW(window, WM_COMMAND, kCloseByTitleCommand, 0);
        EXPECT_TRUE(deleted);
        EXPECT_FALSE(::IsWindow(window));
        const auto& log = c.blankParent ? blankParent.log : toolkitParent.log;
        // Checked before any message is pumped, which tells the two ways apart: a sent close is
        // already in the blank parent's log, a posted one is still waiting.
        EXPECT_EQ(log.size(), c.blankParent ? 1u : 0u);
        pumpThroughDialogs();
        // After pumping both parents have exactly one entry. The posted command carries the
        // receiving parent's own handle as lParam.
        EXPECT_EQ(log, std::vector<std::string> {c.blankParent ? "closed by title" : "closed by title, own handle"});
        parent.DestroyWindow();
    }
}

// The second edit gets the focus because it is not the first edit in the template; a dialog that
// merely fell back to its first edit would fail the check.
TEST_F(QvgaDlgBaseTest, FocusGoesBackAfterAModalChild)
{
    ProbeDlg parent(kPlain);
    ASSERT_TRUE(parent.open());
    pumpThroughDialogs();
    ::SetFocus(parent.item(kSecondEdit));
    ProbeDlg child(kPlain, &parent);
    {
        // The command is posted, so the step returns before the child starts to close.
        Script script({[&] { child.PostMessage(WM_COMMAND, IDOK); }});
        EXPECT_EQ(child.DoModal(), IDOK);
    }
    pumpThroughDialogs();
    EXPECT_EQ(::GetFocus(), parent.item(kSecondEdit));
    parent.DestroyWindow();
}

// Replaces the keyboard with a recorder that answers IDOK at once, then taps a label and an edit.
// Only the edit may ask for the keyboard.
TEST_F(QvgaDlgBaseTest, TapOnAnEditOpensTheKeyboard)
{
    std::vector<std::pair<HWND, HWND>> opened;
    setKeyboardOpener([&](HWND dialog, HWND control, int) {
        opened.emplace_back(dialog, control);
        return INT_PTR(IDOK);
    });
    ProbeDlg dialog(kPlain);
    ASSERT_TRUE(dialog.open());
    pumpThroughDialogs();
    for (int id : {kNameLabel, kFirstEdit}) {
        RECT r {};
        ::GetWindowRect(dialog.item(id), &r);
        // Taps the middle of the control, in screen coordinates as GetWindowRect gives them.
        platform::ui::tap(POINT {(r.left + r.right) / 2, (r.top + r.bottom) / 2});
        pumpThroughDialogs();
    }
    // The recorder refers to the local list, so it has to be replaced before this function
    // returns.
    installKeyboardHost();  // as the toolkit's start-up left it
    EXPECT_EQ(opened, (std::vector<std::pair<HWND, HWND>> {{dialog.m_hWnd, dialog.item(kFirstEdit)}}));
    dialog.DestroyWindow();
}

// Grows the screen from 320 by 240 to 640 by 480 under an open dialog, then checks the places of
// the controls, the list's columns and the title bar.
TEST_F(QvgaDlgBaseTest, ScreenChangeLaysTheDialogOutAgain)
{
    ProbeDlg dialog(kPlain);
    ASSERT_TRUE(dialog.open());
    pumpThroughDialogs();
    HWND list = dialog.item(kList);
    RECT listClient {};
    ::GetClientRect(list, &listClient);
    // Columns keep their whole percentages of the list's width.
    std::vector<int> percents;
    for (int column = 0; column < 2; ++column) {
        LVCOLUMNW fields {};
        fields.mask = LVCF_WIDTH;
        // The first column takes a quarter of the list's width, the second a half.
        fields.cx = listClient.right / (column == 0 ? 4 : 2);
        ::SendMessageW(list, LVM_INSERTCOLUMNW, column, reinterpret_cast<LPARAM>(&fields));
        // Rounded down to whole percents. With a client width of 158, for example, the first
        // column is 39 wide and gives 3900 / 158 = 24, so 24 percent of the new width is expected
        // later, not a quarter.
        percents.push_back(100 * fields.cx / listClient.right);
    }

    platform::ui::setScreenSize(640, 480);
    pumpThroughDialogs();

    // Where the PPC Wide template puts the controls on this screen, read from a plain dialog.
    HWND judge = ::CreateDialogParamW(nullptr, MAKEINTRESOURCE(7002), nullptr, nullptr, 0);
    // It has no dialog procedure, so nothing moves its controls from where the template puts them.
    ASSERT_NE(judge, nullptr);
    // Gives the control's rectangle in its parent's client coordinates, so that two dialogs at
    // different places on the screen can be compared.
    auto placeIn = [](HWND parent, HWND control) {
        RECT r {};
        ::GetWindowRect(control, &r);
        ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
        return r;
    };
    for (int id : {kNameLabel, kFirstEdit, kList}) {
        SCOPED_TRACE(id);
        const RECT expected = placeIn(judge, ::GetDlgItem(judge, id));
        const RECT got = placeIn(dialog.m_hWnd, dialog.item(id));
        EXPECT_EQ(got.left, expected.left);
        EXPECT_EQ(got.top, expected.top);
        EXPECT_EQ(got.right, expected.right);
    }
    ::DestroyWindow(judge);

    ::GetClientRect(list, &listClient);
    for (int column = 0; column < 2; ++column)
        EXPECT_EQ(::SendMessageW(list, LVM_GETCOLUMNWIDTH, column, 0), listClient.right * percents[column] / 100);
    // The dialog takes the new screen, and its bar spans it.
    RECT client {};
    ::GetClientRect(dialog.m_hWnd, &client);
    EXPECT_EQ(client.right, 640);
    EXPECT_EQ(client.bottom, 480);
    EXPECT_EQ(dialog.getTitleBar().getBarRect().right, client.right);
    EXPECT_EQ(dialog.getTitleBar().getBarRect().bottom, getTitleBarHeight());
    dialog.DestroyWindow();
}

namespace {

// The product's menu-button picture comes from the toolkit's module.
class MenuButtonProduct : public ProductResources {
public:
    HBITMAP getProductLogoBitmap(int) override { return nullptr; }
    HINSTANCE getProductResourceModule(int, int& iconId) override
    {
        // The icon id goes back through the reference, and the returned module is the one in which
        // it is to be found.
        iconId = 11002;
        return kxToolkitTestResources();
    }
};

// The menu's commands in order, "-" for a separator.
std::vector<std::string> menuItems(HMENU menu)
{
    std::vector<std::string> items;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        // The state is a set of flags, so the separator bit is tested by itself.
        const bool separator = (getMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION) & MF_SEPARATOR) != 0;
        items.push_back(separator ? "-" : std::to_string(GetMenuItemID(menu, i)));
    }
    return items;
}

}  // namespace

// The steps run one after another on the same dialog, each starting from the menu the one before
// left. Whatever is added or cleared, Help stays last.
TEST_F(QvgaDlgBaseTest, ApplicationMenuKeepsHelpAtItsEnd)
{
    MenuButtonProduct product;
    const int kind = getProductKind();
    // Only the resources change, the kind stays. They have to be in place before the dialog is
    // created, because its menu button's picture comes from them.
    setProductKind(kind, &product);
    ProbeDlg dialog(kPlain);
    ASSERT_TRUE(dialog.open());
    // The handle is taken once and read after every step, so the dialog has to change this menu in
    // place and not build another.
    HMENU menu = dialog.getTitleBar().getSlotMenu('A');
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(slotCommand(dialog, 'A'), static_cast<int>(kTitleMenuCommand));
    const struct {
        const char* name;
        void (*step)(CDlgBase&);
        std::vector<std::string> items;
    } steps[] = {
            {"at initialisation", [](CDlgBase&) {}, {"-", "50000"}},
            {"items go before the Help part",
             [](CDlgBase& d) {
                 // Each new item goes after the earlier ones but ahead of the separator: 7101,
                 // then 7102, then the separator and Help.
                 d.insertTitleMenuItem(u"One", 7101);
                 d.insertTitleMenuItem(u"Two", 7102);
             },
             {"7101", "7102", "-", "50000"}},
            {"clearing keeps the Help part", [](CDlgBase& d) { d.clearTitleMenuItems(0); }, {"-", "50000"}},
            {"removing the separator leaves Help alone", [](CDlgBase& d) { d.removeTitleMenuItem(0); }, {"50000"}},
            {"with Help first a separator comes back", [](CDlgBase& d) { d.insertTitleMenuItem(u"Three", 7103); },
             {"7103", "-", "50000"}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        s.step(dialog);
        EXPECT_EQ(menuItems(menu), s.items);
    }
    // Positions count from zero and include the separator: 7103 is at 0, the separator at 1, Help
    // at 2.
    EXPECT_EQ(dialog.findTitleMenuItem(kHelpCommand), 2);
    // The expected answers match the item's state before each call: unchecked at first, then
    // checked by the call just made.
    EXPECT_FALSE(dialog.checkTitleMenuItem(7103, true));
    EXPECT_TRUE(dialog.checkTitleMenuItem(7103, false));
    dialog.DestroyWindow();
    // The product is a local object, so it is taken out again before it goes, and after the dialog
    // that used it is closed.
    setProductKind(kind, nullptr);
}
