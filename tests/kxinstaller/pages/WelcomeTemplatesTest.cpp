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

INSTANTIATE_TEST_SUITE_P(Screens, PageScreens,
                         ::testing::Values(SIZE {320, 240}, SIZE {480, 640}, SIZE {640, 480}, SIZE {800, 480}),
                         [](const auto& info) {
                             return std::to_string(info.param.cx) + "x" + std::to_string(info.param.cy);
                         });
