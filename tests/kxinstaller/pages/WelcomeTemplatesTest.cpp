// The welcome and licence pages' templates: the size the page base checks for each screen type,
// and on each screen (a process of its own: the dialog fonts follow a process's first screen)
// every visible control of the page on the page and on the screen, in the pages' main states.
#include "kxinstaller/pages/PageTestSupport.h"
#include "platform/ui/screen/VirtualScreen.h"
#include "source/kx/core/model/project/InstallData.h"
#include "source/kx/installer/pages/CPageLicense.h"
#include "source/kx/installer/pages/CPageWelcome.h"
#include "source_vk/vkUiUtils/DialogTemplates.h"

using namespace pagetest;
using dlgtest::Script;

namespace {

// Every visible control lies on the page and on the screen; answers how many there are.
int checkControlsOnScreen(CInstallerWizard& wizard)
{
    return wizardtest::checkControlsOnPage(wizard.getPageDialog()->m_hWnd);
}

class PageScreens : public PageFixture, public ::testing::WithParamInterface<SIZE> {
protected:
    PageScreens() : PageFixture({PAGE_WELCOME, PAGE_LICENSE}, GetParam().cx, GetParam().cy) { }
};

}  // namespace

TEST(PageTemplates, HaveTheSizesThePageBaseChecks)
{
    struct Page {
        const char* name;
        DialogTemplateIds ids;
    } pages[] = {{"welcome", welcomePageTemplates()}, {"licence", licensePageTemplates()}};
    for (const Page& p : pages) {
        SCOPED_TRACE(p.name);
        for (auto [id, cx, cy] : {std::tuple {p.ids.ppc.id, 137, 168}, std::tuple {p.ids.ppcWide.id, 183, 122},
                                  std::tuple {p.ids.qvga.id, 183, 122}, std::tuple {p.ids.ic.id, 315, 153}}) {
            const SIZE size = getTemplateDialogUnits(kxInstallerResources(), id);
            EXPECT_EQ(size.cx, cx) << id;
            EXPECT_EQ(size.cy, cy) << id;
        }
    }
}

TEST_P(PageScreens, EveryControlLiesOnTheScreen)
{
    runInOwnProcess([&] {
        // The welcome page with the most controls shown: a new installation with the restore
        // offered, then a broken installation; then the licence.
        controller_->getInstallData()->getProperties().setValue(ProjectProperty::AllowRestoreFromBackup, u"Yes");
        for (int mode : {WIZARD_MODE_NEW_INSTALL, WIZARD_MODE_REPAIR_BROKEN}) {
            usePages({PAGE_WELCOME, PAGE_LICENSE, PAGE_END}, mode);
            CInstallerWizard wizard(options_, controller_);
            const bool newInstall = mode == WIZARD_MODE_NEW_INSTALL;
            Script script({[&] { EXPECT_GE(checkControlsOnScreen(wizard), 7); },
                           [&] {
                               if (newInstall)
                                   clickItem(wizard, kPageNextId);
                           },
                           [&] {
                               if (newInstall) {
                                   EXPECT_EQ(currentPageId(), PAGE_LICENSE);
                                   EXPECT_EQ(checkControlsOnScreen(wizard), 6);
                               }
                           },
                           [&] { wizard.PostMessage(WM_COMMAND, IDCANCEL, 0); }});
            wizard.DoModal();
        }
    });
}

