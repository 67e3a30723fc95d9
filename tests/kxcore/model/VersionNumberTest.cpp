/*
 * Checks how version texts and dates are parsed, written back and compared. The version tables
 * feed a text to parseVersion and to the VersionNumber constructor, then check the parts and the
 * text that versionToString makes of them. The ordering table builds its operands through the same
 * constructor, so it rests on the parsing being right. The date table looks at the raw SYSTEMTIME
 * fields as well as the result, because a refused date can still leave fields filled in. The tests
 * change no shared state and can run in any order.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "source/kx/core/model/VersionNumber.h"
#include "zellibs/zelutils/text/TextEncoding.h"

namespace {

// A version that parseVersion never gives, to see that a refused text leaves the target alone.
const VersionNumber kUntouched(std::vector<std::int32_t> {9, 9, 9, 9});

}  // namespace

// Empty pieces around the dots are dropped, not read as 0: "1..2" gives the two parts 1 and 2. So
// "." is accepted with no parts at all, while the empty text is refused.
TEST(VersionNumbers, ParseTable)
{
    // For a refused row parts and written are not compared and stay empty.
    struct Case {
        const char16_t* text;
        bool accepted;
        std::vector<std::int32_t> parts;
        const char16_t* written;  // versionToString of the result
    } cases[] = {
            {u"1.2.3", true, {1, 2, 3}, u"1.2.3"},
            {u"1..2", true, {1, 2}, u"1.2"},
            {u"1.", true, {1}, u"1"},
            {u".5", true, {5}, u"5"},
            {u"007", true, {7}, u"7"},
            {u".", true, {}, u""},
            {u"2147483647.0", true, {2147483647, 0}, u"2147483647.0"},
            {u"00000000000000000000000012", true, {12}, u"12"},  // leading zeros are no overflow
            {u"", false, {}, u""},
            {u"1.2a", false, {}, u""},
            {u"-1.2", false, {}, u""},
            {u" 1.2", false, {}, u""},
            {u"1,2", false, {}, u""},
            {u"1.\u0662", false, {}, u""},  // only the digits 0 to 9
            // Versions come from the bulletin over HTTP: a part past the 32-bit range is refused,
            // not wrapped into a small or negative number.
            {u"2147483648", false, {}, u""},
            {u"1.4294967297", false, {}, u""},
            {u"1.99999999999999999999999", false, {}, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(toUtf8(CString(c.text)));
        // Each row starts from a fresh copy, so a result left over from an earlier row cannot hide
        // a changed target.
        VersionNumber version = kUntouched;
        EXPECT_EQ(parseVersion(version, c.text), c.accepted);
        if (c.accepted) {
            EXPECT_EQ(version.parts(), c.parts);
            EXPECT_EQ(versionToString(version).str(), c.written);
            EXPECT_EQ(VersionNumber(CString(c.text)), version);
        } else {
            EXPECT_EQ(version, kUntouched) << "a refused text leaves the target as it was";
            // The constructor reports no failure: a refused text gives a version without parts,
            // just as "." does. Code that must tell the two apart needs the result of
            // parseVersion.
            EXPECT_EQ(VersionNumber(CString(c.text)).getPartCount(), 0);
        }
    }
    // The empty text passes here although parseVersion refuses it, so the two checks cannot stand
    // in for each other.
    EXPECT_TRUE(isVersionText(u""));
    EXPECT_FALSE(isVersionText(u"1 "));
}

TEST(VersionNumbers, OrderingTable)
{
    struct Case {
        const char16_t* a;
        const char16_t* b;
        int result;
    } cases[] = {
            {u"1.2", u"1.2.0.0", 0},
            {u"1.2.0.1", u"1.2", 1},
            {u"1.2", u"1.10", -1},  // parts compare as numbers, not as text
            {u"2", u"1.9.9", 1},
            {u"1.0.0", u"1", 0},
            {u".", u"0.0", 0},  // the empty list is all zeros
            {u".", u"0.1", -1},
            {u"3.4.5", u"3.4.5", 0},
            {u"2147483647", u"2147483646.9", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(toUtf8(CString(c.a)) + " vs " + toUtf8(CString(c.b)));
        const VersionNumber a(CString(c.a)), b(CString(c.b));
        // The result must be exactly -1, 0 or 1, not just of the right sign, which is why it can
        // be negated for the swapped call.
        EXPECT_EQ(compareVersions(a, b), c.result);
        EXPECT_EQ(compareVersions(b, a), -c.result) << "the order is symmetric";
    }
}

TEST(VersionNumbers, PartsAndBuilding)
{
    // Only a zero in the fourth place is dropped; the zero in the third place is still written.
    EXPECT_EQ(versionToString(versionFromParts(3, 4, 0, 0)).str(), u"3.4.0");
    EXPECT_EQ(versionToString(versionFromParts(3, 4, 0, 5)).str(), u"3.4.0.5");

    const VersionNumber version(CString(u"4.5"));
    EXPECT_EQ(version.getPart(1), 5);
    EXPECT_EQ(version.getPart(2), 0) << "missing parts read as 0";
    EXPECT_EQ(version.getPart(-1), 0);

    // The number is the index of the first part that is not zero, or the part count if there is
    // none. Both 0.0.3 and 0.0 give 2, so it is an index only when the flag is true.
    EXPECT_EQ(hasNonZeroVersionPart(VersionNumber(CString(u"0.0.3"))), std::make_pair(true, 2));
    EXPECT_EQ(hasNonZeroVersionPart(VersionNumber(CString(u"0.0"))), std::make_pair(false, 2));
    EXPECT_EQ(hasNonZeroVersionPart(VersionNumber()), std::make_pair(false, 0));
}

// A text with a piece missing or too large leaves year, month and day at 0. When the three pieces
// can be read and only a range check fails, the values stay in the record: month 13 is refused but
// still stored. An empty piece reads as 0.
TEST(Dates, ParseTable)
{
    struct Case {
        const char16_t* text;
        bool accepted;
        WORD year, month, day;
    } cases[] = {
            {u"2021-1-5", true, 2021, 1, 5},
            {u"2019-02-31", true, 2019, 2, 31},  // no calendar check
            {u"3000-12-01", true, 3000, 12, 1},
            {u"2020-01-05T10:00", true, 2020, 1, 5},  // what follows the day's digits is ignored
            {u"1999-12-01", false, 1999, 12, 1},
            {u"2020-13-01", false, 2020, 13, 1},
            {u"2020-01-00", false, 2020, 1, 0},
            {u"2020-01", false, 0, 0, 0},
            {u"20200105", false, 0, 0, 0},
            {u"", false, 0, 0, 0},
            {u"2020--5", false, 2020, 0, 5},
            // A piece past 16 bits is refused instead of wrapping into a valid field.
            {u"67556-1-1", false, 0, 0, 0},  // 67556 = 65536 + 2020
            {u"2020-65537-1", false, 0, 0, 0},
            {u"2020-1-99999999999999999999", false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(toUtf8(CString(c.text)));
        SYSTEMTIME date;
        // Filling the record with a non-zero byte makes a field that parseDate does not write show
        // up as 0x5A5A instead of passing as 0.
        std::memset(&date, 0x5A, sizeof date);
        EXPECT_EQ(parseDate(c.text, date), c.accepted);
        EXPECT_EQ(date.wYear, c.year);
        EXPECT_EQ(date.wMonth, c.month);
        EXPECT_EQ(date.wDay, c.day);
        // The combined value is 0 only if each of the five fields is 0, which also shows that the
        // time in "T10:00" is not read into the record.
        EXPECT_EQ(date.wDayOfWeek | date.wHour | date.wMinute | date.wSecond | date.wMilliseconds, 0)
                << "the record is zeroed first";
    }
}
