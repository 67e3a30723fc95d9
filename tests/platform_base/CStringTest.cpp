// CString operations whose index, count and case handling can go wrong.
#include <gtest/gtest.h>

#include <climits>
#include <stdexcept>
#include <vector>

#include "platform/base/CString.h"
#include "platform/base/CodePage.h"
#include "platform/base/WinError.h"

namespace {

// Pins down how CString behaves at its edges: indexes outside the text, null and empty arguments,
// counts near INT_MAX, direct buffer access, and case mapping beyond ASCII. Most tests are tables
// whose rows hold a result and the value expected of it, checked in one loop with a trace naming
// the row. The free functions for folding and comparing names are checked beside the class,
// because names and text follow different folding rules. The narrow-text test changes the code
// page source and has to put it back for the tests that follow.
TEST(CStringTest, SubstringsClampOutOfRangeIndexes)
{
    const CString s(u"abcdef");
    // A negative start moves to 0 and the count stays as given, so Mid(-3, 2) is "ab" and not
    // empty. A count of INT_MAX must be cut to what is left, because adding it to the start would
    // overflow an int.
    struct Case {
        CString actual;
        const char16_t* expected;
    } cases[] = {
            {s.Left(3), u"abc"},
            {s.Left(-1), u""},
            {s.Left(99), u"abcdef"},
            {s.Right(2), u"ef"},
            {s.Right(-5), u""},
            {s.Right(99), u"abcdef"},
            {s.Mid(4), u"ef"},
            {s.Mid(-2), u"abcdef"},
            {s.Mid(6), u""},
            {s.Mid(99), u""},
            {s.Mid(1, 2), u"bc"},
            {s.Mid(4, 99), u"ef"},
            {s.Mid(-3, 2), u"ab"},
            {s.Mid(2, -1), u""},
            {s.Mid(3, INT_MAX), u"def"},
            {s.Mid(INT_MAX, INT_MAX), u""},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(cases[i].actual, cases[i].expected);
    }
}

TEST(CStringTest, FindAndItsStartPositions)
{
    const CString s(u"a.b.c");
    // A start below 0 or beyond the end gives -1; it is not clamped as in Mid. An empty search
    // text matches at the start itself, even at 5, the length of the text, and null acts like
    // empty text. FindOneOf returns the earliest place in the text, so "xc." finds the dot at 1
    // before the c at 4.
    struct Case {
        int actual;
        int expected;
    } cases[] = {
            {s.Find(u'.'), 1},         {s.Find(u'.', 2), 3},     {s.Find(u'.', 4), -1},   {s.Find(u'.', -1), -1},
            {s.Find(u'.', 99), -1},    {s.Find(u"b.c"), 2},      {s.Find(u"b.c", 3), -1}, {s.Find(u""), 0},
            {s.Find(u"", 5), 5},       {s.Find(u"a", 6), -1},    {s.Find(nullptr), 0},    {s.ReverseFind(u'.'), 3},
            {s.ReverseFind(u'x'), -1}, {s.FindOneOf(u"xc."), 1}, {s.FindOneOf(u""), -1},  {CString().Find(u'a'), -1},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(cases[i].actual, cases[i].expected);
    }
}

TEST(CStringTest, ReplaceCountsAndNeverRescansItsOutput)
{
    // Replaced text is not searched again: "aaaa" with aa to a gives two hits and "aa", where a
    // second look would shrink it to "a". For "aba" with a to aa a rescan would never end. Empty
    // or null search text changes nothing, while a null replacement deletes the hits.
    struct Case {
        const char16_t* text;
        const char16_t* from;
        const char16_t* to;
        int count;
        const char16_t* result;
    } cases[] = {
            {u"a.b.c", u".", u"\\", 2, u"a\\b\\c"}, {u"aaaa", u"aa", u"a", 2, u"aa"},
            {u"aba", u"a", u"aa", 2, u"aabaa"},     {u"abcabc", u"bc", u"", 2, u"aa"},
            {u"abc", u"", u"x", 0, u"abc"},         {u"abc", nullptr, u"x", 0, u"abc"},
            {u"abc", u"b", nullptr, 1, u"ac"},      {u"abc", u"x", u"y", 0, u"abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.count));
        CString s(c.text);
        EXPECT_EQ(s.Replace(c.from, c.to), c.count);
        EXPECT_EQ(s, c.result);
    }
    CString s(u"x-y-z");
    EXPECT_EQ(s.Replace(u'-', u'+'), 2);
    EXPECT_EQ(s, u"x+y+z");
    // Replacing a character by itself counts as no replacement, although the text holds two of
    // them.
    EXPECT_EQ(s.Replace(u'+', u'+'), 0);
    EXPECT_EQ(s.Remove(u'+'), 2);
    EXPECT_EQ(s, u"xyz");
}

TEST(CStringTest, InsertAndDeleteClampPositions)
{
    // Each row comes from a lambda because both the return value and the changed string are needed
    // from one call.
    struct Case {
        int result;
        CString text;
        const char16_t* expected;
    } cases[] = {
            [] {
                CString s(u"abc");
                int n = s.Insert(-3, u'x');
                return Case {n, s, u"xabc"};
            }(),
            [] {
                CString s(u"abc");
                int n = s.Insert(99, u"yz");
                return Case {n, s, u"abcyz"};
            }(),
            [] {
                CString s(u"abc");
                int n = s.Insert(1, nullptr);
                return Case {n, s, u"abc"};
            }(),
            [] {
                // The start moves from -1 to 0 but the count stays 2, so "ab" goes and "c"
                // remains.
                CString s(u"abc");
                int n = s.Delete(-1, 2);
                return Case {n, s, u"c"};
            }(),
            [] {
                CString s(u"abc");
                int n = s.Delete(1, 100);
                return Case {n, s, u"a"};
            }(),
            [] {
                CString s(u"abc");
                int n = s.Delete(5);
                return Case {n, s, u"abc"};
            }(),
            [] {
                // A negative count deletes nothing.
                CString s(u"abc");
                int n = s.Delete(1, -4);
                return Case {n, s, u"abc"};
            }(),
            [] {
                // 1 + INT_MAX does not fit an int, so the count has to be limited to the two
                // characters left before any sum is formed.
                CString s(u"abc");
                int n = s.Delete(1, INT_MAX);
                return Case {n, s, u"a"};
            }(),
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(cases[i].text, cases[i].expected);
        // Insert and Delete return the new length, also when nothing was changed.
        EXPECT_EQ(cases[i].result, cases[i].text.GetLength());
    }
}

// Collects tokens until Tokenize sets start to -1. Tokenize moves start forward itself, so the
// caller just passes the same variable again; the call that reaches the end returns an empty
// string, which is not a token.
std::vector<CString> tokens(const CString& s, const WCHAR* delimiters, int start = 0)
{
    std::vector<CString> out;
    // The limit turns a start that never reaches -1 into a test failure instead of an endless
    // loop.
    for (int guard = 0; guard < 100; ++guard) {
        CString token = s.Tokenize(delimiters, start);
        if (start == -1) {
            EXPECT_TRUE(token.IsEmpty());
            return out;
        }
        out.push_back(token);
    }
    ADD_FAILURE() << "Tokenize never reached the end";
    return out;
}

TEST(CStringTest, TokenizeSkipsRunsOfDelimitersAndEnds)
{
    using V = std::vector<CString>;
    // Delimiters at the front, at the end or in a row give no empty tokens.
    EXPECT_EQ(tokens(u"  a, b,,c ;", u", ;"), (V {u"a", u"b", u"c"}));
    EXPECT_EQ(tokens(u"one", u","), (V {u"one"}));
    EXPECT_EQ(tokens(u",,,", u","), V {});
    EXPECT_EQ(tokens(u"", u","), V {});
    EXPECT_EQ(tokens(u"a,b", u","), (V {u"a", u"b"}));
    // Index 2 is the b in "a,b,c", so the first token is skipped.
    EXPECT_EQ(tokens(u"a,b,c", u",", 2), (V {u"b", u"c"}));
    // A start past the end or below 0 ends the walk at once.
    EXPECT_EQ(tokens(u"a,b", u",", 99), V {});
    EXPECT_EQ(tokens(u"a,b", u",", -4), V {});
    EXPECT_EQ(tokens(u"a b", u""), (V {u"a b"}));  // no delimiters: the rest is one token, then the end
    // Null delimiters act like an empty set, and the token keeps the blank at index 1, as nothing
    // is there to skip it.
    EXPECT_EQ(tokens(u"a b", nullptr, 1), (V {u" b"}));
}

TEST(CStringTest, TrimRemovesBlanksOrTheGivenSet)
{
    // Blanks include the ideographic space U+3000 and the no-break space U+00A0, and those inside
    // the text stay. A given set is a set, not a sequence: "yx" removes a leading "xy". An empty
    // or null set removes nothing and does not fall back to blanks.
    struct Case {
        CString actual;
        const char16_t* expected;
    } cases[] = {
            {CString(u" \t\r\n a b \u3000\u00a0").Trim(), u"a b"},
            {CString(u"  a ").TrimLeft(), u"a "},
            {CString(u"  a ").TrimRight(), u"  a"},
            {CString(u" \t ").Trim(), u""},
            {CString(u"xxaxx").Trim(u'x'), u"a"},
            {CString(u"xxaxx").TrimLeft(u'x'), u"axx"},
            {CString(u"xxaxx").TrimRight(u'x'), u"xxa"},
            {CString(u"xxxx").TrimRight(u'x'), u""},
            {CString(u"xyaxy").TrimLeft(u"yx"), u"axy"},
            {CString(u"xyaxy").TrimRight(u"yx"), u"xya"},
            {CString(u"xyxy").TrimLeft(u"yx"), u""},
            {CString(u"xa").TrimLeft(u""), u"xa"},
            {CString(u"xa").TrimRight(static_cast<const WCHAR*>(nullptr)), u"xa"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(cases[i].actual, cases[i].expected);
    }
}

TEST(CStringTest, BufferAccessKeepsLengthConsistent)
{
    CString s(u"old");
    // Characters written through the pointer do not change the stored length; ReleaseBuffer has to
    // be called before the string is used again.
    WCHAR* p = s.GetBuffer(10);
    p[0] = u'a';
    p[1] = u'b';
    p[2] = u'c';
    p[3] = 0;
    s.ReleaseBuffer();  // -1: up to the first NUL
    EXPECT_EQ(s, u"abc");
    EXPECT_EQ(s.GetLength(), 3);

    p = s.GetBuffer(0);
    EXPECT_EQ(p[3], 0);  // the text stays terminated
    // An explicit length is taken as it is, so "abc" is cut to "ab" without a NUL being written.
    s.ReleaseBuffer(2);
    EXPECT_EQ(s, u"ab");
    s.GetBuffer(4);
    s.ReleaseBuffer(100);  // beyond the buffer: the length stays within it
    EXPECT_EQ(s.GetLength(), 4);

    // The length is already 3 from this call on, and ReleaseBuffer(3) confirms it.
    p = s.GetBufferSetLength(3);
    p[0] = u'x';
    s.ReleaseBuffer(3);
    EXPECT_EQ(s.GetLength(), 3);
    EXPECT_EQ(s.GetAt(0), u'x');
    // The last valid index is 2. An index equal to the length throws, as does a negative one.
    EXPECT_THROW(s.GetAt(3), std::out_of_range);
    EXPECT_THROW(s.SetAt(-1, u'y'), std::out_of_range);
}

TEST(CStringTest, CaseMappingCoversEuropeanScripts)
{
    // Each row is used in both directions. The signs @ [ ` { sit right beside the ASCII letter
    // ranges and show a bound that is off by one. U+00F7 lies among the small Latin letters but
    // has no capital, so it must not turn into U+00D7.
    struct Case {
        const char16_t* lower;
        const char16_t* upper;
    } cases[] = {
            {u"abc xyz @[`{", u"ABC XYZ @[`{"},
            {u"\u00e0\u00e9\u00ee\u00f5\u00fc\u00fe\u00f7", u"\u00c0\u00c9\u00ce\u00d5\u00dc\u00de\u00f7"},
            {u"\u0101\u0107\u010d\u0111\u0142\u0144\u0151\u0159\u015b\u0161\u017a\u017e",
             u"\u0100\u0106\u010c\u0110\u0141\u0143\u0150\u0158\u015a\u0160\u0179\u017d"},
            {u"\u03b1\u03b2\u03b3\u03c9\u03ac\u03cc\u03ce", u"\u0391\u0392\u0393\u03a9\u0386\u038c\u038f"},
            {u"\u0430\u0431\u044f\u0451\u0457\u045e\u04d9", u"\u0410\u0411\u042f\u0401\u0407\u040e\u04d8"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CString(c.lower).MakeUpper(), c.upper);
        EXPECT_EQ(CString(c.upper).MakeLower(), c.lower);
    }
    // One-way and absent mappings: the device maps single units only.
    struct Unit {
        WCHAR ch;
        WCHAR lower;
        WCHAR upper;
    } units[] = {
            {u'\u00df', u'\u00df', u'\u00df'},  // sharp s has no single-unit capital
            {u'\u00ff', u'\u00ff', u'\u0178'}, {u'\u00b5', u'\u00b5', u'\u039c'},
            {u'\u03c2', u'\u03c2', u'\u03a3'},  // final sigma
            {u'\u0130', u'i', u'\u0130'},      {u'\u0131', u'\u0131', u'I'},
            {0xD83D, 0xD83D, 0xD83D},  // half of a surrogate pair
            {u'\u00d7', u'\u00d7', u'\u00d7'},
    };
    for (const Unit& u : units) {
        // The cast makes the trace print the unit's number.
        SCOPED_TRACE(static_cast<int>(u.ch));
        EXPECT_EQ(towlowerDevice(u.ch), u.lower);
        EXPECT_EQ(towupperDevice(u.ch), u.upper);
    }
}

// Names match as the device matches file and registry names: each unit folded to upper case.
TEST(CaseMapping, NamesMatchWithoutRegardToCase)
{
    // Folding goes through the capital, so two small letters with the same capital match, while
    // the sharp s never equals SS because no unit turns into two. The Kelvin sign is already a
    // capital and stays apart from K.
    struct Case {
        std::u16string_view a;
        std::u16string_view b;
        bool equal;
    } cases[] = {
            {u"Program Files", u"PROGRAM files", true},
            {u"\u00c4rger \u0414\u043e\u043c", u"\u00e4RGER \u0434\u041e\u041c", true},
            {u"\u03c2", u"\u03a3", true},  // the final sigma folds with the capital
            {u"\u0131", u"I", true},       // the dotless i as well
            {u"\u212a", u"k", false},      // the Kelvin sign folds to itself
            {u"stra\u00dfe", u"STRASSE", false},
            {u"a", u"ab", false},
            {u"", u"", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << CString(std::u16string(c.a)).GetLength() << " " << c.equal);
        // The match must not depend on the order of the arguments, and equal folded texts must
        // mean the same as equalNoCase, so that either can be used for a lookup.
        EXPECT_EQ(equalNoCase(c.a, c.b), c.equal);
        EXPECT_EQ(equalNoCase(c.b, c.a), c.equal);
        EXPECT_EQ(foldCase(c.a) == foldCase(c.b), c.equal);
    }
}

TEST(CStringTest, CompareNoCaseFoldsNonAsciiLetters)
{
    // The result is exactly -1, 0 or 1. Here letters fold to lower case, unlike in name matching:
    // "_" is 0x5F and comes before a, 0x61, though it would follow A, 0x41. The sharp s, 0xDF,
    // sorts after s, a text that is a prefix of the other is the smaller one, and null compares as
    // empty.
    struct Case {
        const char16_t* a;
        const char16_t* b;
        int expected;
    } cases[] = {
            {u"\u00c4\u00d6\u00dc", u"\u00e4\u00f6\u00fc", 0},
            {u"\u0141\u00f3d\u017a", u"\u0141\u00d3D\u0179", 0},
            {u"\u0414\u041e\u0411\u0420\u042b\u0419", u"\u0434\u043e\u0431\u0440\u044b\u0439", 0},
            {u"\u0395\u039b\u039b\u0391\u0394\u0391", u"\u03b5\u03bb\u03bb\u03b1\u03b4\u03b1", 0},
            {u"\u0178es", u"\u00ffES", 0},
            {u"stra\u00dfe", u"STRASSE", 1},
            {u"a", u"B", -1},
            {u"_", u"A", -1},  // letters fold to lower case, which sorts after '_'
            {u"abc", u"ABCD", -1},
            {u"abcd", u"ABC", 1},
            {u"", nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << CString(c.a).GetLength() << " " << c.expected);
        EXPECT_EQ(CString(c.a).CompareNoCase(c.b), c.expected);
    }
    EXPECT_EQ(CString(u"a").Compare(u"b"), -1);
    EXPECT_EQ(CString(u"\u00e9").Compare(u"z"), 1);  // by unit value
    // Compare keeps case apart: A is 65 and a is 97.
    EXPECT_EQ(CString(u"A").Compare(u"a"), -1);
}

TEST(CStringTest, NarrowTextGoesThroughTheAnsiPage)
{
    // A value set in advance shows that building a string from narrow text, null included, leaves
    // the last error as it was.
    SetLastError(ERROR_ACCESS_DENIED);
    EXPECT_EQ(CString("caf\xe9"), u"caf\u00e9");
    EXPECT_EQ(CString(static_cast<const char*>(nullptr)), u"");
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    // From here on narrow bytes are read as UTF-8, so c3 a9 becomes one letter and the four bytes
    // f0 9f 98 80 one character made of two UTF-16 units.
    platform::setCodePageSources([]() -> UINT { return CP_UTF8; }, nullptr);
    EXPECT_EQ(CString("caf\xc3\xa9 \xf0\x9f\x98\x80"), u"caf\u00e9 \U0001F600");
    // The source is shared by the whole process, so it is reset here; later tests would otherwise
    // read narrow text as UTF-8.
    platform::setCodePageSources(nullptr, nullptr);
}

TEST(CStringTest, FormatAndAppendFormat)
{
    CString s;
    // The Microsoft meaning holds in a wide format: %s takes wide text, %S narrow text, and %I64u
    // a 64-bit number, hence the ull on the argument.
    s.Format(u"%s=%d", u"x", 1);
    s.AppendFormat(u", %S=%I64u", "y", 2ull);
    EXPECT_EQ(s, u"x=1, y=2");
}

}  // namespace
