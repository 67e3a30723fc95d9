// The type-ahead dictionary: its hashes against python3 computing them independently, the index
// and its compaction, saving and loading the user's words, and saved text it must survive.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/PeerProgram.h"
#include "source_vk/vkutils/SuggestionDict.h"
#include "source_vk/vkutils/SuggestionHash.h"
#include "zellibs/zelutils/text/TextEncoding.h"

namespace {

// Runs one query and returns its texts in the order the dictionary gave them, so the tests can
// compare ranking as well as content. On each call it also checks that the returned count agrees
// with the number of results filled in.
std::vector<std::u16string> queryTexts(const SuggestionDict& dict, const std::u16string& prefix, unsigned n)
{
    std::vector<CString> results;
    const unsigned count = dict.query(CString(prefix), results, n);
    EXPECT_EQ(count, results.size());
    std::vector<std::u16string> texts;
    for (const CString& text : results)
        texts.push_back(text.str());
    return texts;
}

// Writes each UTF-16 unit as four hex digits, low byte first, which is what the python script
// reads back with bytes.fromhex. The shifts 4, 0, 12, 8 pick the nibbles in that order: u'a' is
// 0x0061 and becomes "6100".
std::string hexUnits(const std::u16string& text)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (const char16_t unit : text) {
        for (int shift : {4, 0, 12, 8})
            hex += digits[(unit >> shift) & 0xF];
    }
    return hex;
}

// Uses at(), so a number past the end throws and fails the test instead of reading outside the
// list.
SuggestionWord wordAt(const SuggestionDict& dict, std::size_t number)
{
    return dict.words().at(number);
}

}  // namespace

// The python script is a second implementation of both hashes. The prefix hash folds each unit to
// lower case first; the text hash mixes the units as they are, so it tells "abc" from "ABC".
TEST(SuggestionHash, MatchesPythonOverATableOfTexts)
{
    // Worked by hand from the start value 40389, multiplying by 403, keeping 16 bits and XORing
    // the unit: 'a' gives 23934, 'b' 11576 and 'c' 12107. The capitals fold to the same units and
    // so end at the same value.
    EXPECT_EQ(SuggestionHash(u"abc"), 12107);
    EXPECT_EQ(SuggestionHash(u"ABC"), 12107);
    // The explicit length is needed where a text holds a NUL, since construction from the bare
    // literal would stop there. U+0130 is in the table because python lowers it to two characters,
    // which the script replaces with 0x69. The empty text must give the start values, 40389 and 0.
    const std::u16string texts[] = {
            u"", u"a", u"abc", u"ABC", u"Main Street", u"\u00C4rger \u00DCbel", u"\u0130stanbul",
            u"\u03A3\u039F\u03A6\u0399\u0391", u"\u041F\u0420\u0418\u0412\u0415\u0422", u"\U0001F600 smile",
            std::u16string(u"\xD800x\xDC00", 3), std::u16string(u"a\0b", 3), u"\u00A0\u007F\u00FF\u0100",
            std::u16string(200, u'Z') + u"tail",
    };
    // Each job is one text as UTF-16LE hex; python answers "<prefix hash> <text hash>" per line.
    std::vector<std::string> command = {
            "python3", "-c",
            "import sys\n"
            "M = 0xFFFFFFFF\n"
            "def rotl(x, r):\n"
            "    return ((x << r) | (x >> (32 - r))) & M\n"
            "def lower(u):\n"
            "    if u == 0x130:\n"
            "        return 0x69\n"
            "    if 0xD800 <= u <= 0xDFFF:\n"
            "        return u\n"
            "    low = chr(u).lower()\n"
            "    return ord(low) if len(low) == 1 else u\n"
            "for job in sys.argv[1:]:\n"
            "    raw = bytes.fromhex(job)\n"
            "    units = [raw[i] | raw[i + 1] << 8 for i in range(0, len(raw), 2)]\n"
            "    p = 40389\n"
            "    for u in units:\n"
            "        p = ((p * 403) ^ lower(u)) & 0xFFFF\n"
            "    h = 0\n"
            "    for u in units:\n"
            "        k = (u * 0xCC9E2D51) & M\n"
            "        k = rotl(k, 15)\n"
            "        k = (k * 0x1B873593) & M\n"
            "        h = rotl(h ^ k, 13)\n"
            "        h = (h * 5 + 0xE6546B64) & M\n"
            "    print(p, h)\n"};
    for (const std::u16string& text : texts)
        command.push_back(hexUnits(text));
    // All texts go to one python process, one argument each, and the answers come back in the same
    // order, which is why lines can be matched to texts by index below.
    const PeerResult python = runPeer(command);
    ASSERT_EQ(python.exitCode, 0) << python.err;
    const std::vector<std::string> lines = python.lines();
    // This has to stop the test on a mismatch, because the loop below runs over the lines and
    // indexes texts with the same number.
    ASSERT_EQ(lines.size(), std::size(texts)) << "python3 did not answer";
    for (std::size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(hexUnits(texts[i]));
        const std::string ours = std::to_string(SuggestionHash(texts[i])) + " " + std::to_string(suggestionTextHash(texts[i]));
        EXPECT_EQ(ours, lines[i]);
    }
}

