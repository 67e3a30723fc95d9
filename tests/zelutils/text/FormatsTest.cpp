/*
 * Runs the text helpers over tables of inputs and expected results: placeholder substitution,
 * number parsing and printing, field validation, timestamp order and time zone bias. Where a
 * function fills an output argument, the test first seeds it with a value such as 99 or "stale",
 * so a call that leaves it untouched fails. Messages pass through show, which turns CString text
 * into UTF-8. The time zone test also depends on outside state, a device profile written before
 * each lookup.
 */
#include "zellibs/zelutils/text/Formats.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "common/TempDeviceRoot.h"
#include "zellibs/zelutils/text/TextEncoding.h"
#include "zellibs/zelutils/text/TimeZoneBias.h"
#include "zellibs/zelutils/text/Timestamp.h"
#include "zelutils/text/CStringPrinter.h"

namespace {

std::string show(const CString& text)
{
    return toUtf8(text);
}

}  // namespace

// A second "{" during index collection yields one literal "{" and ends the collection. So "{x{2}"
// loses the x, and "2}" is then copied as plain text, giving "{2}". An index outside the given
// texts empties the whole result, not just its own place: "ok {1} {99999999999999999999}" gives
// "", not "ok a ".
TEST(FormatIndexedArgs, SubstitutesNumberedTexts)
{
    struct Case {
        const char16_t* pattern;
        const char16_t* expected;
    } cases[] = {
            {u"{2} of {1}", u"b of a"},
            {u"{1}{1}{2}", u"aab"},
            {u"no braces", u"no braces"},
            {u"{{1}", u"{1}"},
            {u"{x{2}", u"{2}"},  // a second "{" drops what was collected
            {u"a}b", u"a}b"},
            {u"{ 1}", u"a"},  // the index is read like atoi: blanks, a sign, digits, the rest ignored
            {u"{+2}", u"b"},
            {u"{1x}", u"a"},
            {u"x{1", u"x"},  // a brace still open at the end is dropped
            {u"{0}", u""},
            {u"{}", u""},
            {u"{x}", u""},
            {u"{3}", u""},
            {u"{-1}", u""},
            {u"ok {1} {99999999999999999999}", u""},
    };
    for (const auto& c : cases) {
        CString out(u"stale");
        formatIndexedArgs(out, c.pattern, {u"a", u"b"});
        EXPECT_EQ(CString(c.expected), out) << show(CString(c.pattern));
    }
}

TEST(FormatIndexedArgs, TakesCountedCTextsAndRefusesMoreThanAHundred)
{
    CString out;
    // A null text still takes its number and is inserted as nothing, so {3} remains "z".
    formatIndexedArgs(out, u"{1}-{2}-{3}", 3, u"x", static_cast<const WCHAR*>(nullptr), u"z");
    EXPECT_EQ(CString(u"x--z"), out);

    // Indexes start at 1, so with the largest accepted count, 100, "{100}" picks texts[99].
    std::vector<CString> texts(100, CString(u"t"));
    texts[99] = u"last";
    formatIndexedArgs(out, u"{100}", texts);
    EXPECT_EQ(CString(u"last"), out);
    texts.push_back(u"extra");
    // The pattern needs only the first text, so the empty result comes from the count of 101
    // alone.
    formatIndexedArgs(out, u"{1}", texts);
    EXPECT_TRUE(out.IsEmpty());

    out = u"stale";
    // The count says 101 but one text follows, so the refusal has to happen before the texts are
    // read.
    formatIndexedArgs(out, u"{1}", 101, u"a");
    EXPECT_TRUE(out.IsEmpty());
    out = u"stale";
    formatIndexedArgs(out, nullptr, 0);
    EXPECT_TRUE(out.IsEmpty());
}

// Parsing skips blanks, takes one sign and then digits, and stops at the first other character.
// "0x10" therefore succeeds with 0, because it stops at the x. "- 5" fails since no digit follows
// the sign directly. Each failure also writes 0 to the output.
TEST(ParseNumbers, IntegersReadALeadingNumber)
{
    struct Case {
        const char16_t* text;
        bool ok;
        long long value;
    } intCases[] = {
            {u"12abc", true, 12},
            {u" \t-42", true, -42},
            {u"+7", true, 7},
            {u"0x10", true, 0},
            {u"2147483647", true, INT_MAX},
            {u"-2147483648", true, INT_MIN},
            {u"2147483648", false, 0},
            {u"-2147483649", false, 0},
            {u"", false, 0},
            {u"abc", false, 0},
            {u"-", false, 0},
            {u"- 5", false, 0},
            {nullptr, false, 0},
    };
    for (const auto& c : intCases) {
        int value = 99;
        EXPECT_EQ(c.ok, parseInt(c.text, value)) << (c.text ? show(CString(c.text)) : "null");
        EXPECT_EQ(c.value, value) << (c.text ? show(CString(c.text)) : "null");
    }

    // A minus sign wraps instead of failing: "-1" becomes 2^32 - 1 = 4294967295. A value that
    // needs more than 32 bits, such as 4294967296, is refused.
    struct UCase {
        const char16_t* text;
        bool ok;
        unsigned value;
    } uintCases[] = {
            {u"4294967295", true, 4294967295u},
            {u"4294967296", false, 0},
            {u"-1", true, 4294967295u},
            {u" 12 ", true, 12},
            {u"x", false, 0},
    };
    for (const auto& c : uintCases) {
        unsigned value = 99;
        EXPECT_EQ(c.ok, parseUInt(c.text, value)) << show(CString(c.text));
        EXPECT_EQ(c.value, value) << show(CString(c.text));
    }

    // -5000000000 does not fit in 32 bits, so that row fails if the value passes through an int on
    // the way.
    struct LCase {
        const char16_t* text;
        bool ok;
        std::int64_t value;
    } int64Cases[] = {
            {u"9223372036854775807", true, INT64_MAX},
            {u"-9223372036854775808", true, INT64_MIN},
            {u"9223372036854775808", false, 0},
            {u"123456789012345678901234567890", false, 0},
            {u"  -5000000000 bytes", true, -5000000000LL},
    };
    for (const auto& c : int64Cases) {
        std::int64_t value = 99;
        EXPECT_EQ(c.ok, parseInt64(c.text, value)) << show(CString(c.text));
        EXPECT_EQ(c.value, value) << show(CString(c.text));
    }
}

