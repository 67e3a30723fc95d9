// The templates of the prerequisites and new-version pages: each of a page's size on its screen
// type, holding the page's controls, every one of them on the page.
#include <set>
#include <tuple>

#include <gtest/gtest.h>

#include "platform/ui/dialog/DialogTemplate.h"
#include "platform/ui/resources/ResourceApi.h"
#include "source/kx/installer/res/InstallerResources.h"

namespace prereq_templates_test {

using platform::ui::DialogDescription;
using platform::ui::DialogItemDescription;
using platform::ui::parseDialogTemplate;

bool loadTemplate(UINT id, DialogDescription& description)
{
    HMODULE module = kxInstallerResources();
    HRSRC found = FindResourceW(module, MAKEINTRESOURCE(id), RT_DIALOG);
    if (!found)
        return false;
    const auto* bytes = static_cast<const BYTE*>(LockResource(LoadResource(module, found)));
    return bytes && parseDialogTemplate(bytes, SizeofResource(module, found), description);
}

// A combo box's height includes its list: only its field must lie on the page.
constexpr short kComboFieldHeight = 14;

}  // namespace prereq_templates_test

using namespace prereq_templates_test;

TEST(PrerequisitesPageTemplates, EachFitsItsScreenAndHoldsThePageControls)
{
    struct Page {
        const char* name;
        UINT ppc, ppcWide, qvga, ic;
        std::set<DWORD> controls;
    } pages[] = {
            {"prerequisites", 2137, 2138, 2139, 2136,
             {1006, 1008, 1009, 1029, 1073, 1031, 1033, 1034, 1074, 1036, 1037, 1038, 1039, 1090, 1089}},
            {"new version", 2147, 2148, 2149, 2146, {1006, 1008, 1009, 1085, 1086, 1084, 1083}},
    };
    for (const Page& page : pages) {
        SCOPED_TRACE(page.name);
        // The page area of each screen type, below the wizard's title bar.
        for (auto [id, cx, cy] : {std::tuple {page.ppc, 137, 168}, std::tuple {page.ppcWide, 183, 122},
                                  std::tuple {page.qvga, 183, 122}, std::tuple {page.ic, 315, 153}}) {
            SCOPED_TRACE(id);
            DialogDescription description;
            ASSERT_TRUE(loadTemplate(id, description));
            EXPECT_EQ(description.cx, cx);
            EXPECT_EQ(description.cy, cy);
            std::set<DWORD> found;
            for (const DialogItemDescription& item : description.items) {
                found.insert(item.id);
                const bool combo = item.windowClass.ordinal == 0x85 || item.windowClass.name == u"ComboBox";
                const short height = combo ? kComboFieldHeight : item.cy;
                EXPECT_GE(item.x, 0) << item.id;
                EXPECT_GE(item.y, 0) << item.id;
                EXPECT_LE(item.x + item.cx, cx) << item.id;
                EXPECT_LE(item.y + height, cy) << item.id;
            }
            EXPECT_EQ(found, page.controls);
        }
    }
}
