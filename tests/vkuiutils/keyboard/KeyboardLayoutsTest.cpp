// The keyboard's choice of layout by input kind, the switch between variants, the keyboard settings
// and the accented-letter sets.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "common/TempDeviceRoot.h"
#include "source_vk/vkUiUtils/SoftKeyboardLaunch.h"
#include "source_vk/vkUiUtils/keyboard/AccentLetters.h"
#include "source_vk/vkUiUtils/keyboard/KeyboardLayouts.h"
#include "vkuiutils/ToolkitTestSupport.h"

namespace {

// Stands in for the program's formats. A test changes one answer and leaves the others at these
// defaults, so a differing layout comes from that one answer.
struct Formats : InputFormatProvider {
    std::int32_t answers[7] = {1, 5, 5, 0, 0, 0, 0};
    std::int32_t inputFormat1() const override { return answers[0]; }
    std::int32_t inputFormat2() const override { return answers[1]; }
    std::int32_t inputFormat3() const override { return answers[2]; }
    std::int32_t inputFormat4() const override { return answers[3]; }
    std::int32_t inputFormat5() const override { return answers[4]; }
    std::int32_t inputFormat6() const override { return answers[5]; }
    std::int32_t inputFormat7() const override { return answers[6]; }
};

// A settings store of its own in a fresh device.
struct KeyboardSettings {
    // Declared before the store so that the fresh device is in place when the store is
    // constructed, and is removed only after the store is gone.
    TempDeviceRoot device {"kxkb"};
    SettingsStore store {u"\\Field\\TARVEN_Field.ini"};
};

}  // namespace

TEST(KeyboardLayouts, InputKindsWithTheProgramsFormats)
{
    // Index: input kind + 1, for the kinds -1 to 40.
    const int expected[] = {
            0,                                 // -1
            0,  0,  1,  2,  3,  4,  5,  6,  7,  // 0 to 8
            8,  9,  10, 0,  0,  0,  0,  0,  0,  // 9 to 17
            11, 12, 12, 11, 11, 16, 22, 19, 22,  // 18 to 26
            11, 11, 11, 11, 11, 11, 11, 11, 11,  // 27 to 35
            11, 32, 11, 11, 11,                  // 36 to 40
    };
    for (int kind = -1; kind <= 40; ++kind) {
        SCOPED_TRACE(kind);
        // The table starts at kind -1, hence the shift by one: kind 23 is read from expected[24],
        // which is 16.
        EXPECT_EQ(inputKindToLayout(kind), expected[kind + 1]);
    }
    // The extremes show which way kinds outside the table fall: below it to the letters, above it
    // to the digits. The smallest int is written as a subtraction because 2147483648 does not fit
    // an int literal.
    EXPECT_EQ(inputKindToLayout(-2147483647 - 1), KEYBOARD_LAYOUT_LETTERS_FIRST);
    EXPECT_EQ(inputKindToLayout(2147483647), KEYBOARD_LAYOUT_NUMERIC);
}

TEST(KeyboardLayouts, NumericKindsFollowTheirInputFormat)
{
    struct Case {
        int kind;
        int format;  // which of the seven answers, from 1
        int answer;
        int layout;
    } cases[] = {
            {19, 4, 1, 13}, {20, 4, 2, 14}, {19, 4, 3, 12}, {21, 5, 3, 30}, {22, 5, 4, 30}, {27, 5, 4, 30},
            {27, 5, 2, 11}, {23, 1, 0, 15}, {23, 1, -3, 16}, {24, 3, 3, 20}, {26, 3, 4, 21}, {24, 3, 0, 22},
            {25, 2, 3, 17}, {25, 2, 4, 18}, {25, 2, 1, 19},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " with answer " + std::to_string(c.answer));
        Formats formats;
        // Formats are counted from 1 and the array from 0. For kind 19 with format 4 and answer 1,
        // answers[3] becomes 1, inputFormat4 returns it, and the layout is 13.
        formats.answers[c.format - 1] = c.answer;
        EXPECT_EQ(inputKindToLayout(c.kind, formats), c.layout);
    }
}