// Unlike the integer parsers, this one refuses trailing text, apart from blanks. A comma counts as
// the decimal point, so "3,5 " is 3.5, but a second one is an error. The forms inf, nan and
// hexadecimal, which strtod would take, are refused, as is 1e400, which overflows a double.
TEST(ParseNumbers, DoublesMustBeWholeDecimalNumbers)
{
    struct Case {
        const char16_t* text;
        bool ok;
        double value;
    } cases[] = {
            {u"3,5 ", true, 3.5},  {u"3,5,1", false, 0}, {u"1e3", true, 1000},  {u" 2.25\t\r\n", true, 2.25},
            {u"-0.5", true, -0.5}, {u"+.5", true, 0.5},  {u"1.", true, 1},      {u"1.5x", false, 0},
            {u"1 2", false, 0},    {u".", false, 0},     {u"-", false, 0},      {u"", false, 0},
            {u"   ", false, 0},    {u"abc", false, 0},   {u"inf", false, 0},    {u"nan", false, 0},
            {u"0x1p3", false, 0},  {u"1e400", false, 0}, {u"\uff11", false, 0},  // a full-width digit is not a digit
                                                                                 // here
            {nullptr, false, 0},
    };
    for (const auto& c : cases) {
        double value = 99;
        EXPECT_EQ(c.ok, parseDouble(c.text, value)) << (c.text ? show(CString(c.text)) : "null");
        EXPECT_EQ(c.value, value) << (c.text ? show(CString(c.text)) : "null");
    }
}

// The minimum values matter most here: INT_MIN and INT64_MIN have no positive counterpart in their
// type, so printing them by negating first would overflow.
TEST(NumberText, DecimalTextOfIntegers)
{
    EXPECT_EQ(CString(u"-2147483648"), intToString(INT_MIN));
    EXPECT_EQ(CString(u"0"), intToString(0));
    EXPECT_EQ(CString(u"4294967295"), uintToString(UINT_MAX));
    EXPECT_EQ(CString(u"-9223372036854775808"), int64ToString(INT64_MIN));
    EXPECT_EQ(CString(u"9223372036854775807"), int64ToString(INT64_MAX));
}

