/*
 * Checks the culture table and the lookups over it, which lead from a name to a row or identifier
 * and from an identifier to a row or name. One test walks the whole table, one compares the names
 * pairwise, one pins chosen rows by index, and the last feeds the lookups hits, misses and odd
 * spellings. Two identifiers stand in two rows each, so an identifier alone leads back to the
 * earlier row. kRepeatedIds and rowFoundById carry that exception for the walk.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "source_vk/vkutils/CultureTable.h"
#include "zellibs/zelutils/text/TextEncoding.h"

namespace {

// Rows whose identifier repeats an earlier row's, and that earlier row.
constexpr std::pair<unsigned, unsigned> kRepeatedIds[] = {{50, 49}, {95, 94}};

// Tells which row an identifier lookup must report for the given row: 50 gives 49, 95 gives 94,
// and a row outside the list gives itself.
unsigned rowFoundById(unsigned row)
{
    for (const auto& [repeated, first] : kRepeatedIds) {
        if (row == repeated)
            return first;
    }
    return row;
}

}  // namespace

TEST(CultureTable, EveryRowRoundTripsThroughTheLookups)
{
    std::set<std::u16string> names;
    for (unsigned row = 0; row < CULTURE_COUNT; ++row) {
        const CultureEntry* entry = getCultureEntry(row);
        ASSERT_NE(entry, nullptr);
        SCOPED_TRACE(toUtf8(entry->cultureName));
        // Lower case before the insert makes names that differ only in case count as repeats,
        // since the name lookup ignores case and could reach only one of them.
        EXPECT_TRUE(names.insert(CString(entry->cultureName).MakeLower().str()).second) << "a culture name repeats";
        EXPECT_NE(*entry->languageName, u'\0');
        EXPECT_NE(*entry->nativeName, u'\0');

        // A name is unique even where the identifier is not, so this expects the row itself: en-ZW
        // must give 50, not 49.
        EXPECT_EQ(FindCultureByName(entry->cultureName), static_cast<int>(row));
        std::uint32_t lcid = 0;
        ASSERT_TRUE(GetLcidFromCultureName(entry->cultureName, lcid));
        EXPECT_EQ(lcid, entry->lcid);

        // From here on the expected row may be an earlier one. For row 50 the identifier 1033
        // leads to row 49, so the name read back is en-US.
        const unsigned byId = rowFoundById(row);
        EXPECT_EQ(FindCultureByLcid(entry->lcid), static_cast<int>(byId));
        CString name;
        ASSERT_TRUE(GetCultureNameFromLcid(entry->lcid, name));
        EXPECT_EQ(name, getCultureEntry(byId)->cultureName);
        // Rows that share an identifier must still differ in country, or nothing but the name
        // would tell them apart.
        if (byId != row) {
            EXPECT_NE(toUtf8(getCultureEntry(byId)->country), toUtf8(entry->country));
        }
    }
    // The index one past the last row gives null rather than reading beyond the table.
    EXPECT_EQ(getCultureEntry(CULTURE_COUNT), nullptr);
}

TEST(CultureTable, NoCultureNameBeginsAnother)
{
    for (unsigned a = 0; a < CULTURE_COUNT; ++a) {
        const CString first(getCultureEntry(a)->cultureName);
        for (unsigned b = 0; b < CULTURE_COUNT; ++b) {
            const CString second(getCultureEntry(b)->cultureName);
            // Only a strictly longer name can begin with another one. Names of equal length, such
            // as zh-Hans and zh-Hant, are skipped here, and full repeats are caught by the walk
            // above.
            if (a != b && second.GetLength() > first.GetLength()) {
                EXPECT_NE(second.Left(first.GetLength()).CompareNoCase(first), 0)
                        << toUtf8(first) << " begins " << toUtf8(second);
            }
        }
    }
}

TEST(CultureTable, RowsTheLanguageHandlingReliesOn)
{
    struct Row {
        unsigned index;
        const char16_t* name;
        std::uint32_t lcid;
        const char16_t* language;
        const char16_t* country;
        const char16_t* native;
    };
    // The index is part of what is pinned: a row inserted or moved ahead of these shifts them and
    // fails the test. Both pairs with a shared identifier are here, 49 with 50 and 94 with 95, in
    // the order that decides which one a lookup finds.
    const Row rows[] = {
            {0, u"af-ZA", 1078, u"Afrikaans", u"South Africa", u"Afrikaans"},
            {1, u"sq-AL", 1052, u"Albanian", u"Albania", u"Shqipe"},
            {28, u"zh-Hans", 4, u"Chinese (Simplified)", u"", u"中文"},
            {31, u"zh-Hant", 31748, u"Chinese (Traditional)", u"", u"中文"},
            {49, u"en-US", 1033, u"English", u"United States", u"English"},
            {50, u"en-ZW", 1033, u"English", u"Zimbabwe", u"English"},
            {81, u"ja-JP", 1041, u"Japanese", u"Japan", u"日本語"},
            {94, u"mr-IN", 1102, u"Marathi", u"India", u"मराठी"},
            {95, u"mn-MN", 1102, u"Mongolian", u"Mongolia", u"Монгол хэл"},
            {97, u"nn-NO", 2068, u"Norwegian (Nynorsk)", u"Norway", u"Norsk, nynors"},
            {128, u"es-ES", 3082, u"Spanish", u"Spain", u"Español"},
            {144, u"vi-VN", 1066, u"Vietnamese", u"Vietnam", u"Tiếng Việt"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.index);
        const CultureEntry* entry = getCultureEntry(row.index);
        ASSERT_NE(entry, nullptr);
        // Wrapping the entry's text in CString compares the characters; two bare pointers would be
        // compared by address.
        EXPECT_EQ(CString(entry->cultureName), row.name);
        EXPECT_EQ(entry->lcid, row.lcid);
        EXPECT_EQ(CString(entry->languageName), row.language);
        EXPECT_EQ(CString(entry->country), row.country);
        EXPECT_EQ(CString(entry->nativeName), row.native);
    }
}

TEST(CultureTable, LookupsByIdAndName)
{
    EXPECT_EQ(FindCultureByLcid(1034), 128) << "traditional Spanish is looked up as 3082";
    EXPECT_EQ(FindCultureByLcid(3082), 128);
    EXPECT_EQ(FindCultureByLcid(1033), 49);
    EXPECT_EQ(FindCultureByLcid(0), -1);
    // 1033 + 0x10000 is 66569, whose low 16 bits are 1033 again. A lookup that cut the value to 16
    // bits would wrongly answer 49.
    EXPECT_EQ(FindCultureByLcid(1033 + 0x10000), -1) << "identifiers are 16-bit";
    for (const char16_t* spelling : {u"en-US", u"EN-us", u"En-Us"}) {
        EXPECT_EQ(FindCultureByName(spelling), 49);
    }
    // A language without its country is no match, although en-US begins with it.
    EXPECT_EQ(FindCultureByName(u"en"), -1);
    EXPECT_EQ(FindCultureByName(u""), -1);

    // The start value 77 makes both writes visible: a hit stores the identifier, and a miss stores
    // 0 instead of leaving the old value.
    std::uint32_t lcid = 77;
    EXPECT_TRUE(GetLcidFromCultureName(u"en-ZW", lcid));
    EXPECT_EQ(lcid, 1033u);
    EXPECT_FALSE(GetLcidFromCultureName(u"xx-XX", lcid));
    EXPECT_EQ(lcid, 0u);

    // Unlike the lookup by name above, a failed lookup by identifier leaves the caller's text as
    // it was.
    CString name(u"unchanged");
    EXPECT_FALSE(GetCultureNameFromLcid(1, name));
    EXPECT_EQ(name, u"unchanged");
    EXPECT_TRUE(GetCultureNameFromLcid(4, name));
    EXPECT_EQ(name, u"zh-Hans");
    EXPECT_TRUE(findCultureNameById(1034, name));
    EXPECT_EQ(name, u"es-ES");
    EXPECT_TRUE(findCultureIdByName(u"JA-jp", lcid));
    EXPECT_EQ(lcid, 1041u);
}
