// The templates of the feature and destination pages: each of a page's size on its screen type,
// with its controls inside it; and on each screen the pages fill the wizard's page area with every
// visible control on screen (a process per screen: the dialog fonts follow a process's first one).
#include <algorithm>

#include "kxinstaller/pages/FeaturePagesTestSupport.h"
#include "platform/ui/dialog/DialogTemplate.h"
#include "platform/ui/screen/VirtualScreen.h"
#include "source/kx/installer/pages/CPageDeviceDestination.h"
#include "source/kx/installer/pages/CPageFeatureSelection.h"
#include "source_vk/vkUiUtils/DialogTemplates.h"
#include "source_vk/vkUiUtils/Titlebar.h"

using namespace pagetest;
using namespace wizardtest;
using dlgtest::Script;

namespace {

TEST(FeaturePagesTemplates, EachTemplateHasThePageSizeAndHoldsItsControls)
{
    uitest::UiDevice device(480, 640);
    const DialogTemplateIds features = featureSelectionPageTemplates();
    const DialogTemplateIds destination = deviceDestinationPageTemplates();
    const std::vector<DWORD> featureControls {kPageTitleId, kPageBackId, kPageNextId, 1018, 1017, 1092, 1093, 1021, 1022,
                                              1094, 1072};
    const std::vector<DWORD> destinationControls {kPageTitleId, kPageBackId, kPageNextId, 1057, 1060, 1058, 1059, 1064,
                                                  1065, 1062, 1061, 1063};
    // The page's size by screen type: that of the wizard's stand-in page.
    const DialogTemplateIds standIn = standInPageTemplates();
    // The rows refer to the two control lists above instead of copying them, so the lists have to
    // live as long as the table. The first four rows are the feature page, the last four the
    // destination page.
    const struct {
        const char* screen;
        DWORD id;
        DWORD standInId;
        const std::vector<DWORD>& controls;
    } cases[] = {
            {"PPC", features.ppc.id, standIn.ppc.id, featureControls},
            {"PPC Wide", features.ppcWide.id, standIn.ppcWide.id, featureControls},
            {"QVGA", features.qvga.id, standIn.qvga.id, featureControls},
            {"IC", features.ic.id, standIn.ic.id, featureControls},
            {"PPC", destination.ppc.id, standIn.ppc.id, destinationControls},
            {"PPC Wide", destination.ppcWide.id, standIn.ppcWide.id, destinationControls},
            {"QVGA", destination.qvga.id, standIn.qvga.id, destinationControls},
            {"IC", destination.ic.id, standIn.ic.id, destinationControls},
    };
    HINSTANCE module = kxInstallerResources();
    for (const auto& c : cases) {
        // A screen name stands twice in the table, once for each page, so the template's id is
        // added to tell the two rows apart.
        SCOPED_TRACE(std::string(c.screen) + " " + std::to_string(c.id));
        const SIZE size = getTemplateDialogUnits(module, c.id);
        const SIZE pageSize = getTemplateDialogUnits(module, c.standInId);
        EXPECT_EQ(size.cx, pageSize.cx);
        EXPECT_EQ(size.cy, pageSize.cy);
        HRSRC found = FindResourceW(module, MAKEINTRESOURCE(c.id), RT_DIALOG);
        // A failed ASSERT leaves the whole test, so the rows after this one are not checked. Going
        // on would load and parse a null resource.
        ASSERT_NE(found, nullptr);
        const auto* bytes = static_cast<const BYTE*>(LockResource(LoadResource(module, found)));
        platform::ui::DialogDescription description;
        ASSERT_TRUE(platform::ui::parseDialogTemplate(bytes, SizeofResource(module, found), description));
        const RECT page {0, 0, description.cx, description.cy};
        std::vector<DWORD> ids;
        for (const auto& item : description.items) {
            // Items give a corner and a size, relative to the page: x 10 with cx 50 ends at 60.
            const RECT rect {item.x, item.y, item.x + item.cx, item.y + item.cy};
            // A combo box's height is that of its open list.
            if (item.windowClass.ordinal != 0x85) {
                EXPECT_TRUE(wizardtest::rectInside(rect, page)) << item.id;
            }
            ids.push_back(item.id);
        }
        // Both lists are sorted because the order of the items in a template does not matter here.
        // A missing, extra or doubled id still makes them differ.
        std::sort(ids.begin(), ids.end());
        std::vector<DWORD> expected = c.controls;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(ids, expected);
    }
}

// The page's visible controls lie in the page, which fills the wizard below its title bar.
void checkPlacement(const PagesWizard& wizard, const char* page)
{
    SCOPED_TRACE(page);
    // A failed ASSERT ends this helper but not the script, whose next steps still run and close
    // the wizard.
    ASSERT_NE(wizard.getPageDialog(), nullptr);
    EXPECT_GE(checkControlsOnPage(wizard.getPageDialog()->m_hWnd), 8);
}

// The parameter is the screen size; it reaches the base fixture through the constructor, before
// SetUp runs.
class FeaturePagesPlacement : public FeaturePagesFixture, public ::testing::WithParamInterface<SIZE> {
protected:
    FeaturePagesPlacement() : FeaturePagesFixture(GetParam().cx, GetParam().cy) { }
};

TEST_P(FeaturePagesPlacement, EveryControlLiesOnScreen)
{
    // In this style the child starts the test program again and runs this one test from its
    // beginning, instead of carrying on from a copy of the parent's state.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Failures noted in the child do not reach the parent, so they are turned into exit code 1,
    // which the parent's expectation of 0 rejects. TearDown is called by hand because std::exit
    // does not return to the fixture.
    EXPECT_EXIT(
            {
                storages->addStorage(u"/", 100000, 9000);
                addFeature(nullptr, u"Maps");
                usePages({PAGE_DEVICE_DESTINATION, PAGE_FEATURE_SELECTION, PAGE_END});
                PagesWizard wizard(options_, controller_);
                Script script({[&] { checkPlacement(wizard, "destination"); },
                               [&] { wizard.PostMessage(kWizardNextPageMessage, 0, 0); },
                               [&] { checkPlacement(wizard, "features"); },
                               [&] { wizard.PostMessage(WM_COMMAND, IDCANCEL, 0); }});
                wizard.DoModal();
                const bool failed = ::testing::Test::HasFailure();
                TearDown();
                std::exit(failed ? 1 : 0);
            },
            ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Screens, FeaturePagesPlacement,
                         ::testing::Values(SIZE {320, 240}, SIZE {480, 640}, SIZE {640, 480}, SIZE {800, 480}),
                         [](const auto& info) {
                             // Test names may hold letters, digits and underscores, so the sizes
                             // are joined by a letter: {320, 240} gives "320x240".
                             return std::to_string(info.param.cx) + "x" + std::to_string(info.param.cy);
                         });

}  // namespace
