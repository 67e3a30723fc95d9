/*
 * Drives button controls with injected input and messages, then compares what the parent window
 * heard and the state each button reports. The host window from makeHost writes every WM_COMMAND,
 * colour question and owner-draw request into the shared HostLog, which the tests empty with
 * take() before or after a step. Input and painting only take effect once messages are pumped, so
 * each expectation follows a pump or a helper that pumps. The first test runs a table of button
 * styles; the others cover style changes, owner drawing, colours and the CButton wrapper.
 */
#include <functional>

#include "platform/ui/mfc/CButton.h"
#include "platform_ui/controls/ControlTestSupport.h"

using namespace uitest;

namespace {

enum class Act { Tap, PressAndLeave, Space, Click, SetChecked, SetIndeterminate };

// A row of three buttons (ids 10, 11, 12) of the same style; the first starts a group.
struct ButtonScenario {
    const char* name;
    DWORD style;
    // Check values are the BST_ numbers: 0 unchecked, 1 checked, 2 indeterminate.
    UINT startCheck;  // of button 11, the one acted on
    Act act;
    // Strings as hostProc writes them: "command 11 0" is control id 11 with notification code 0,
    // BN_CLICKED. An empty list means that the parent must hear nothing.
    std::vector<std::string> notifications;
    UINT checks[3];  // BM_GETCHECK of 10, 11, 12 afterwards
};

// Performs one action on the button. The input helpers pump before they return, and the sent
// messages are handled within the SendMessageW call, so the caller can check results straight
// away.
void act(HWND button, Act what)
{
    switch (what) {
    case Act::Tap:
        tapAt(centreOf(button));
        break;
    case Act::PressAndLeave:
        // The release lands 200 pixels below the centre, past the 30-pixel-high button, so the
        // press must end without a click.
        dragTo(centreOf(button), POINT {centreOf(button).x, centreOf(button).y + 200});
        break;
    case Act::Space:
        // Key input goes to the window with the focus, so without this the Space would not reach
        // the button.
        SetFocus(button);
        press(VK_SPACE);
        break;
    case Act::Click:
        SendMessageW(button, BM_CLICK, 0, 0);
        break;
    case Act::SetChecked:
        SendMessageW(button, BM_SETCHECK, BST_CHECKED, 0);
        break;
    case Act::SetIndeterminate:
        SendMessageW(button, BM_SETCHECK, BST_INDETERMINATE, 0);
        break;
    }
}

}  // namespace

// Each row gets a new device and host, so no check state or log entry carries over. Button 10
// starts checked in every row: its final value shows whether the style keeps a check at all and
// whether button 11 took it away. For example, tapping an auto radio button gives {0, 1, 0}, while
// a plain radio button leaves {1, 0, 0} and only notifies.
TEST(Buttons, InputGivesTheNotificationsAndChecksOfEachType)
{
    const std::vector<std::string> clicked {"command 11 0"};
    const ButtonScenario scenarios[] = {
            {"push tapped", BS_PUSHBUTTON, 0, Act::Tap, clicked, {0, 0, 0}},
            {"push pressed and left", BS_PUSHBUTTON, 0, Act::PressAndLeave, {}, {0, 0, 0}},
            {"default push by Space", BS_DEFPUSHBUTTON, 0, Act::Space, clicked, {0, 0, 0}},
            {"push ignores a check", BS_PUSHBUTTON, 0, Act::SetChecked, {}, {0, 0, 0}},
            {"check box keeps its state", BS_CHECKBOX, 0, Act::Tap, clicked, {1, 0, 0}},
            {"auto check box checks", BS_AUTOCHECKBOX, 0, Act::Tap, clicked, {1, 1, 0}},
            {"auto check box unchecks", BS_AUTOCHECKBOX, 1, Act::Space, clicked, {1, 0, 0}},
            {"auto check box left unpressed", BS_AUTOCHECKBOX, 0, Act::PressAndLeave, {}, {1, 0, 0}},
            {"two states take indeterminate as checked", BS_CHECKBOX, 0, Act::SetIndeterminate, {}, {1, 1, 0}},
            {"three states from indeterminate", BS_AUTO3STATE, 2, Act::Click, clicked, {1, 0, 0}},
            {"three states keep indeterminate", BS_3STATE, 0, Act::SetIndeterminate, {}, {1, 2, 0}},
            {"radio keeps its group", BS_RADIOBUTTON, 0, Act::Tap, clicked, {1, 0, 0}},
            {"auto radio takes the group's check", BS_AUTORADIOBUTTON, 0, Act::Tap, clicked, {0, 1, 0}},
            {"auto radio by Space", BS_AUTORADIOBUTTON, 0, Act::Space, clicked, {0, 1, 0}},
            {"group box takes no tap", BS_GROUPBOX, 0, Act::Tap, {}, {0, 0, 0}},
    };
    for (const ButtonScenario& s : scenarios) {
        SCOPED_TRACE(s.name);
        UiDevice device;
        HWND host = makeHost();
        HWND buttons[3];
        for (int i = 0; i < 3; ++i) {
            // Only the first button starts a group, so all three belong to it and an automatic
            // radio button can clear its neighbours.
            const DWORD group = i == 0 ? WS_GROUP : 0;
            buttons[i] = makeControl(host, u"Button", s.style | WS_TABSTOP | group, 10 + i, u"Choice",
                                     RECT {10, 10 + 40 * i, 150, 40 + 40 * i});
        }
        // Push buttons and group boxes ignore this message, which is why their rows expect 0 for
        // button 10.
        SendMessageW(buttons[0], BM_SETCHECK, BST_CHECKED, 0);
        SendMessageW(buttons[1], BM_SETCHECK, s.startCheck, 0);
        pump();
        // Drops whatever the setup logged, so that the comparison below sees only the action's
        // notifications.
        HostLog::instance().take();
        act(buttons[1], s.act);
        EXPECT_EQ(HostLog::instance().take(), s.notifications);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(SendMessageW(buttons[i], BM_GETCHECK, 0, 0), static_cast<LRESULT>(s.checks[i])) << i;
        // Even a press that ended outside the button must have given up the mouse capture and the
        // pushed look.
        EXPECT_EQ(GetCapture(), nullptr);
        EXPECT_EQ(SendMessageW(buttons[1], BM_GETSTATE, 0, 0) & BST_PUSHED, 0);
        DestroyWindow(host);
    }
}

