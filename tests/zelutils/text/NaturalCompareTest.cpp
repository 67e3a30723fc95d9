/*
 * Pins the order that NaturalCompare gives to names: digit runs count by value, letters without
 * case, and punctuation by its own ranking. The compare helper passes explicit lengths, and sign
 * reduces results to -1, 0 or 1, so tests rely on direction and not on size.
 */
#include "zellibs/zelutils/text/NaturalCompare.h"

#include <gtest/gtest.h>

#include <string>

namespace {

int sign(int v)
{
    return (v > 0) - (v < 0);
}

int compare(const std::u16string& a, const std::u16string& b)
{
    return NaturalCompare(static_cast<int>(a.size()), a.data(), static_cast<int>(b.size()), b.data());
}

TEST(NaturalCompare, OrdersLikeAFileList)
{
    // "file2" precedes "file10" because 2 < 10, although the character "2" sorts after "1". The
    // hyphen ranks after digits but before letters, as the rows with "a-b" show.
    struct Case {
        std::u16string a;
        std::u16string b;
        int expected;  // sign of the result
    } cases[] = {
            {u"file2", u"file10", -1},
            {u"file10", u"file10a", -1},
            {u"file10", u"file9", 1},
            {u"file12b", u"file12a", 1},
            {u"File", u"file", 0},
            {u"x10y3", u"x10y12", -1},
            {u"1.10", u"1.9", 1},
            // Equal values: more leading zeros first.
            {u"a007", u"a7", -1},
            {u"a000", u"a0", -1},
            {u"a07b", u"a7a", -1},  // the zeros decide before what follows the number
            {u"x1y", u"x1", 1},
            {u"", u"", 0},
            {u"", u"a", -1},
            {u"", u"0", -1},
            // Punctuation in its own order, before letters and digits.
            {u"a b", u"a!b", -1},
            {u"a!b", u"a_b", -1},
            {u"a_b", u"a~b", -1},
            {u"a=b", u"a0b", -1},
            {u"a9b", u"a-b", -1},
            {u"a:b", u"a-b", -1},
            {u"a<b", u"a'b", 0},
            {u"a-b", u"a>b", 0},
            {u"a-b", u"aab", -1},
            // Case does not count beyond ASCII either.
            {u"\u00C9cole", u"\u00E9cole", 0},
            {u"\u0130", u"i", 0},
            {u"\u03A3\u0399", u"\u03C3\u03B9", 0},
            {u"\u0416", u"\u0436", 0},
            {u"\u1E9E", u"\u00DF", 0},
            {u"\u2C00", u"\u2C30", 0},
            {u"\uFF21", u"\uFF41", 0},
    };
    for (const Case& c : cases) {
        // Narrowing keeps one byte per unit, so labels are readable only for ASCII rows.
        SCOPED_TRACE(std::string(c.a.begin(), c.a.end()) + " vs " + std::string(c.b.begin(), c.b.end()));
        EXPECT_EQ(sign(compare(c.a, c.b)), c.expected);
        // Swapping the arguments must mirror the result, or sorting would be inconsistent.
        EXPECT_EQ(sign(compare(c.b, c.a)), -c.expected);
    }
}

TEST(NaturalCompare, UsesOnlyTheGivenLengths)
{
    const char16_t text[] = u"abc9zzz";
    EXPECT_EQ(NaturalCompare(3, text, 3, u"ABC"), 0);
    EXPECT_EQ(NaturalCompare(4, text, 4, u"abc9"), 0);
    // A length of zero or below means empty text, so the null pointer is never read.
    EXPECT_EQ(NaturalCompare(0, nullptr, -5, text), 0);
    EXPECT_LT(NaturalCompare(0, nullptr, 1, text), 0);
}

}  // namespace