namespace {

// The option's caption, measured with the calls the button draws it with, inside the room the
// button draws it in: on one line, or wrapped for a button that wraps; and the button on its page.
void expectCaptionFits(HWND page, UINT id)
{
    auto* button = dynamic_cast<CZelCheckRadioButton*>(CWnd::FromHandlePermanent(::GetDlgItem(page, id)));
    ASSERT_NE(button, nullptr) << id;
    if (!(button->GetStyle() & WS_VISIBLE))
        return;
    CString caption;
    button->GetWindowText(caption);
    SCOPED_TRACE(narrow(std::u16string(caption.GetString())));
    const RECT room = button->getCaptionRoom();
    const bool wraps = (button->GetStyle() & BS_MULTILINE) != 0;
    HDC dc = ::GetDC(button->m_hWnd);
    HGDIOBJ previous = SelectObject(dc, reinterpret_cast<HGDIOBJ>(button->SendMessage(WM_GETFONT, 0, 0)));
    RECT needed {0, 0, room.right - room.left, 0};
    DrawTextW(dc, caption.GetString(), caption.GetLength(), &needed,
              DT_CALCRECT | (wraps ? DT_WORDBREAK : DT_SINGLELINE));
    SelectObject(dc, previous);
    ::ReleaseDC(button->m_hWnd, dc);
    EXPECT_LE(needed.right - needed.left, room.right - room.left) << id;
    EXPECT_LE(needed.bottom - needed.top, room.bottom - room.top) << id;
    RECT onPage {};
    button->GetWindowRect(&onPage);
    ::MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&onPage), 2);
    RECT pageRect {};
    ::GetClientRect(page, &pageRect);
    EXPECT_LE(onPage.right, pageRect.right) << id;
    EXPECT_LE(onPage.bottom, pageRect.bottom) << id;
}

}  // namespace

// The options beside the side banner have a narrow column on a portrait screen: a caption longer
// than the column ("Add/Remove optional features", "Delete existing user settings") wraps, and the
// options below it move down, where it ran off the page's edge.
TEST_P(PageScreens, OptionCaptionsFitTheirButtons)
{
    runInOwnProcess([&] {
        controller_->getInstallData()->getProperties().setValue(ProjectProperty::AllowRestoreFromBackup, u"Yes");
        controller_->getInstallData()->getProperties().setValue(ProjectProperty::AllowWipe, u"Yes");
        for (int mode : {WIZARD_MODE_UPDATE, WIZARD_MODE_UNINSTALL, WIZARD_MODE_REPAIR_BROKEN, WIZARD_MODE_NEW_INSTALL}) {
            SCOPED_TRACE(mode);
            usePages({PAGE_WELCOME, PAGE_LICENSE, PAGE_END}, mode);
            CInstallerWizard wizard(options_, controller_);
            Script script({[&] {
                               HWND page = wizard.getPageDialog()->m_hWnd;
                               for (UINT id : {kWelcomeFirstOptionId, kWelcomeSecondOptionId, kWelcomeWipeId,
                                               kWelcomeRestoreId})
                                   expectCaptionFits(page, id);
                               // A wrapped option pushes what follows it: no two shown controls overlap.
                               std::vector<std::pair<UINT, RECT>> shown;
                               for (UINT id : {kWelcomeFirstOptionId, kWelcomeSecondOptionId, kWelcomeWipeId,
                                               kWelcomeDetailsId, kWelcomeRestoreId, kWelcomePathLabelId,
                                               kWelcomePathEditId, kWelcomeBrowseId, kPageBackId, kPageNextId}) {
                                   HWND control = ::GetDlgItem(page, id);
                                   if (!control || !::IsWindowVisible(control))
                                       continue;
                                   RECT rect {};
                                   ::GetWindowRect(control, &rect);
                                   for (const auto& [other, otherRect] : shown) {
                                       RECT common {};
                                       EXPECT_FALSE(IntersectRect(&common, &rect, &otherRect)) << id << " and " << other;
                                   }
                                   shown.emplace_back(id, rect);
                               }
                               EXPECT_GE(checkControlsOnScreen(wizard), 5);
                           },
                           [&] { wizard.PostMessage(WM_COMMAND, IDCANCEL, 0); }});
            wizard.DoModal();
        }
    });
}

INSTANTIATE_TEST_SUITE_P(Screens, PageScreens,
                         ::testing::Values(SIZE {320, 240}, SIZE {480, 640}, SIZE {640, 480}, SIZE {800, 480}),
                         [](const auto& info) {
                             return std::to_string(info.param.cx) + "x" + std::to_string(info.param.cy);
                         });