// Changes the type of a living button twice and checks that input and the dialog code follow the
// current style bits, while the stored check state survives the change.
TEST(Buttons, ActByTheTypeBitsTheyHaveNow)
{
    UiDevice device;
    HWND host = makeHost();
    HWND button = makeControl(host, u"Button", BS_PUSHBUTTON, 10, u"Go", RECT {10, 10, 150, 40});
    tapAt(centreOf(button));
    EXPECT_EQ(SendMessageW(button, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    SendMessageW(button, BM_SETSTYLE, BS_AUTOCHECKBOX, TRUE);
    tapAt(centreOf(button));
    EXPECT_EQ(SendMessageW(button, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(SendMessageW(button, WM_GETDLGCODE, 0, 0), DLGC_BUTTON);
    // This replaces the whole style word, so the child and visible bits have to be given again
    // with the new type.
    SetWindowLongW(button, GWL_STYLE, static_cast<LONG>(WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON));
    EXPECT_EQ(SendMessageW(button, WM_GETDLGCODE, 0, 0), DLGC_BUTTON | DLGC_DEFPUSHBUTTON);
    tapAt(centreOf(button));
    EXPECT_EQ(SendMessageW(button, BM_GETCHECK, 0, 0), BST_CHECKED);  // a push button leaves it
    // One click for each of the three taps; the style changes themselves notify nothing.
    EXPECT_EQ(HostLog::instance().take(), (std::vector<std::string> {"command 10 0", "command 10 0", "command 10 0"}));
    DestroyWindow(host);
}

TEST(Buttons, OwnerDrawnButtonsAreDrawnByTheParentWithTheirItemStates)
{
    UiDevice device;
    HWND host = makeHost();
    HWND button = makeControl(host, u"Button", BS_OWNERDRAW, 10, u"", RECT {10, 10, 150, 40});
    pump();
    HostLog& log = HostLog::instance();
    ASSERT_FALSE(log.drawStates.empty());
    EXPECT_EQ(log.drawStates.back(), 0u);
    platform::ui::pointerDown(centreOf(button));
    pump();
    EXPECT_EQ(log.drawStates.back(), ODS_SELECTED | ODS_FOCUS);
    EXPECT_EQ(GetCapture(), button);
    // The button is 140 by 30, so this point is outside it. The capture still brings the move to
    // the button, which drops the selected state but keeps the focus.
    platform::ui::pointerMove(at(button, 200, 200));
    pump();
    EXPECT_EQ(log.drawStates.back(), ODS_FOCUS);
    // Coming back before the release makes the press count again, hence the single click logged
    // below.
    platform::ui::pointerMove(centreOf(button));
    platform::ui::pointerUp(centreOf(button));
    pump();
    EXPECT_EQ(log.drawStates.back(), ODS_FOCUS);
    EXPECT_EQ(log.take(), (std::vector<std::string> {"command 10 0"}));
    EnableWindow(button, FALSE);
    pump();
    EXPECT_EQ(log.drawStates.back() & ODS_DISABLED, ODS_DISABLED);
    DestroyWindow(host);
}

TEST(Buttons, AskTheParentForColoursBeforePainting)
{
    UiDevice device;
    HWND host = makeHost();
    HostLog& log = HostLog::instance();
    log.recordColors = true;
    // Only the static brush is set, so the host answers for the check box and the group box, while
    // the push button's question goes to DefWindowProcW.
    log.staticBrush = CreateSolidBrush(RGB(200, 0, 0));
    makeControl(host, u"Button", BS_PUSHBUTTON, 10, u"Push", RECT {10, 10, 150, 40});
    HWND check = makeControl(host, u"Button", BS_AUTOCHECKBOX, 11, u"Check", RECT {10, 50, 150, 80});
    makeControl(host, u"Button", BS_GROUPBOX, 12, u"Group", RECT {10, 90, 150, 200});
    pump();
    EXPECT_EQ(log.take(), (std::vector<std::string> {"color btn 10", "color static 11", "color static 12"}));
    // An owner-drawn button is coloured as a button too, on the context its parent then draws on.
    log.recordDraws = true;
    log.buttonBrush = CreateSolidBrush(RGB(0, 0, 200));
    makeControl(host, u"Button", BS_OWNERDRAW, 13, u"Drawn", RECT {160, 10, 300, 40});
    pump();
    // The last number of a draw entry is the itemID that hostProc logs, not the item state.
    EXPECT_EQ(log.take(), (std::vector<std::string> {"color btn 13", "draw 13 0"}));
    ASSERT_FALSE(log.drawTextColors.empty());
    // hostProc sets this yellow when it answers the colour question with a brush. Finding it at
    // WM_DRAWITEM shows that both messages used the same device context.
    EXPECT_EQ(log.drawTextColors.back(), RGB(255, 255, 0));
    // The check box's background is the parent's brush.
    const POINT corner = at(check, 148 - 10 - 2, 2);
    EXPECT_EQ(platform::ui::screenPixel(corner.x, corner.y), RGB(200, 0, 0));
    DestroyWindow(host);
    // The brushes go after the windows that paint with them.
    DeleteObject(log.staticBrush);
    DeleteObject(log.buttonBrush);
}

namespace {

// Keeps the item state of each draw request and fills the item with one flat colour, so a test can
// tell from a single pixel that this override did the painting.
class GreenButton : public CButton {
public:
    std::vector<UINT> states;
    void DrawItem(LPDRAWITEMSTRUCT item) override
    {
        states.push_back(item->itemState);
        CDC::FromHandle(item->hDC)->FillSolidRect(&item->rcItem, RGB(0, 160, 0));
    }
};

}  // namespace

TEST(Buttons, TheFrameworkButtonDrawsItselfAndWrapsTheCheckMessages)
{
    UiDevice device;
    HWND host = makeHost();
    CWnd hostObject;  // a parent with an object sends owner drawing back to the control's object
    ASSERT_TRUE(hostObject.SubclassWindow(host));
    GreenButton owner;
    ASSERT_TRUE(
            owner.Create(u"", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, RECT {10, 10, 60, 40}, CWnd::FromHandle(host), 20));
    CButton check;
    ASSERT_TRUE(check.Create(u"Check", WS_CHILD | WS_VISIBLE | BS_AUTO3STATE, RECT {10, 50, 150, 80},
                             CWnd::FromHandle(host), 21));
    pump();
    EXPECT_FALSE(owner.states.empty());
    EXPECT_TRUE(HostLog::instance().drawStates.empty());  // the parent was not asked
    const POINT inside = at(owner, 5, 5);
    EXPECT_EQ(platform::ui::screenPixel(inside.x, inside.y), RGB(0, 160, 0));
    check.SetCheck(BST_INDETERMINATE);
    EXPECT_EQ(check.GetCheck(), BST_INDETERMINATE);
    // The automatic three-state cycle runs 0, 1, 2 and back to 0, so a tap on an indeterminate box
    // unchecks it.
    tapAt(centreOf(check));
    EXPECT_EQ(check.GetCheck(), BST_UNCHECKED);
    EXPECT_EQ(check.GetButtonStyle(), BS_AUTO3STATE);
    check.SetState(TRUE);
    // The mask is needed because the state also carries the check value and may carry the focus
    // bit.
    EXPECT_EQ(check.GetState() & BST_PUSHED, BST_PUSHED);
    owner.DestroyWindow();
    check.DestroyWindow();
    hostObject.DestroyWindow();
}
