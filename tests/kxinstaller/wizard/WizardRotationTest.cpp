// The wizard on a turning screen, each screen in a process of its own (the dialog fonts follow the
// first screen of a process): the page keeps to the area below the title bar and every control of
// the page lies on the screen, before and after the turn.
#include "kxinstaller/wizard/WizardTestSupport.h"
#include "platform/ui/screen/VirtualScreen.h"
#include "source_vk/vkUiUtils/Titlebar.h"

using namespace wizardtest;
using dlgtest::Script;

namespace {

// The page fills the wizard's client area below the bar; the page's visible controls lie on it.
void checkPagePlacement(TestWizard& wizard, const char* when)
{
    SCOPED_TRACE(when);
    const SIZE screen = platform::ui::currentScreenSize();
    RECT client {};
    GetClientRect(wizard.m_hWnd, &client);
    MapWindowPoints(wizard.m_hWnd, nullptr, reinterpret_cast<POINT*>(&client), 2);
    EXPECT_EQ(client.right - client.left, screen.cx);
    RECT area = client;
    area.top += getTitleBarHeight();
    ASSERT_NE(wizard.getPageDialog(), nullptr);
    HWND page = wizard.getPageDialog()->m_hWnd;
    RECT pageRect {};
    GetWindowRect(page, &pageRect);
    EXPECT_EQ(rectText(pageRect), rectText(area));
    EXPECT_EQ(checkControlsOnPage(page), 4);  // title, text, Back and Next
}

class WizardRotation : public WizardFixture, public ::testing::WithParamInterface<SIZE> {
protected:
    WizardRotation() : WizardFixture(GetParam().cx, GetParam().cy) { }
};

TEST_P(WizardRotation, ThePageKeepsToItsAreaWithEveryControlOnScreen)
{
    runInOwnProcess([&] {
        usePages({PAGE_WELCOME, PAGE_LICENSE});
        TestWizard wizard(options_, controller_, journal_);
        const SIZE size = GetParam();
        Script script({[&] { checkPagePlacement(wizard, "at the start"); },
                       [&] { platform::ui::setScreenSize(size.cy, size.cx); },
                       [] {},
                       [&] { checkPagePlacement(wizard, "turned"); },
                       [&] { wizard.PostMessage(kWizardNextPageMessage, 0, 0); },
                       [&] { checkPagePlacement(wizard, "the next page after the turn"); },
                       [&] { platform::ui::setScreenSize(size.cx, size.cy); },
                       [] {},
                       [&] { checkPagePlacement(wizard, "turned back"); },
                       [&] { wizard.PostMessage(WM_COMMAND, IDCANCEL, 0); }});
        wizard.DoModal();
    });
}

INSTANTIATE_TEST_SUITE_P(Screens, WizardRotation, ::testing::Values(SIZE {480, 640}, SIZE {800, 480}),
                         [](const auto& info) {
                             return std::to_string(info.param.cx) + "x" + std::to_string(info.param.cy);
                         });

}  // namespace
