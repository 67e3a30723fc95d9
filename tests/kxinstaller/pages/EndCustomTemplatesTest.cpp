// The end and custom pages on each screen (a process of its own: the dialog fonts follow a
// process's first screen): every visible control of the page, the custom page's own controls
// included, on the page and on the screen, in the pages' main states.
#include "kxinstaller/pages/PageTestSupport.h"
#include "source/kx/core/model/pages/CustomPage.h"
#include "source/kx/core/model/pages/EditBox.h"
#include "source/kx/core/model/pages/LinearLayout.h"
#include "source/kx/core/model/pages/TextView.h"
#include "source/kx/installer/pages/CPageCustom.h"
#include "source/kx/installer/pages/CPageEndInstall.h"

using namespace pagetest;
using dlgtest::Script;

namespace {

class EndAndCustomScreens : public PageFixture, public ::testing::WithParamInterface<SIZE> {
protected:
    EndAndCustomScreens() : PageFixture({PAGE_CUSTOM_FIRST, PAGE_END}, GetParam().cx, GetParam().cy) { }

    // A custom page as a product describes one: a text above a folder edit with its browse button.
    void describeFolderPage()
    {
        InstallData& project = *controller_->getInstallData();
        auto variable = std::make_shared<InstallerVariable>();
        variable->setName(u"ProjectsFolder");
        variable->setPersistent(true);
        variable->setValue(PLATFORM_ALL, false, u"\\My Documents\\Projects");
        project.add(variable);
        auto intro = std::make_shared<TextView>();
        intro->setId(u"intro");
        intro->setText(u"The program keeps its projects in this folder.");
        intro->setMarginBottom(4);
        auto edit = std::make_shared<EditBox>();
        edit->setId(u"projects");
        edit->setText(u"Projects folder:");
        edit->setVariable(u"ProjectsFolder");
        edit->setIsAPath(true);
        auto root = std::make_shared<LinearLayout>();
        root->setId(u"root");
        root->setMarginTop(2);
        root->setMarginLeft(2);
        root->setMarginRight(2);
        root->addChild(intro);
        root->addChild(edit);
        auto page = std::make_shared<CustomPage>();
        page->setName(u"Projects");
        page->setTitle(u"Projects folder");
        page->setLayout(root);
        project.addCustomPage(page);
        project.setCustomPagesSequence(u"[Welcome page]Projects;");
    }
};

}  // namespace

TEST_P(EndAndCustomScreens, EveryControlLiesOnTheScreen)
{
    runInOwnProcess([&] {
        describeFolderPage();
        offerPostExitAction(*controller_);
        controller_->setWizardMode(WIZARD_MODE_NEW_INSTALL);
        controller_->setInstallResult(0);
        for (int id = PAGE_CUSTOM_FIRST; id <= PAGE_CUSTOM_LAST; ++id)
            setPageLogicMaker(id, {});
        usePages({PAGE_WELCOME, PAGE_CUSTOM_FIRST, PAGE_END}, WIZARD_MODE_NEW_INSTALL);
        controller_->goNext();
        CInstallerWizard wizard(options_, controller_);
        Script script({[&] {
                           ASSERT_EQ(currentPageId(), PAGE_CUSTOM_FIRST);
                           auto* custom = dynamic_cast<CPageCustom*>(wizard.getPageDialog());
                           ASSERT_NE(custom, nullptr);
                           ASSERT_EQ(custom->getControls().getControlCount(), 4u);
                           // Title, Back and Next, the text, the edit's label, the edit and its button.
                           EXPECT_GE(wizardtest::checkControlsOnPage(custom->m_hWnd), 7);
                           clickItem(wizard, kPageNextId);
                       },
                       [&] {
                           ASSERT_EQ(currentPageId(), PAGE_END);
                           EXPECT_TRUE(itemVisible(wizard, kEndPostActionId));
                           EXPECT_GE(wizardtest::checkControlsOnPage(pageWindow(wizard)), 4);
                           wizard.endWizard(IDCANCEL);  // Finish would start the checked action
                       }});
        wizard.DoModal();
    });
}

INSTANTIATE_TEST_SUITE_P(Screens, EndAndCustomScreens,
                         ::testing::Values(SIZE {320, 240}, SIZE {480, 640}, SIZE {640, 480}, SIZE {800, 480}),
                         [](const auto& info) {
                             return std::to_string(info.param.cx) + "x" + std::to_string(info.param.cy);
                         });
