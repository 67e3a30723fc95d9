/*
 * Checks how a banner builds picture paths from a base name, a suffix for the screen kind and an
 * extension for the format. A kind that is out of range or was not made available gives an empty
 * path.
 */
#include <gtest/gtest.h>

#include "source/kx/core/model/project/BannerElement.h"

TEST(BannerElement, PicturePathsPerScreenKind)
{
    BannerElement banner;
    banner.setBaseName(u"\\Banners\\Welcome");
    banner.setScreenAvailable(BANNER_SCREEN_QVGA, true);
    // Format 1 gives ".bmp"; the wide screen below sets no format and gets ".jpeg".
    banner.setScreenFormat(BANNER_SCREEN_QVGA, 1);
    banner.setScreenAvailable(BANNER_SCREEN_PPC_WIDE, true);
    // Kind 7 does not exist, so this must have no effect.
    banner.setScreenAvailable(7, true);
    struct Case {
        int kind;
        bool extension;
        const char16_t* path;
    } cases[] = {
            {BANNER_SCREEN_QVGA, true, u"\\Banners\\Welcome_qvga.bmp"},
            {BANNER_SCREEN_QVGA, false, u"\\Banners\\Welcome_qvga"},
            {BANNER_SCREEN_PPC_WIDE, true, u"\\Banners\\Welcome_ppcH.jpeg"},
            {BANNER_SCREEN_PPC, true, u""},
            {7, true, u""},
            {-1, true, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(banner.getImagePath(c.kind, c.extension), c.path);
    }
    EXPECT_EQ(getScreenSuffix(BANNER_SCREEN_PC), u"_pc");
    EXPECT_EQ(getScreenSuffix(BANNER_SCREEN_PPC), u"_ppcV");
    EXPECT_EQ(getScreenSuffix(4), u"");
    // The clone has to carry availability and formats along with the base name.
    auto copy = banner.clone();
    EXPECT_EQ(copy->getImagePath(BANNER_SCREEN_QVGA, true), u"\\Banners\\Welcome_qvga.bmp");
    EXPECT_TRUE(copy->isJpeg(BANNER_SCREEN_PPC_WIDE));
}