// The order is 2, 4, 8, 1 and round again, taking the next one whose bit is in the set; on IC, 1
// is passed over. From 2 in 0x09 (8 + 1), 4 is missing, so 8 follows. From 8 in the same set on IC
// only 1 would be left, so 8 stays.
TEST(KeyboardVariants, NextVariantOfTheSet)
{
    struct Case {
        int variant;
        int set;
        bool ic;
        int next;
    } cases[] = {
            {2, 2, false, 2},         {2, 0x0F, false, 4},  {4, 0x0F, false, 8},   {8, 0x0F, false, 1},
            {1, 0x0F, false, 2},      {8, 0x0F, true, 2},   {4, 0x0A, false, 8},   {8, 0x0A, false, 2},
            {2, 0x09, false, 8},      {8, 0x09, true, 8},   {1, 1, false, 1},      {2, 0, false, 2},
            // Variants outside 1, 2, 4, 8 count as 8.
            {3, 0x0F, false, 1},      {0, 0x04, false, 4},  {-5, 0x0F, true, 2},   {1 << 30, 0x03, false, 1},
            // Nothing the order reaches: the variant stays.
            {2, 1, true, 2},          {4, 0x10, false, 4},  {4, 0xF0, true, 4},    {3, -16, false, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.variant) + " in " + std::to_string(c.set) + (c.ic ? " on IC" : ""));
        EXPECT_EQ(nextKeyboardVariant(c.variant, c.set, c.ic), c.next);
    }
}

TEST(KeyboardVariants, LoadedFromTheSettings)
{
    struct Case {
        int variant;  // stored, or 0: absent
        int set;
        bool ic;
        // What loading must produce: absent values become variant 2 and set 2, and a stored
        // variant 1 becomes 2 on IC, while the set keeps its bit for 1.
        int kind;
        int subKind;
    } cases[] = {
            {0, 0, false, 2, 2}, {1, 0, false, 1, 2}, {1, 0x0F, true, 2, 0x0F},
            {8, 0x09, true, 8, 0x09}, {4, 0, false, 4, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.variant) + " " + std::to_string(c.set) + (c.ic ? " on IC" : ""));
        KeyboardSettings settings;
        // Zero means the setting is not written at all, so the row tests the default and not a
        // stored 0.
        if (c.variant != 0)
            settings.store.setInt(2024, c.variant, false);
        if (c.set != 0)
            settings.store.setInt(2026, c.set, false);
        // Both values are global, so they are cleared to something no row expects; otherwise a
        // load that did nothing could pass on the values of the row before.
        setKeyboardKind(0);
        setKeyboardSubKind(0);
        loadKeyboardSettings(settings.store, c.ic);
        EXPECT_EQ(getKeyboardKind(), c.kind);
        EXPECT_EQ(getKeyboardSubKind(), c.subKind);
    }
}

TEST(KeyboardVariants, CapsLockIsAnyNonZeroValueAndWrittenAsZeroOrOne)
{
    const struct {
        const WCHAR* stored;  // null: absent
        bool capsLock;
    } cases[] = {{nullptr, false}, {u"0", false}, {u"1", true}, {u"2", true}, {u"-1", true}, {u"x", false}};
    for (const auto& c : cases) {
        KeyboardSettings settings;
        if (c.stored)
            settings.store.setString(2025, c.stored, false);
        EXPECT_EQ(loadKeyboardCapsLock(settings.store), c.capsLock) << (c.stored ? "stored" : "absent");
    }

    KeyboardSettings settings;
    // Starts from 7, which counts as on, to show that storing true replaces it with 1 and does not
    // keep the old number.
    settings.store.setString(2025, u"7", false);
    storeKeyboardCapsLock(settings.store, true);
    CString text;
    settings.store.getString(2025, text, u"");
    EXPECT_EQ(text, u"1");
    // Not flushed: the file comes with the next save.
    EXPECT_FALSE(std::filesystem::exists(settings.device.host("Field/TARVEN_Field.ini")));
    storeKeyboardCapsLock(settings.store, false);
    settings.store.getString(2025, text, u"");
    EXPECT_EQ(text, u"0");
}