// Each case puts one unit between "ab" and "cd". If it separates, "cd" starts a token and the
// query finds the word; if not, the text is one token that starts with "ab" and the query stays
// empty. No word has been used, so no most used words can fill the result.
TEST(SuggestionDict, SeparatorsAreTheSpacesAndControlsOfLatin1Only)
{
    // 0x100 and 0x2003 also catch a test that looks at the low byte only: cut to 8 bits they would
    // become 0x00 and 0x03, both controls.
    struct Case {
        char16_t middle;
        bool separates;
    } cases[] = {
            {u' ', true}, {u'\0', true}, {u'\t', true}, {u'\x1F', true}, {u'\x7F', true}, {u'\x85', true},
            {u'\xA0', true}, {u'-', false}, {u'.', false}, {u'$', false}, {u'\xA1', false}, {u'\xD7', false},
            {u'\xFF', false}, {u'\x100', false}, {u'\x2003', false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.middle));
        SuggestionDict dict;
        const std::u16string word = std::u16string(u"ab") + c.middle + u"cd";
        dict.addWord(CString(word));
        EXPECT_EQ(queryTexts(dict, u"cd", 4).size(), c.separates ? 1u : 0u);
        EXPECT_EQ(isSuggestionSeparator(c.middle), c.separates);
    }
}