// The value is rounded to twelve decimals, then trailing zeros and a bare point go: 2.5 becomes
// "2.500000000000" and then "2.5". 6e-13 rounds up to the last decimal, while 4e-13 rounds to "0".
// Negative zero keeps its sign.
TEST(NumberText, DoubleTextDropsTrailingZeros)
{
    // The twelve-decimal forms were checked with python3's "%.12f".
    struct Case {
        double value;
        const char16_t* expected;
    } cases[] = {
            {2.5, u"2.5"},
            {3, u"3"},
            {100, u"100"},
            {1e20, u"100000000000000000000"},
            {0.1, u"0.1"},
            {-1.5, u"-1.5"},
            {1.0 / 3, u"0.333333333333"},
            {2.0 / 3, u"0.666666666667"},
            {123456789.125, u"123456789.125"},
            {1e-12, u"0.000000000001"},
            {6e-13, u"0.000000000001"},
            {4e-13, u"0"},
            {-0.0, u"-0"},
            {DBL_MAX, u""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CString(c.expected), doubleToString(c.value)) << c.value;

    std::string lowest = show(doubleToString(-DBL_MAX));
    // The largest magnitude has 309 digits before the point, and the sign makes 310.
    EXPECT_EQ(310u, lowest.size());
    EXPECT_EQ("-17976931348623157081", lowest.substr(0, 21));

    // The text reads back as the same value where twelve decimals hold it.
    for (double value : {2.5, -1234.0625, 1e15}) {
        double back = 0;
        EXPECT_TRUE(parseDouble(doubleToString(value), back));
        EXPECT_EQ(value, back);
    }
}

// The kind selects which characters are refused, and the same text can pass one kind and fail
// another: "a:b" fails for 17 and passes for 18. Length, empty text and null are checked in the
// same call.
TEST(InvalidChars, FieldKindsRefuseTheirCharacters)
{
    // 261 units, one over the limit of 260. Kind 18 allows backslashes, so only the length can
    // refuse it; starting one unit later gives exactly 260, which passes. The table keeps pointers
    // into this string, so it must outlive the table.
    const std::u16string longPath = u"\\" + std::u16string(260, u'p');
    struct Case {
        const char16_t* text;
        int maxLength;
        int kind;
        bool valid;
    } cases[] = {
            {longPath.c_str(), 260, 18, false},
            {longPath.c_str() + 1, 260, 18, true},
            {u"a:b", 50, 17, false},
            {u"a:b", 50, 18, true},
            {u"\\Program Files\\App", 50, 18, true},
            {u"\\Program Files\\App", 50, 17, false},
            {u"a?b", 50, 18, false},
            {u"Z\u00fcrich", 50, 1, true},
            {u"a,b", 50, 1, false},
            {u"a(b", 50, 1, false},
            {u"a(b", 50, 13, true},
            {u"a!b", 50, 1, true},
            {u"a!b", 50, 13, false},
            {u"a#b", 50, 20, false},
            {u"a+b", 50, 1, true},
            {u"a+b", 50, 13, false},
            {u"a=b", 50, 1, false},
            {u"a;b", 50, 5, true},
            {u"a,b", 50, 5, false},
            {u"a{b", 50, 19, false},
            {u"a!b", 50, 21, false},  // an unknown kind gets the strictest set
            {u"a(b", 50, 0, true},
            {u"", 50, 2, false},
            {u"abc", 2, 2, false},
            {nullptr, 50, 2, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.valid, isValidText(c.text, c.maxLength, c.kind))
                << (c.text ? show(CString(c.text)) : "null") << " kind " << c.kind;

    // Tab, carriage return, line feed and "|" are refused by every kind from 1 to 20, whatever
    // else each kind allows.
    for (int kind = 1; kind <= 20; ++kind) {
        for (const char16_t* text : {u"a\tb", u"a\rb", u"a\nb", u"a|b"})
            EXPECT_FALSE(isValidText(text, 50, kind)) << "kind " << kind;
    }
}

// Each value meets every other and itself, so equal values must be neither less nor greater. The
// extreme pair catches a comparison by subtraction, which would overflow, and -1 against 1 catches
// an unsigned one.
TEST(TimestampOrder, SecondsCompareSigned)
{
    const std::int64_t values[] = {INT64_MIN, -1, 0, 1, 1700000000, INT64_MAX};
    for (std::int64_t a : values) {
        for (std::int64_t b : values) {
            Timestamp ta(a), tb(b);
            EXPECT_EQ(a < b, ta.isLess(tb)) << a << " " << b;
            EXPECT_EQ(a > b, ta.isGreater(tb)) << a << " " << b;
        }
    }
    Timestamp t(42);
    EXPECT_EQ(42, t.getSeconds());
    t.setZero();
    EXPECT_EQ(0, t.getSeconds());
    EXPECT_FALSE(t.isLess(Timestamp()));
    EXPECT_FALSE(t.isGreater(Timestamp()));
}

// State 2 adds the daylight part: -60 + -60 = -120. States 0 and 1 both give -60 because
// StandardBias is 0, and state 0xFFFFFFFF gives 0.
TEST(TimeZoneBias, BiasFollowsTheZoneState)
{
    struct Case {
        const char* state;
        DWORD expectedState;
        LONG expectedBias;
    } cases[] = {
            {"0", 0, -60},
            {"1", 1, -60},
            {"2", 2, -120},
            {"0xFFFFFFFF", 0xFFFFFFFFu, 0},
    };
    for (const auto& c : cases) {
        // Built anew for each row, and alive until both lookups of that row are done.
        TempDeviceRoot device("kx-tz");
        device.profile(std::string("[TimeZone]\nBias=-60\nStandardBias=0\nDaylightBias=-60\nState=") + c.state + "\n");

        // 7 appears nowhere in the profile, so an output that was not written is noticed.
        DWORD state = 7;
        LONG bias = 7, standardBias = 7, daylightBias = 7;
        EXPECT_EQ(c.expectedBias, getTimeZoneBias(&state, &bias, &standardBias, &daylightBias)) << c.state;
        EXPECT_EQ(c.expectedState, state);
        // For state 0xFFFFFFFF only the state and the returned bias are fixed; the other three
        // outputs are left open.
        if (c.expectedState != 0xFFFFFFFFu) {
            EXPECT_EQ(-60, bias);
            EXPECT_EQ(0, standardBias);
            EXPECT_EQ(-60, daylightBias);
        }
        // Each output pointer may be null, and the returned bias must not depend on them.
        EXPECT_EQ(c.expectedBias, getTimeZoneBias(nullptr, nullptr, nullptr, nullptr));
    }
}
