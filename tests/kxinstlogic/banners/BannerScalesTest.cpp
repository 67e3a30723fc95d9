// The scale chosen for each picture: the device's own, else the largest smaller, else the
// smallest larger below 1000; names whose last "_" is not followed by a digit are plain names.
#include <gtest/gtest.h>

#include "source/kx/instlogic/banners/BannerScales.h"

TEST(BannerScales, SplitsTheScaleOnlyAfterADigit)
{
    // Only the text after the last "_" can be a scale: "0_pc_200" gives "0_pc" and 200. Without a
    // digit there, the whole name is the picture and the scale is 100. A number too long for an
    // int ends at 1000000 instead of overflowing.
    struct Case {
        const char16_t* entry;
        const char16_t* picture;
        int scale;
    } cases[] = {
            {u"Welcome_qvga", u"Welcome_qvga", 100},
            {u"Welcome_qvga_150", u"Welcome_qvga", 150},
            {u"Banners/0_pc_200", u"Banners/0_pc", 200},
            {u"Welcome_qvga_x150", u"Welcome_qvga_x150", 100},
            {u"Welcome_99999999999999999999", u"Welcome", 1000000},
            {u"Welcome_", u"Welcome_", 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::u16string(c.entry)));
        CString picture;
        // Starting from 0 shows that the default of 100 is set by the function itself.
        int scale = 0;
        splitPictureScale(c.entry, picture, scale);
        EXPECT_EQ(picture, CString(c.picture));
        EXPECT_EQ(scale, c.scale);
    }
}

TEST(BannerScales, ExactThenLargestSmallerThenSmallestLarger)
{
    const std::set<CString> wanted {u"Welcome_qvga"};
    // For device scale 200 the candidates 100 and 150 are both smaller, so 150 wins. For 100 with
    // 150, 300 and 120 all are larger and 120 wins, whatever the order of the entries. Pictures
    // outside the wanted set are ignored.
    struct Case {
        std::vector<CString> entries;
        int deviceScale;
        int chosen;  // 0: none
    } cases[] = {
            {{u"Welcome_qvga", u"Welcome_qvga_150"}, 100, 100},
            {{u"Welcome_qvga", u"Welcome_qvga_150"}, 150, 150},
            {{u"Welcome_qvga", u"Welcome_qvga_150"}, 200, 150},
            {{u"Welcome_qvga_150"}, 100, 150},
            {{u"Welcome_qvga_150", u"Welcome_qvga_300", u"Welcome_qvga_120"}, 100, 120},
            {{u"Welcome_qvga_1000"}, 100, 0},
            {{u"Welcome_pc"}, 100, 0},
            {{u"Theme_qvga"}, 100, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.deviceScale);
        const auto chosen = chooseBannerScales(c.entries, wanted, c.deviceScale);
        // A picture without a usable variant is left out of the map, not entered with scale 0.
        if (c.chosen == 0) {
            EXPECT_TRUE(chosen.empty());
        } else {
            ASSERT_EQ(chosen.size(), 1u);
            EXPECT_EQ(chosen.at(u"Welcome_qvga"), c.chosen);
        }
    }
    // This is the way back from picture and scale to the entry name. Scale 100 must add no suffix,
    // since such entries are stored under the plain name.
    EXPECT_EQ(pictureEntryName(u"Welcome_qvga", 100), CString(u"Welcome_qvga"));
    EXPECT_EQ(pictureEntryName(u"Welcome_qvga", 150), CString(u"Welcome_qvga_150"));
}
