/*
 * Checks which modes and platforms a custom page accepts, and how a layout keeps its tree of
 * components. Children are held by shared pointer, so the tests compare pointers to tell the same
 * component from a copy. A layout refuses a child whose id is empty or already taken, and callers
 * learn this only from the returned bool.
 */
#include <gtest/gtest.h>

#include "source/kx/core/model/pages/CustomPage.h"
#include "source/kx/core/model/pages/EditBox.h"
#include "source/kx/core/model/pages/TextView.h"

namespace {

template <class T> std::shared_ptr<T> component(const char16_t* id)
{
    auto made = std::make_shared<T>();
    made->setId(id);
    return made;
}

}  // namespace

TEST(CustomPage, ModesAndPlatforms)
{
    CustomPage page;
    EXPECT_EQ(page.getSupportedModes(), 255u);
    EXPECT_EQ(page.getLayout(), nullptr);
    EXPECT_TRUE(page.supportsPlatform(PLATFORM_WM6)) << "a page without a platform mask is shown everywhere";
    // Once a mask is set, only its platforms pass, except that PLATFORM_ALL still does.
    page.setTargetPlatMask(platformMaskFromId(PLATFORM_WIN32));
    EXPECT_TRUE(page.supportsPlatform(PLATFORM_WIN32));
    EXPECT_FALSE(page.supportsPlatform(PLATFORM_WIN64));
    EXPECT_TRUE(page.supportsPlatform(PLATFORM_ALL));
    page.setSupportedModes(0x10);
    // One common bit is enough: 0x30 shares 0x10 with the page, while 0x01 shares none.
    EXPECT_TRUE(page.supportsMode(0x30));
    EXPECT_FALSE(page.supportsMode(0x01));
}

TEST(CustomPage, LayoutChildrenHaveUniqueIds)
{
    auto layout = std::make_shared<LinearLayout>();
    EXPECT_TRUE(layout->isVertical());
    EXPECT_TRUE(layout->addChild(component<TextView>(u"Title")));
    EXPECT_FALSE(layout->addChild(component<EditBox>(u"title"))) << "the same id without regard to case";
    EXPECT_FALSE(layout->addChild(component<TextView>(u""))) << "an empty id";
    auto box = component<EditBox>(u"Path");
    box->setVariable(u"INSTALLDIR");
    box->setIsAPath(true);
    EXPECT_TRUE(layout->addChild(box));
    auto inner = component<LinearLayout>(u"Inner");
    inner->addChild(component<TextView>(u"Hint"));
    EXPECT_TRUE(layout->addChild(inner));
    // Title, Path and Inner; the two refused children left no trace.
    EXPECT_EQ(layout->getChildCount(), 3);
    EXPECT_EQ(layout->findChild(u"PATH"), box);
    EXPECT_EQ(layout->getChild(2)->getKind(), LayoutComponentKind::LinearLayout);

    // A shallow clone keeps the layout's own data, such as its id, but starts without children.
    auto shallow = std::static_pointer_cast<LinearLayout>(layout->clone(false));
    EXPECT_EQ(shallow->getId(), layout->getId());
    EXPECT_EQ(shallow->getChildCount(), 0);
    auto deep = std::static_pointer_cast<LinearLayout>(layout->clone(true));
    ASSERT_EQ(deep->getChildCount(), 3);
    auto deepBox = std::static_pointer_cast<EditBox>(deep->getChild(1));
    // A deep clone makes new components with the same settings, down to the child of the nested
    // layout.
    EXPECT_NE(deepBox, box);
    EXPECT_EQ(deepBox->getVariable(), u"INSTALLDIR");
    EXPECT_TRUE(deepBox->isAPath());
    EXPECT_EQ(std::static_pointer_cast<LinearLayout>(deep->getChild(2))->getChildCount(), 1);

    EXPECT_TRUE(layout->removeChild(box));
    EXPECT_FALSE(layout->removeChild(box));
    EXPECT_EQ(layout->findChild(u"Path"), nullptr);
}