// Each case gets a new, empty dictionary, so word numbers start at 0 and no usage carries over. An
// ASSERT inside a lambda leaves only that lambda, and the remaining cases still run.
TEST(SuggestionDict, IndexQueryAndUsageCases)
{
    struct Case {
        const char* name;
        std::function<void(SuggestionDict&)> check;
    } cases[] = {
            {"two tokens: each searchable, the whole text not a word",
             [](SuggestionDict& dict) {
                 dict.addWord(CString(u"Main Street"));
                 EXPECT_EQ(queryTexts(dict, u"St", 4), std::vector<std::u16string>{u"Main Street"});
                 EXPECT_EQ(queryTexts(dict, u"mAi", 4), std::vector<std::u16string>{u"Main Street"});
                 // A prefix is matched against single tokens, so one that runs across the space
                 // finds nothing.
                 EXPECT_TRUE(queryTexts(dict, u"Main S", 4).empty());
                 EXPECT_FALSE(dict.containsWord(CString(u"Main Street")));
                 // The whole text is not a known word, so using it files a second entry with the
                 // same text instead of counting for the first. Both entries then answer to
                 // "Street".
                 dict.useWord(CString(u"Main Street"));
                 ASSERT_EQ(dict.words().size(), 2u);
                 EXPECT_EQ(queryTexts(dict, u"Street", 4), (std::vector<std::u16string>{u"Main Street", u"Main Street"}));
             }},
            {"capitals find a word added in small letters",
             [](SuggestionDict& dict) {
                 dict.addWord(CString(u"street"));
                 EXPECT_TRUE(dict.containsWord(CString(u"STREET")));
                 EXPECT_FALSE(dict.containsWord(CString(u"STREE")));
                 EXPECT_EQ(queryTexts(dict, u"STR", 4), std::vector<std::u16string>{u"street"});
             }},
            {"a token at 15 is not searchable; the word is filed whole",
             [](SuggestionDict& dict) {
                 // Fourteen letters and a space put xyz at 15, one past the last searchable start.
                 // Only the start at 0 is left, so the word is filed under its full text, space
                 // included, and containsWord finds it. The next word has its second token at 14,
                 // keeps both starts and is therefore not found whole.
                 dict.addWord(CString(u"abcdefghijklmn xyz"));  // xyz at 15
                 dict.addWord(CString(u"opqrstuvwxyzA uvw"));   // uvw at 14
                 EXPECT_TRUE(queryTexts(dict, u"xy", 4).empty());
                 EXPECT_EQ(queryTexts(dict, u"abcd", 4), std::vector<std::u16string>{u"abcdefghijklmn xyz"});
                 EXPECT_TRUE(dict.containsWord(CString(u"abcdefghijklmn xyz")));
                 EXPECT_EQ(queryTexts(dict, u"uv", 4), std::vector<std::u16string>{u"opqrstuvwxyzA uvw"});
                 EXPECT_FALSE(dict.containsWord(CString(u"opqrstuvwxyzA uvw")));
             }},
            {"compaction keeps the best five and the ties on the fifth's start",
             [](SuggestionDict& dict) {
                 // The token starting with "a" stands at 0 in a0, a2, a4 and a7, at 2 in "x a1"
                 // and "x a5", at 5 in "xxxx a6" and at 7 in "xxxxxx a3". The fifth best is "x
                 // a1", so "x a5" stays as a tie at 2, and the last two are dropped.
                 for (const char16_t* word : {u"a0", u"x a1", u"a2", u"xxxxxx a3", u"a4", u"x a5", u"xxxx a6", u"a7"})
                     dict.addWord(CString(word));
                 EXPECT_EQ(queryTexts(dict, u"a", 10).size(), 8u);
                 dict.compact();
                 EXPECT_EQ(queryTexts(dict, u"a", 10),
                           (std::vector<std::u16string>{u"a0", u"a2", u"a4", u"a7", u"x a1", u"x a5"}));
             }},
            {"usage stops at 65535",
             [](SuggestionDict& dict) {
                 dict.addWord(CString(u"word"));
                 // The rank sets the usage straight to the largest 16-bit value. One more use must
                 // neither wrap it to 0 nor file the text as a new word.
                 dict.applyRanks({{suggestionTextHash(u"word"), 65535}}, false);
                 dict.useWord(CString(u"word"));
                 EXPECT_EQ(wordAt(dict, 0).usage, 65535);
                 EXPECT_EQ(dict.words().size(), 1u);
             }},
            {"n = 0 gives nothing, also with used words",
             [](SuggestionDict& dict) {
                 dict.addWord(CString(u"word"));
                 dict.useWord(CString(u"word"));
                 EXPECT_TRUE(queryTexts(dict, u"w", 0).empty());
                 // The same dictionary does offer its used word when n allows it, although nothing
                 // starts with "x". The empty result above therefore comes from n = 0 alone.
                 EXPECT_EQ(queryTexts(dict, u"x", 4), std::vector<std::u16string>{u"word"});
             }},
            {"a prefix longer than every word gives the most used words only",
             [](SuggestionDict& dict) {
                 for (const char16_t* word : {u"twelvelettrs", u"otherwordsss", u"third"})
                     dict.addWord(CString(word));
                 dict.useWord(CString(u"twelvelettrs"));
                 dict.useWord(CString(u"third"));
                 // The word never used is left out. The two others have one use each, and the one
                 // used later comes first.
                 EXPECT_EQ(queryTexts(dict, u"twelvelettrsandmore!", 4),
                           (std::vector<std::u16string>{u"third", u"twelvelettrs"}));
             }},
            {"a new text goes to the front of the user words",
             [](SuggestionDict& dict) {
                 dict.load({}, CString(u"first\nsecond\n"));
                 dict.useWord(CString(u"newest"));
                 std::vector<WordRank> ranks;
                 EXPECT_EQ(dict.save(ranks).str(), u"newest\nfirst\nsecond\n");
             }},
            {"prefixes of one length and hash are one key",
             [](SuggestionDict& dict) {
                 // Both texts have length 3 and hash to 3357. The index knows a prefix only by
                 // length and hash, so "eel" passes for "mba" everywhere: in lookup, in queries
                 // and in counting uses.
                 ASSERT_EQ(SuggestionHash(u"eel"), SuggestionHash(u"mba"));
                 dict.addWord(CString(u"mba"));
                 EXPECT_TRUE(dict.containsWord(CString(u"eel")));
                 EXPECT_EQ(queryTexts(dict, u"eel", 4), std::vector<std::u16string>{u"mba"});
                 dict.useWord(CString(u"eel"));
                 EXPECT_EQ(dict.words().size(), 1u);
                 EXPECT_EQ(wordAt(dict, 0).usage, 1);
             }},
            {"a re-sort of a text longer than every word touches nothing",
             [](SuggestionDict& dict) {
                 dict.addWord(CString(u"ab"));
                 dict.addWord(CString(u"ac"));
                 // The text has 26 letters while the longest word has 2. Its shorter prefixes must
                 // not appear in the index as a side effect, and the existing order under "a" must
                 // stay.
                 dict.resortWord(CString(u"abcdefghijklmnopqrstuvwxyz"));
                 EXPECT_FALSE(dict.containsWord(CString(u"abc")));
                 EXPECT_EQ(queryTexts(dict, u"a", 4), (std::vector<std::u16string>{u"ab", u"ac"}));
             }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SuggestionDict dict;
        c.check(dict);
    }
}

// Covers both ways usage shows in a query: the order among words that match the prefix, and the
// most used words offered when none match.
TEST(SuggestionDict, UsedWordsRiseToTheFrontOfTheirPrefix)
{
    SuggestionDict dict;
    for (const char16_t* word : {u"apple", u"apricot", u"avocado", u"banana"})
        dict.addWord(CString(word));
    dict.compact();
    for (int i = 0; i < 3; ++i)
        dict.useWord(CString(u"avocado"));
    dict.useWord(CString(u"banana"));
    // The query for one result shows the new front of "a": avocado was added after apple and
    // apricot, and its three uses put it ahead once its prefixes are sorted again.
    dict.resortWord(CString(u"avocado"));
    EXPECT_EQ(queryTexts(dict, u"a", 1), std::vector<std::u16string>{u"avocado"});
    // No word starts with "c", so the answer is the used words alone, three uses before one. Apple
    // and apricot were never used and do not appear.
    EXPECT_EQ(queryTexts(dict, u"c", 4), (std::vector<std::u16string>{u"avocado", u"banana"}));
}

TEST(SuggestionDict, SaveAndLoadKeepUserWordsInOrderWithDenseRanks)
{
    const std::u16string offered[] = {u"north", u"south", u"east", u"west"};
    SuggestionDict dict;
    for (const std::u16string& word : offered)
        dict.addWord(CString(word));
    // The blank line adds no word. The loaded words are numbered after the four offered ones,
    // which decides their place in the saved ranks, and only they count as user words in the saved
    // text.
    dict.load({}, CString(u"Harbour Road\n\nMillbrook\n"));
    const struct {
        const char16_t* text;
        int uses;
    } uses[] = {{u"south", 7}, {u"west", 3}, {u"Millbrook", 3}, {u"Station Square", 1}, {u"north", 1}};
    // Station Square is unknown when used, so this use adds it with usage 0 and it gets no rank
    // below. Using north afterwards sorts the user words again: Millbrook leads with 3, and of the
    // two at 0 the one added first, Harbour Road, comes before Station Square.
    for (const auto& use : uses) {
        for (int i = 0; i < use.uses; ++i)
            dict.useWord(CString(use.text));
    }
    std::vector<WordRank> ranks;
    const CString text = dict.save(ranks);
    // A new text goes to the front; each use of a known word sorts the user words, most used first.
    EXPECT_EQ(text.str(), u"Millbrook\nHarbour Road\nStation Square\n");
    // Usage 0 is dropped; 1, 3 and 7 become ranks 1, 2 and 3, each group in word order.
    const std::vector<std::pair<std::u16string, int>> expected = {
            {u"north", 1}, {u"west", 2}, {u"Millbrook", 2}, {u"south", 3}};
    ASSERT_EQ(ranks.size(), expected.size());
    for (std::size_t i = 0; i < ranks.size(); ++i) {
        EXPECT_EQ(ranks[i].hash, suggestionTextHash(expected[i].first)) << i;
        EXPECT_EQ(ranks[i].rank, expected[i].second) << i;
    }

    // Ranks carry only text hashes, so the words themselves have to come from elsewhere: the
    // offered ones are added again before the load, and the user words come from the saved text.
    SuggestionDict restored;
    for (const std::u16string& word : offered)
        restored.addWord(CString(word));
    restored.load(ranks, text);
    restored.compact();
    // After loading, usage holds the ranks 1, 2 and 3 instead of the original counts 1, 3 and 7.
    // Saving again must give the same ranks, so repeated save and load cycles do not drift.
    std::vector<WordRank> again;
    EXPECT_EQ(restored.save(again).str(), text.str());
    ASSERT_EQ(again.size(), ranks.size());
    for (std::size_t i = 0; i < ranks.size(); ++i)
        EXPECT_EQ(again[i].rank, ranks[i].rank) << i;
    EXPECT_EQ(queryTexts(restored, u"s", 1), std::vector<std::u16string>{u"south"});

    // After a reset every word is in the lowest group, which is never saved.
    restored.resetUsage();
    // The vector still holds the four ranks of the previous save, so finding it empty also shows
    // that save discards old content.
    restored.save(again);
    EXPECT_TRUE(again.empty());
}

// The words are spelled from distinct numbers in base 26, lowest digit first, so no two are equal:
// i = 0 gives 13 and "n", i = 1 gives 7932 and "ctl". The largest number, 39587094, fits easily in
// unsigned.
TEST(SuggestionDict, EveryOfManyWordsIsFoundByItsWholeText)
{
    SuggestionDict dict;
    std::vector<std::u16string> words;
    for (unsigned i = 0; i < 5000; ++i) {
        std::u16string word;
        for (unsigned n = i * 7919 + 13; n != 0; n /= 26)
            word += static_cast<char16_t>(u'a' + n % 26);
        words.push_back(word);
        dict.addWord(CString(word));
    }
    // Every word is a single token starting at 0, so all words under a prefix tie on start and
    // compaction may not drop any of them.
    dict.compact();
    for (const std::u16string& word : words) {
        // Asks for 16 results because longer words with the same beginning, or other texts with
        // the same length and hash, can share the key with the word looked for.
        const std::vector<std::u16string> found = queryTexts(dict, word, 16);
        EXPECT_NE(std::find(found.begin(), found.end(), word), found.end()) << toUtf8(word);
    }
}

TEST(SuggestionDict, AWordPastTheLastNumberIsRefused)
{
    SuggestionDict dict;
    // Adding the same text repeatedly fills the dictionary, because addWord gives each call its
    // own entry and does not merge equal texts.
    for (std::size_t i = 0; i < SUGGESTION_MAX_WORDS; ++i)
        dict.addWord(CString(u"w"));
    EXPECT_EQ(dict.addWord(CString(u"zebra")), SUGGESTION_NO_WORD);
    // Using an unknown text normally adds it to the user words. With no number left it must change
    // nothing, so the count stays, the query finds nothing and the saved text is empty; words from
    // addWord are not user words.
    dict.useWord(CString(u"zebra"));
    EXPECT_EQ(dict.words().size(), SUGGESTION_MAX_WORDS);
    EXPECT_TRUE(queryTexts(dict, u"zebra", 4).empty());
    std::vector<WordRank> ranks;
    EXPECT_TRUE(dict.save(ranks).IsEmpty());
}

TEST(SuggestionDict, HostileSavedWordsAreBounded)
{
    // Lines of 2 and of 200 units past the text limit: only the lines wholly within it are read.
    std::u16string shortLines;
    while (shortLines.size() < SUGGESTION_MAX_LOAD_UNITS + 10)
        shortLines += u"w\n";
    shortLines += u"beyond\n";
    std::u16string longLines;
    // The loop may end on a line that straddles the limit. Such a line is not read in part, so the
    // expected count is the limit divided by 200, rounded down.
    while (longLines.size() < SUGGESTION_MAX_LOAD_UNITS)
        longLines += std::u16string(199, u'x') + u'\n';
    longLines += u"beyond\n";
    // The words field is checked against both the full list and the user words, since every loaded
    // line becomes a user word. An empty found means there is nothing to look up. Explicit lengths
    // keep the NULs in the text, and a last line without a newline still counts as a word.
    struct Case {
        const char* name;
        std::u16string text;
        std::vector<WordRank> ranks;
        std::size_t words;
        std::u16string found;
    } cases[] = {
            {"one huge line", std::u16string(300000, u'a'), {}, 0, u""},
            {"a line over the line limit", std::u16string(SUGGESTION_MAX_LOAD_LINE + 1, u'b') + u"\nok", {}, 1, u"ok"},
            {"short lines past the text limit", shortLines, {}, SUGGESTION_MAX_LOAD_UNITS / 2, u"w"},
            {"long lines past the text limit", longLines, {}, SUGGESTION_MAX_LOAD_UNITS / 200, u"xxx"},
            {"empty lines only", u"\n\n\n", {}, 0, u""},
            {"NUL inside and alone", std::u16string(u"a\0b\n\0\nc", 7), {}, 3, u"b"},
            {"lone surrogates", std::u16string(u"\xD800\n\xDC00x\n\xDBFF", 6), {}, 3, u"\xDC00"},
            {"contradictory ranks",
             u"same\nsame\nother",
             {{suggestionTextHash(u"same"), 9}, {suggestionTextHash(u"same"), 2}, {suggestionTextHash(u"gone"), 4}, {0, 65535}},
             3,
             u"same"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SuggestionDict dict;
        dict.load(c.ranks, CString(c.text));
        dict.compact();
        EXPECT_EQ(dict.words().size(), c.words);
        EXPECT_EQ(dict.userWords().size(), c.words);
        if (!c.found.empty()) {
            EXPECT_FALSE(queryTexts(dict, c.found, 4).empty());
        }
        // The result may hold other words, since a case with ranks has used words that fill it.
        // The check therefore looks for the text "beyond" itself and does not expect an empty
        // result.
        const std::vector<std::u16string> beyond = queryTexts(dict, u"beyond", 4);
        EXPECT_EQ(std::find(beyond.begin(), beyond.end(), u"beyond"), beyond.end());
        // Adds "typed" at the front of the user words, which makes the saved text six units
        // longer. Text that filled the limit can then go past it.
        dict.useWord(CString(u"typed"));
        std::vector<WordRank> ranks;
        const CString saved = dict.save(ranks);
        SuggestionDict again;
        again.load(ranks, saved);
        // What was saved loads back whole unless it is itself past the text limit.
        if (saved.str().size() <= SUGGESTION_MAX_LOAD_UNITS) {
            EXPECT_EQ(again.words().size(), dict.words().size());
        } else {
            // With short lines and an even limit, the saved text is the limit plus six units, so
            // the last three "w" lines fall outside and are not loaded again.
            EXPECT_LT(again.words().size(), dict.words().size());
        }
    }
    SuggestionDict dict;
    // Two ranks for one hash and two words with one text: the later rank, 2, replaces 9, and only
    // the first of the equal words receives it.
    dict.load({{suggestionTextHash(u"same"), 9}, {suggestionTextHash(u"same"), 2}}, CString(u"same\nsame"));
    EXPECT_EQ(wordAt(dict, 0).usage, 2);
    EXPECT_EQ(wordAt(dict, 1).usage, 0);
}
