/*
 * Checks the UTF-8 helpers at two levels. The first test steps the single-character decoder over
 * one sequence at a time and looks at how far it moves. The second runs whole strings through the
 * strict conversions, which fail on bad input, and the lossy one, which puts in U+FFFD.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/base/Utf8.h"

// Each ill-formed sequence is skipped as one maximal part, so a lossy reader puts one U+FFFD for
// it and reads on at the next byte that can start a character.
TEST(Utf8, DecodingStepsOverMaximalIllFormedParts)
{
    struct Case {
        const char* what;
        std::string bytes;
        bool ok;
        // Where reading must go on. E2 82 is a valid start and is skipped whole, but A0 can never
        // follow ED, so only the ED is skipped.
        size_t next;
    } cases[] = {
            {"ASCII", "A", true, 1},
            {"two bytes", "\xC3\xA9", true, 2},
            {"four bytes", "\xF0\x9F\x98\x80", true, 4},
            {"overlong lead", "\xC0\x80", false, 1},
            {"bad lead", "\xFF", false, 1},
            {"stray continuation", "\x80", false, 1},
            {"cut short", "\xE2\x82", false, 2},
            {"cut by ASCII",
             "\xE2\x82"
             "A",
             false, 2},
            {"encoded surrogate", "\xED\xA0\x80", false, 1},
            {"past U+10FFFF", "\xF4\x90\x80\x80", false, 1},
            {"overlong three bytes", "\xE0\x80\x80", false, 1},
    };
    for (const auto& c : cases) {
        size_t pos = 0;
        char32_t cp = 0;
        EXPECT_EQ(platform::decodeUtf8(c.bytes, pos, cp), c.ok) << c.what;
        EXPECT_EQ(pos, c.next) << c.what;
    }
}

TEST(Utf8, StrictConversionsRefuseWhatLossyOneReplaces)
{
    std::u16string wide;
    EXPECT_TRUE(platform::utf8ToUtf16("a\xC3\xA9\xF0\x9F\x98\x80", wide));
    EXPECT_EQ(wide, u"a\u00E9\U0001F600");
    EXPECT_FALSE(platform::utf8ToUtf16("a\xED\xA0\x80", wide));

    std::string narrow;
    EXPECT_TRUE(platform::utf16ToUtf8(u"a\u00E9\U0001F600", narrow));
    EXPECT_EQ(narrow, "a\xC3\xA9\xF0\x9F\x98\x80");
    const std::u16string loneHigh = {u'x', char16_t(0xD800), u'y'};
    const std::u16string loneLow = {char16_t(0xDC00)};
    EXPECT_FALSE(platform::utf16ToUtf8(loneHigh, narrow));
    EXPECT_EQ(platform::utf16ToUtf8Lossy(loneHigh), "x\xEF\xBF\xBDy");
    EXPECT_EQ(platform::utf16ToUtf8Lossy(loneLow), "\xEF\xBF\xBD");
}
