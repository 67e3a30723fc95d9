/*
 * Checks the lookup tables that turn theme ids, color schemes, screen types and Windows versions
 * into text and back. Names are matched without regard to case, and what is not found gives a
 * fixed fallback instead of an error. The loops over whole id ranges catch a table whose two
 * directions have drifted apart.
 */
#include <gtest/gtest.h>

#include "source/kx/core/model/OsVersionNames.h"
#include "source/kx/core/model/ThemeNames.h"

TEST(ThemeNames, ByNameAndById)
{
    EXPECT_EQ(themeIdFromName(u"green"), THEME_GREEN);
    EXPECT_EQ(themeIdFromName(u"FERNBROOK 2ND SKIN"), THEME_FERNBROOK_2ND_SKIN);
    EXPECT_EQ(themeIdFromName(u"NoTheme"), THEME_NONE);
    EXPECT_EQ(themeIdFromName(u"Dark"), THEME_DARK);
    EXPECT_EQ(themeIdFromName(u""), THEME_DARK);
    // Unknown and empty names fall back to Dark, while "NoTheme" is a name in its own right.
    EXPECT_EQ(themeIdFromName(u"Purple"), THEME_DARK);
    for (std::int32_t id = THEME_NONE; id <= THEME_PELLOR; ++id)
        EXPECT_EQ(themeIdFromName(themeName(id)), id) << "every name reads back";
    EXPECT_EQ(themeName(8).str(), u"Dark");
    EXPECT_EQ(themeName(-2).str(), u"Dark");

    // Schemes 6 and 1 share one suffix; 5 and 0 have none.
    EXPECT_EQ(colorSchemeSuffix(6).str(), u"_cs1");
    EXPECT_EQ(colorSchemeSuffix(1).str(), u"_cs1");
    EXPECT_EQ(colorSchemeSuffix(4).str(), u"_cs4");
    EXPECT_EQ(colorSchemeSuffix(5).str(), u"");
    EXPECT_EQ(colorSchemeSuffix(0).str(), u"");

    std::vector<CString> suffixes = {CString(u"stale")};
    fillScreenTypeSuffixes(suffixes);
    // Four entries, so the old one was replaced and not added to.
    ASSERT_EQ(suffixes.size(), 4u);
    EXPECT_EQ(suffixes[0].str(), u"");
    EXPECT_EQ(suffixes[3].str(), u"_ppc_wide");
}

TEST(OsVersionNames, NamesAndVersions)
{
    EXPECT_EQ(osVersionFromName(u"windows 7 service pack 1"), 23);
    EXPECT_EQ(osVersionFromName(u"Windows 11"), OS_VERSION_UNKNOWN);
    EXPECT_EQ(osVersionFromName(u"Windows 10 Server"), 31);
    for (std::int32_t kind = 0; kind <= OS_VERSION_LAST; ++kind)
        EXPECT_EQ(osVersionFromName(osVersionName(kind)), kind);

    // Kinds 13 and 10 share a number, so a version does not lead back to a single kind.
    EXPECT_EQ(versionToString(osVersionNumber(13)).str(), u"5.2.0");
    EXPECT_EQ(versionToString(osVersionNumber(10)).str(), u"5.2.0");
    EXPECT_EQ(versionToString(osVersionNumber(30)).str(), u"10.0.0");
    EXPECT_EQ(compareVersions(osVersionNumber(23), osVersionNumber(22)), 1);
    // Out of the table: reported to the log, an empty answer, and the program goes on.
    EXPECT_EQ(osVersionNumber(0).getPartCount(), 0);
    EXPECT_EQ(osVersionNumber(32).getPartCount(), 0);
    EXPECT_EQ(osVersionName(32).str(), u"");
    EXPECT_EQ(osVersionName(-1).str(), u"");
}