TEST(AccentLetterSets, EachSetInBothCasesWithRisingKeyIds)
{
    const struct {
        int set;
        std::u16string lower;
        std::u16string upper;
        std::uint32_t firstId;
    } sets[] = {
            {1, u"\u00E0\u00E1\u00E2\u00E3\u00E4\u00E5\u00E6", u"\u00C0\u00C1\u00C2\u00C3\u00C4\u00C5\u00C6", 5132},
            {2, u"\u00E7", u"\u00C7", 5143},
            {3, u"\u00F0", u"\u00D0", 5144},
            {4, u"\u00E8\u00E9\u00EA\u00EB", u"\u00C8\u00C9\u00CA\u00CB", 5139},
            {5, u"\u011F", u"\u011E", 5168},
            {6, u"\u00EC\u00ED\u00EE\u00EF", u"\u00CC\u00CD\u00CE\u00CF", 5145},
            {7, u"\u00F1", u"\u00D1", 5149},
            {8, u"\u00F2\u00F3\u00F4\u00F5\u00F6\u00F8", u"\u00D2\u00D3\u00D4\u00D5\u00D6\u00D8", 5150},
            {9, u"\u00DF", u"\u1E9E", 5156},
            {10, u"\u00FE", u"\u00DE", 5157},
            {11, u"\u00F9\u00FA\u00FB\u00FC", u"\u00D9\u00DA\u00DB\u00DC", 5158},
            {12, u"\u00FD\u00FF", u"\u00DD\u0178", 5162},
            {13, u"\u00BF\u00A1\u00AB\u00BB", u"\u00BF\u00A1\u00AB\u00BB", 5164},
    };
    std::set<std::uint32_t> ids;
    for (const auto& s : sets) {
        SCOPED_TRACE(s.set);
        // Stops the test on a wrong count, because the loop below indexes the set's array up to
        // this size.
        ASSERT_EQ(accentLetterCount(s.set), s.lower.size());
        for (bool lower : {true, false}) {
            const AccentLetter* letters = accentLetters(s.set, lower);
            ASSERT_NE(letters, nullptr);
            for (unsigned i = 0; i < s.lower.size(); ++i) {
                EXPECT_EQ(letters[i].keyId, s.firstId + i);
                EXPECT_EQ(std::u16string(letters[i].letter), std::u16string(1, (lower ? s.lower : s.upper)[i]));
                // Both cases insert the same ids and the std::set keeps one of each, so the final
                // size counts keys: the thirteen sets have 37 letters together, and an id shared
                // by two sets would make it smaller.
                ids.insert(letters[i].keyId);
            }
        }
        const AccentLetter* last = findAccentLetter(s.set, false, s.firstId + static_cast<unsigned>(s.lower.size()) - 1);
        ASSERT_NE(last, nullptr);
        EXPECT_EQ(last->letter[0], s.upper.back());
    }
    EXPECT_EQ(ids.size(), 37u);  // no id in two sets
}

TEST(AccentLetterSets, UnknownSetsAndKeysYieldNothing)
{
    const size_t reports = uitest::loggedFaultReports();
    for (int set : {0, 14, -1}) {
        EXPECT_EQ(accentLetters(set, true), nullptr);
        EXPECT_EQ(accentLetterCount(set), 0u);
        EXPECT_EQ(findAccentLetter(set, true, 5140), nullptr);
    }
    EXPECT_EQ(findAccentLetter(4, true, 5143), nullptr);  // "c"'s letter is not in the "e" set
    // The "e" set runs from 5139 to 5142, so 5138 and 5143 are the ids just outside it on either
    // side.
    EXPECT_EQ(findAccentLetter(4, true, 5138), nullptr);
    // One report per failed lookup: three unknown sets with three calls each make 9, and the two
    // foreign keys in set 4 make 11. A call added above changes this number.
    EXPECT_EQ(uitest::loggedFaultReports(), reports + 11);
    ASSERT_NE(findAccentLetter(4, true, 5140), nullptr);
    EXPECT_EQ(findAccentLetter(4, true, 5140)->letter[0], u'\u00E9');
}
