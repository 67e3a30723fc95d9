// The formatter of the device's printf dialect, wide and narrow.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>

#include "platform/base/CodePage.h"
#include "platform/base/Format.h"
#include "platform/base/WinError.h"

namespace {

using platform::format;

class FormatTest : public ::testing::Test {
protected:
    // One test leaves 12345 installed as the ANSI page, with which text of the other width cannot
    // be converted. Resetting the sources keeps that from reaching the tests that follow.
    void TearDown() override { platform::setCodePageSources(nullptr, nullptr); }
};

TEST_F(FormatTest, WideFormatConversionsAndFlags)
{
    // Has no NUL. A precision of 2 must keep the formatter from looking past the second unit in
    // search of the end.
    const char16_t unterminated[3] = {u'a', u'b', u'c'};
    struct Case {
        // Built while the table is initialised, so every format call has run before the first
        // comparison. Some results worth tracing: %hu of 65541 keeps 16 bits and gives 5, a
        // precision switches off the 0 flag in %08.3d, a star width of -3 means left-aligned in 3,
        // and a star precision of -1 counts as none. An unknown conversion is copied as it stands
        // and takes no argument, so in "%n%d" the 5 goes to %d.
        std::u16string actual;
        const char16_t* expected;
    } cases[] = {
            {format(u"%d|%i", 42, -1), u"42|-1"},
            {format(u"[%5d][%-5d][%05d]", -42, 42, -42), u"[  -42][42   ][-0042]"},
            {format(u"[%+d][% d][%+d]", 5, 5, -5), u"[+5][ 5][-5]"},
            {format(u"[%.3d][%8.3d][%08.3d][%.0d]", 7, -7, 7, 0), u"[007][    -007][     007][]"},
            {format(u"%u", 4294967295u), u"4294967295"},
            {format(u"%hd %hu", 65535, 65541), u"-1 5"},
            {format(u"%ld %lu", static_cast<LONG>(-5), static_cast<DWORD>(4000000000u)), u"-5 4000000000"},
            {format(u"%I64d", LLONG_MIN), u"-9223372036854775808"},
            {format(u"%I64u", ULLONG_MAX), u"18446744073709551615"},
            {format(u"%I64x %I64X", 0xDEADBEEFCAFEull, 0xDEADBEEFCAFEull), u"deadbeefcafe DEADBEEFCAFE"},
            {format(u"%lld %llu", -3LL, 3ULL), u"-3 3"},
            {format(u"%I32d %zu %Iu", -9, static_cast<size_t>(123), static_cast<size_t>(5000000000ull)),
             u"-9 123 5000000000"},
            {format(u"%x %X %08x %o", 255, 255, 0xBEEF, 8), u"ff FF 0000beef 10"},
            {format(u"[%#x][%#X][%#x][%#o][%#o][%#.3o]", 255, 255, 0, 8, 0, 8), u"[0xff][0XFF][0][010][0][010]"},
            {format(u"[%*d][%-*d][%*d]", 5, 42, 3, 7, -3, 7), u"[   42][7  ][7  ]"},
            {format(u"[%.*d][%.*d]", 4, 7, -1, 7), u"[0007][7]"},
            {format(u"%c%c%C%hc%lc", u'\u00e9', u'\u0416', 'A', 'b', u'z'), u"\u00e9\u0416Abz"},
            {format(u"[%3c][%-3c]", u'a', u'b'), u"[  a][b  ]"},
            {format(u"%s|%S|%hs|%ls|%ws", u"w\u00e9", "n", "h", u"l", u"w"), u"w\u00e9|n|h|l|w"},
            {format(u"%s %S", static_cast<const char16_t*>(nullptr), static_cast<const char*>(nullptr)),
             u"(null) (null)"},
            {format(u"[%.3s][%6s][%-6s][%.2s]", u"abcdef", u"ab", u"ab", unterminated), u"[abc][    ab][ab    ][ab]"},
            {format(u"%p", reinterpret_cast<void*>(0x1234)), u"00001234"},
            {format(u"%p", reinterpret_cast<void*>(static_cast<uintptr_t>(0xABCDEF012345ull))), u"ABCDEF012345"},
            {format(u"[%10p]", reinterpret_cast<void*>(0xff)), u"[  000000FF]"},
            {format(u"%.12lf", 1.0 / 3), u"0.333333333333"},
            {format(u"%f %e %E", 2.5, 12345.678, 1.5), u"2.500000 1.234568e+04 1.500000E+00"},
            {format(u"%g %g %G", 0.0001, 1e20, 1e-10), u"0.0001 1e+20 1E-10"},
            {format(u"[%8.2f][%-8.2f][%+.1f][%08.2f]", 3.14159, 3.14159, 2.0, -3.5),
             u"[    3.14][3.14    ][+2.0][-0003.50]"},
            {format(u"100%%"), u"100%"},
            {format(u"%n%d", 5), u"%n5"},
            {format(u"%q%y%d", 3), u"%q%y3"},
            {format(u"abc%5"), u"abc%5"},
            {format(u"end%"), u"end%"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        // The index, counted from 0, is the only thing that names the failing entry.
        SCOPED_TRACE(i);
        EXPECT_EQ(cases[i].actual, cases[i].expected);
    }
}

TEST_F(FormatTest, NarrowFormatConversions)
{
    struct Case {
        // In a narrow format %s takes narrow and %S wide text, the reverse of the wide format,
        // while %hs and %ls keep their meaning in both. With %5.1f, 9.96 rounds up to 10.0 and is
        // padded to five characters.
        std::string actual;
        const char* expected;
    } cases[] = {
            {format("%s|%S|%ls|%hs", "narrow", u"wide", u"l", "h"), "narrow|wide|l|h"},
            {format("%c%C%lc%hc", 'a', u'b', u'c', 'd'), "abcd"},
            {format("%s %S", static_cast<const char*>(nullptr), static_cast<const char16_t*>(nullptr)),
             "(null) (null)"},
            {format("%d|%I64d|%08X|%p", -1, -2LL, 0xABCu, reinterpret_cast<void*>(0x10)), "-1|-2|00000ABC|00000010"},
            {format("%.12lf|%5.1f", 2.0 / 3, 9.96), "0.666666666667| 10.0"},
            {format("%%|%n|%k"), "%|%n|%k"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(cases[i].actual, cases[i].expected);
    }
}

TEST_F(FormatTest, TextOfTheOtherWidthGoesThroughTheAnsiPage)
{
    EXPECT_EQ(format(u"%S", "\xe9t\xe9"), u"\u00e9t\u00e9");
    EXPECT_EQ(format("%S|%C", u"\u00e9t\u00e9", u'\u00fc'), "\xe9t\xe9|\xfc");
    EXPECT_EQ(format("%S", u"\u0416"), "?");  // not in 1252

    platform::setCodePageSources([]() -> UINT { return CP_UTF8; }, nullptr);
    EXPECT_EQ(format("%S", u"\u20ac\U0001F600"), "\xe2\x82\xac\xf0\x9f\x98\x80");
    EXPECT_EQ(format(u"%S", "\xe2\x82\xac\xf0\x9f\x98\x80"), u"\u20ac\U0001F600");
}

TEST_F(FormatTest, FormattingKeepsTheLastError)
{
    platform::setCodePageSources([]() -> UINT { return 12345; }, nullptr);  // a page no conversion knows
    // Set after the page is installed. Both calls below need a conversion that fails, and its
    // error must not replace this one.
    SetLastError(ERROR_FILE_NOT_FOUND);
    // The text is dropped on purpose, as only the effect on the last error matters here.
    format(u"%S", "x");
    format("%S", u"x");
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

// The bounded formatter takes a va_list, so this wrapper turns a plain argument list into one. The
// result is held in n because va_end has to run before the return.
int boundedWide(WCHAR* buffer, size_t count, const WCHAR* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    const int n = vsnwprintfDevice(buffer, count, fmt, args);
    va_end(args);
    return n;
}

int boundedNarrow(char* buffer, size_t count, const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    const int n = vsnprintfDevice(buffer, count, fmt, args);
    va_end(args);
    return n;
}

TEST_F(FormatTest, BoundedFormattersNeverReportACutTextAsSuccess)
{
    struct Case {
        // The size told to the formatter, in units and with room for the NUL. It never exceeds the
        // 16 units of the buffers below. "hello" needs 6, so 5 yields -1 and leaves "hell" with
        // its NUL.
        size_t count;
        int result;
        const char* text;
    } cases[] = {
            {16, 5, "hello"}, {6, 5, "hello"},  // text and NUL fill the buffer exactly
            {5, -1, "hell"},                    // the NUL does not fit
            {2, -1, "h"},     {1, -1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        WCHAR wide[16];
        char narrow[16];
        EXPECT_EQ(boundedWide(wide, c.count, u"%s", u"hello"), c.result);
        EXPECT_EQ(boundedNarrow(narrow, c.count, "%s", "hello"), c.result);
        EXPECT_EQ(std::string(narrow), c.text);
        // Widens the expected text one char at a time, which is right only because it is ASCII.
        EXPECT_EQ(std::u16string(wide), std::u16string(c.text, c.text + std::string(c.text).size()));
    }
    // With a count of 0 there is no room even for a NUL, so nothing may be written and the first
    // character has to stay.
    char untouched[2] = {'x', 'y'};
    EXPECT_EQ(boundedNarrow(untouched, 0, "%d", 1), -1);
    EXPECT_EQ(untouched[0], 'x');
    EXPECT_EQ(boundedNarrow(nullptr, 8, "%d", 1), -1);
}

TEST_F(FormatTest, WsprintfStopsAtItsBufferOf1024Units)
{
    // Larger than the 1024 units wsprintfW may fill, so that the marker at index 1024 still lies
    // inside the array. 1023 letters and the NUL are the longest text that fits.
    WCHAR buffer[1100];
    const std::u16string fits(1023, u'a');
    EXPECT_EQ(wsprintfW(buffer, u"%s", fits.c_str()), 1023);
    EXPECT_EQ(std::u16string(buffer), fits);

    const std::u16string tooLong(1024, u'b');
    buffer[1024] = u'z';
    // One letter too many: the first 1023 stay, the NUL takes index 1023, and the marker behind it
    // must be untouched.
    EXPECT_EQ(wsprintfW(buffer, u"%s", tooLong.c_str()), -1);
    EXPECT_EQ(std::u16string(buffer), std::u16string(1023, u'b'));
    EXPECT_EQ(buffer[1024], u'z');
}

TEST_F(FormatTest, HugeWidthsAreBounded)
{
    // Taken literally, this width would ask for about two billion units. The result may hold at
    // most 1048576, and the digit must still stand at its right end.
    const std::u16string text = format(u"%*d", INT_MAX, 1);
    EXPECT_LE(text.size(), size_t {1} << 20);
    EXPECT_EQ(text.back(), u'1');
}

}  // namespace
