/*
 * Checks the string helpers that join, split, match and resolve device paths, and the UTF-8
 * decoder beside them. The tests work on text alone, without a device fixture or a file on disk.
 * Most loop over a local table of inputs and expected results, so a new case is one more row.
 * utf8() makes UTF-16 text printable for failure messages and in several tests is also the form
 * compared.
 */
#include <gtest/gtest.h>

#include "source/kx/core/hal/HalPaths.h"

namespace {

// Every UTF-16 unit outside ASCII becomes '?', so a surrogate pair gives two. Different non-ASCII
// texts can come out equal; compare str() where that matters.
std::string utf8(const CString& text)
{
    std::string out;
    for (char16_t c : text.str())
        out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

}  // namespace

TEST(HalPaths, JoinPathPutsOneSeparatorAtTheSeam)
{
    // A separator already at the seam keeps its own kind, and of two the left one stays: "a/" +
    // "\b" style doubles shrink to one. '/' is added where neither side has one, and an empty side
    // adds nothing.
    struct Case {
        const char16_t* a;
        const char16_t* b;
        const char16_t* joined;
    } cases[] = {
            {u"a/", u"/b", u"a/b"}, {u"a", u"b", u"a/b"}, {u"a\\", u"b", u"a\\b"}, {u"a", u"\\b", u"a\\b"},
            {u"", u"b", u"b"},      {u"a", u"", u"a"},    {u"\\", u"\\x", u"\\x"}, {u"/", u"Program", u"/Program"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(utf8(joinPath(c.a, c.b)), utf8(c.joined)) << utf8(c.a) << " + " << utf8(c.b);
}

TEST(HalPaths, HasExtensionNeedsADotAndALongerName)
{
    // Case is ignored and the extension may come with or without its dot, but the name must have
    // that dot: "setuplua" fails. An empty extension or a lone "." matches nothing.
    struct Case {
        const char16_t* name;
        const char16_t* extension;
        bool has;
    } cases[] = {
            {u"setup.LUA", u".lua", true}, {u"setup.lua", u"lua", true}, {u"lua", u"lua", false},
            {u".lua", u"lua", true},       {u"setuplua", u"lua", false}, {u"a.lua", u"", false},
            {u"a.lua", u".", false},       {u"x.tjf.zip", u"zip", true}, {u"x.tjf.zip", u"tjf.zip", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(hasExtension(c.name, c.extension), c.has) << utf8(c.name) << " / " << utf8(c.extension);
}

TEST(HalPaths, FindNoCaseAndSplitTokens)
{
    EXPECT_EQ(findNoCase(u"Program FILES", u"files", 0), 8);
    // The search starts at 1 and so misses the match at 0, yet the result 3 counts from the start
    // of the text.
    EXPECT_EQ(findNoCase(u"abcabc", u"ABC", 1), 3);
    EXPECT_EQ(findNoCase(u"abc", u"abc", 1), -1);
    EXPECT_EQ(findNoCase(u"ab", u"abc", 0), -1);

    std::vector<CString> tokens {u"kept"};
    // Tokens are appended behind what the vector holds and empty pieces are dropped: "kept" plus
    // a, b and c makes 4.
    splitTokens(u";;a;b,,c;", u";,", tokens);
    ASSERT_EQ(tokens.size(), 4u);
    EXPECT_EQ(tokens[1], u"a");
    EXPECT_EQ(tokens[3], u"c");
}

TEST(HalPaths, PathPrefixesStopAtTheFirstElement)
{
    // Longest prefix first; a leading separator stays with the first element and is no prefix of
    // its own. The return value equals the last one listed.
    struct Case {
        const char16_t* path;
        std::vector<std::u16string> prefixes;
    } cases[] = {
            {u"/a/b/c", {u"/a/b/c", u"/a/b", u"/a"}},
            {u"a/b/c", {u"a/b/c", u"a/b", u"a"}},
            {u"\\a\\b", {u"\\a\\b", u"\\a"}},
            {u"/a", {u"/a"}},
    };
    for (const auto& c : cases) {
        std::vector<CString> prefixes;
        const CString shortest = pathPrefixes(c.path, prefixes);
        ASSERT_EQ(prefixes.size(), c.prefixes.size()) << utf8(c.path);
        for (size_t i = 0; i < prefixes.size(); ++i)
            EXPECT_EQ(prefixes[i].str(), c.prefixes[i]);
        EXPECT_EQ(shortest.str(), c.prefixes.back());
    }
}

TEST(HalPaths, RelativePathsResolveAgainstTheirBase)
{
    CString rest = u"untouched";
    EXPECT_EQ(countParentSteps(u".", rest), 0);
    EXPECT_EQ(rest, u"untouched");
    EXPECT_EQ(countParentSteps(u"..\\../x", rest), 2);
    EXPECT_EQ(rest, u"x");
    // Two leading dots count as a step even with no separator after them, unlike in
    // hasParentPiece.
    EXPECT_EQ(countParentSteps(u"..x", rest), 1);
    EXPECT_EQ(rest, u"x");

    // Each ".." drops one element of the base before joining: two steps take "\A\B\C" to "\A",
    // then "/x" follows. A drive path or an empty base leaves the relative text unchanged.
    struct Case {
        const char16_t* base;
        const char16_t* relative;
        const char16_t* resolved;
    } cases[] = {
            {u"\\A\\B\\C", u"..\\..\\x", u"\\A/x"},
            {u"\\A", u"C:\\x", u"C:\\x"},
            {u"", u"..\\x", u"..\\x"},
            {u"\\A", u"x", u"\\A/x"},
            {u"\\A\\B", u"..\\", u"\\A"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(utf8(resolveRelativePath(c.base, c.relative)), utf8(c.resolved)) << utf8(c.relative);
}

TEST(HalPaths, MakeRelativePathClimbsOutOfTheBase)
{
    struct Case {
        const char16_t* base;
        const char16_t* target;
        const char16_t* relative;
    } cases[] = {
            {u"\\Program Files\\App", u"\\program files\\Other\\x.dll", u"..\\Other\\x.dll"},
            {u"\\A\\B\\C", u"\\A\\D", u"..\\..\\D"},
            {u"\\A", u"\\A\\B", u"B"},
            {u"\\A", u"\\Z\\B", u"..\\Z\\B"},  // the root folder is common to both
            {u"A\\B", u"\\a\\C", u"..\\C"},    // a path without a separator counts from the root
            {u"\\A", u"C:\\x", u"C:\\x"},      // another drive shares nothing
            {u"\\A\\.\\B", u"\\A\\C", u"..\\C"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(utf8(makeRelativePath(c.base, c.target)), utf8(c.relative)) << utf8(c.target);
}

TEST(HalPaths, DecodeUtf8IsLenientButReportsACutSequence)
{
    // A cut sequence at the end returns false but keeps the text decoded before it: 'a', E2, 82
    // gives "a".
    struct Case {
        std::vector<std::uint8_t> bytes;
        std::u16string text;
        bool complete;
    } cases[] = {
            {{'a', 0xC3, 0xA9}, u"a\u00e9", true},
            {{0xE2, 0x82, 0xAC}, u"\u20ac", true},
            {{0xF0, 0x9F, 0x98, 0x80}, u"\U0001F600", true},
            {{0x80, 'x'}, std::u16string {u'\x80', u'x'}, true},  // a stray continuation byte passes
            {{'a', 0xE2, 0x82}, u"a", false},
            {{0xF0}, u"", false},
    };
    for (const auto& c : cases) {
        CString text;
        EXPECT_EQ(decodeUtf8ToString(c.bytes, text), c.complete);
        // Compared as raw UTF-16 units, since utf8() would hide a wrong character behind '?'.
        EXPECT_EQ(text.str(), c.text);
    }
}

TEST(HalPaths, ParentPiecesBetweenEitherSeparator)
{
    // The whole piece between separators must be "..", so "a..b", "..." and "..b" do not count.
    struct Case {
        const char16_t* path;
        bool parent;
    } cases[] = {
            {u"..", true},   {u"a/../b", true}, {u"a\\..", true},    {u"..\\a", true},
            {u"/../", true}, {u"a..b", false},  {u"...", false},     {u".", false},
            {u"", false},    {u"a/./b", false}, {u"a/..b/c", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(utf8(c.path));
        EXPECT_EQ(hasParentPiece(c.path), c.parent);
    }
}
