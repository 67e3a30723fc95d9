/*
 * Checks the UTF-8 codec, byte order mark detection, code page conversion and the string wrappers
 * built around them. For the codec and code page 1252, python3 acts as an independent reference:
 * inputs travel as hex through pythonConvert, and its answers are compared by position with the
 * results here. Most conversions run twice, first with a null output to count and then into a
 * buffer, and both passes must agree. Tests of the last error reset it or read it straight after
 * the call, because it is shared state.
 */
#include "zellibs/zelutils/text/TextEncoding.h"
#include "zellibs/zelutils/text/Utf8Codec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/PeerProgram.h"
#include "platform/base/CodePage.h"
#include "platform/base/WinError.h"
#include "zelutils/text/CStringPrinter.h"
#include "zelutils/text/Utf16LeBytes.h"

namespace {

// Reads through unsigned char so that bytes above 0x7f do not become negative indexes. The high
// half comes first: 0xe9 gives "e9".
std::string toHex(const void* data, size_t size)
{
    static const char digits[] = "0123456789abcdef";
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::string hex;
    for (size_t i = 0; i < size; ++i) {
        hex += digits[bytes[i] >> 4];
        hex += digits[bytes[i] & 15];
    }
    return hex;
}

// Fixes the byte order as little-endian, which is what the "utf-16-le" codec on the python side
// expects.
std::string utf16LeHex(const std::u16string& units)
{
    const std::string bytes = utf16le(units);
    return toHex(bytes.data(), bytes.size());
}

// The reverse of utf16LeHex: "e900" gives lo 0xe9 and hi 0, so U+00E9. Surrogates are not joined,
// so a pair comes back as two units, just as the codec writes it.
std::u16string unitsFromUtf16LeHex(const std::string& hex)
{
    std::u16string units;
    for (size_t i = 0; i + 4 <= hex.size(); i += 4) {
        unsigned lo = std::stoul(hex.substr(i, 2), nullptr, 16);
        unsigned hi = std::stoul(hex.substr(i + 2, 2), nullptr, 16);
        units += static_cast<char16_t>(lo | (hi << 8));
    }
    return units;
}

// Converts each hex input with python3's strict codecs: "<from>" decoded, "<to>" encoded.
// One output line per input: the hex of the result, or "ERR" when python refuses the input.
std::vector<std::string> pythonConvert(const char* from, const char* to, const std::vector<std::string>& inputs)
{
    // With "-c", sys.argv[0] is "-c" itself, so the codec names are items 1 and 2 and the inputs
    // start at 3. Hex lets NUL and malformed bytes pass through the command line, which could not
    // carry a NUL directly.
    std::vector<std::string> command = {"python3", "-c",
                                        "import sys\n"
                                        "src, dst = sys.argv[1], sys.argv[2]\n"
                                        "for arg in sys.argv[3:]:\n"
                                        "    try:\n"
                                        "        print(bytes.fromhex(arg[1:]).decode(src).encode(dst).hex())\n"
                                        "    except UnicodeError:\n"
                                        "        print('ERR')\n",
                                        from, to};
    for (const std::string& input : inputs)
        command.push_back("x" + input);  // the prefix keeps an empty input as an argument
    const PeerResult python = runPeer(command);
    // EXPECT and not ASSERT, because ASSERT macros return without a value and so cannot be used in
    // a function that returns one. Callers check the number of lines before they index the result.
    EXPECT_EQ(python.exitCode, 0) << python.err;
    return python.lines();
}

// Counts first, then converts into a buffer of exactly that size and requires the same number
// again. A failed count becomes "ERR", the word that the python script prints, so both sides
// compare directly.
std::string toUtf8Bytes(const std::u16string& units)
{
    int n = utf16ToUtf8(units.data(), static_cast<int>(units.size()), nullptr, 0);
    if (n < 0)
        return "ERR";
    std::string out(static_cast<size_t>(n), '\0');
    EXPECT_EQ(n, utf16ToUtf8(units.data(), static_cast<int>(units.size()), out.data(), n));
    return out;
}

// Wide texts, valid and invalid, that cover every UTF-8 length and the surrogate rules.
const std::vector<std::u16string> kWideTexts = {
        u"",
        u"Hello, World",
        u"caf\u00e9 \u00fc\u00df\u00ff",
        u"\u007f\u0080\u07ff\u0800\ud7ff\ue000\uffff",
        u"\u65e5\u672c\u8a9e\u30c6\u30ad\u30b9\u30c8",
        u"\U00010000",
        u"a\U0001F600b\U0010FFFF",
        std::u16string {0xD800},
        std::u16string {0xDC00, u'a'},
        std::u16string {0xD800, u'A'},
        std::u16string {0xD800, 0xD800, 0xDC00},
        std::u16string {u'x', 0xDBFF},
};

}  // namespace

// Python decides both the bytes and which inputs are malformed, such as a lone surrogate. Texts
// that convert are then read back and must equal the original units.
TEST(Utf8Codec, WideToUtf8MatchesPythonAndRoundTrips)
{
    std::vector<std::string> inputs;
    for (const auto& text : kWideTexts)
        inputs.push_back(utf16LeHex(text));
    std::vector<std::string> expected = pythonConvert("utf-16-le", "utf-8", inputs);
    // Has to stop the test here, since the loop reads expected[i] for every text.
    ASSERT_EQ(expected.size(), kWideTexts.size()) << "python3 did not answer";
    for (size_t i = 0; i < kWideTexts.size(); ++i) {
        SCOPED_TRACE("text #" + std::to_string(i) + " " + inputs[i]);
        std::string ours = toUtf8Bytes(kWideTexts[i]);
        // Real output is compared as lowercase hex, which cannot be mistaken for the "ERR" marker.
        EXPECT_EQ(expected[i], ours == "ERR" ? ours : toHex(ours.data(), ours.size()));
        if (ours == "ERR")
            continue;
        int n = utf8ToUtf16(ours.data(), static_cast<int>(ours.size()), nullptr, 0);
        // A failed count is -1, which would turn into a huge size if cast directly.
        std::u16string back(static_cast<size_t>(n > 0 ? n : 0), u'\0');
        EXPECT_EQ(n, utf8ToUtf16(ours.data(), static_cast<int>(ours.size()), back.data(), n));
        EXPECT_EQ(kWideTexts[i], back);
    }
}

// An overlong form spends more bytes than its value needs. "\xe0\x9f\xbf" carries 0x1f and 0x3f,
// and (0x1f << 6) | 0x3f = 0x7ff, which fits in two bytes. Python refuses it and the codec reads
// U+07FF. Surrogates and values past U+10FFFF remain errors on both sides.
TEST(Utf8Codec, Utf8ToWideMatchesPythonExceptThatOverlongFormsAreAccepted)
{
    struct Case {
        std::string bytes;
        bool overlong;  // python refuses it; the codec reads it as `overlongValue`
        std::u16string overlongValue;
    };
    // Values that are a single NUL are built with a count, since a literal would end at the NUL
    // and give empty text. The bytes "\xc3" and "A" are separate literals because A is a hex digit
    // and would otherwise join the escape.
    const std::vector<Case> cases = {
            {"plain ASCII", false, u""},
            {"\xc3\xa9t\xc3\xa9", false, u""},
            {"\xe6\x97\xa5\xe6\x9c\xac", false, u""},
            {"\xf0\x90\x80\x80", false, u""},  // U+10000 -> D800 DC00
            {"\xf4\x8f\xbf\xbf", false, u""},  // U+10FFFF, the last code point
            {"\xef\xbb\xbfx", false, u""},     // a mark inside the text is a character
            {"\xc0\x80", true, std::u16string(1, u'\0')},
            {"\xc1\xbf", true, u"\u007f"},
            {"\xe0\x80\x80", true, std::u16string(1, u'\0')},
            {"\xe0\x9f\xbf", true, u"\u07ff"},
            {"\xf0\x8f\xbf\xbf", true, u"\uffff"},
            {"\xed\xa0\x80", false, u""},  // a surrogate
            {"\xed\xbf\xbf", false, u""},
            {"\xf4\x90\x80\x80", false, u""},  // past U+10FFFF
            {"\xf7\xbf\xbf\xbf", false, u""},
            {"\xf8\x88\x80\x80\x80", false, u""},
            {"\xff", false, u""},
            {"\x80", false, u""},   // continuation without a lead
            {"a\xc3", false, u""},  // cut short
            {"\xe6\x97", false, u""},
            {"\xc3"
             "A",
             false, u""},                  // lead byte, then ASCII
            {"\xc3\xc3\xa9", false, u""},  // lead byte, then another lead
    };
    std::vector<std::string> inputs;
    for (const auto& c : cases)
        inputs.push_back(toHex(c.bytes.data(), c.bytes.size()));
    std::vector<std::string> expected = pythonConvert("utf-8", "utf-16-le", inputs);
    ASSERT_EQ(expected.size(), cases.size()) << "python3 did not answer";
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE("bytes " + inputs[i]);
        int length = static_cast<int>(c.bytes.size());
        int n = utf8ToUtf16(c.bytes.data(), length, nullptr, 0);
        std::u16string ours(static_cast<size_t>(n > 0 ? n : 0), u'\0');
        if (n >= 0) {
            EXPECT_EQ(n, utf8ToUtf16(c.bytes.data(), length, ours.data(), n));
        } else {
            WCHAR scratch[16];
            // 16 units are more than any malformed row needs, so the failure can only come from
            // the bytes and not from lack of room.
            EXPECT_EQ(-1, utf8ToUtf16(c.bytes.data(), length, scratch, 16)) << "converting agrees with counting";
        }
        // Tested before the "ERR" branch, because python also answers "ERR" for these rows and
        // they would otherwise be expected to fail.
        if (c.overlong) {
            EXPECT_EQ("ERR", expected[i]) << "not an overlong form";
            EXPECT_EQ(c.overlongValue, ours);
        } else if (expected[i] == "ERR") {
            EXPECT_EQ(-1, n);
        } else {
            EXPECT_EQ(unitsFromUtf16LeHex(expected[i]), ours);
        }
    }
}

TEST(Utf8Codec, ConvertingReportsTheSameErrorsAsCounting)
{
    WCHAR wide[16];
    char narrow[16];
    // Errors after whole characters: the output already holds some text, the result is still -1.
    // Both report the device's error code for text that cannot be translated.
    const std::string badUtf8[] = {"ab\xc3", "\xed\xa0\x80", "x\x80"};
    for (const auto& bytes : badUtf8) {
        // Cleared so that the code read below must have been set by this call and not by an
        // earlier one.
        SetLastError(0);
        EXPECT_EQ(-1, utf8ToUtf16(bytes.data(), static_cast<int>(bytes.size()), wide, 16)) << bytes;
        EXPECT_EQ(ERROR_NO_UNICODE_TRANSLATION, GetLastError()) << bytes;
    }
    const std::u16string badWide[] = {std::u16string {u'a', 0xD800}, std::u16string {0xDC00}};
    for (const auto& units : badWide) {
        SetLastError(0);
        EXPECT_EQ(-1, utf16ToUtf8(units.data(), static_cast<int>(units.size()), narrow, 16));
        EXPECT_EQ(ERROR_NO_UNICODE_TRANSLATION, GetLastError());
    }
}

TEST(Utf8Codec, InputEndsAtTheLengthOrTheFirstNul)
{
    // The NUL ends the text even inside the given length; a NUL follows the output when there is room.
    char narrow[8];
    // The filler shows exactly how far the codec writes.
    std::memset(narrow, '#', sizeof narrow);
    // The length covers five units, but the text stops at the NUL after "ab". The result 2 leaves
    // out the terminator, which is still written at index 2; index 3 keeps its filler.
    EXPECT_EQ(2, utf16ToUtf8(u"ab\0cd", 5, narrow, 8));
    EXPECT_EQ(std::string("ab\0#", 4), std::string(narrow, 4));

    // Without a NUL in the input nothing is written after the text.
    std::memset(narrow, '#', sizeof narrow);
    // The length ends before the NUL of the literal, so the output gets no terminator even though
    // there is room. Callers that pass a bare length must add their own.
    EXPECT_EQ(3, utf16ToUtf8(u"abcdef", 3, narrow, 8));
    EXPECT_EQ("abc#", std::string(narrow, 4));

    WCHAR wide[8];
    std::fill(std::begin(wide), std::end(wide), u'#');
    // A length of -1 means up to the NUL. The two bytes of U+00E9 become one unit, so four input
    // bytes give 3.
    EXPECT_EQ(3, utf8ToUtf16("x\xc3\xa9y", -1, wide, 8));
    EXPECT_EQ(std::u16string(u"x\u00e9y\0#", 5), std::u16string(wide, 5));

    EXPECT_EQ(0, utf8ToUtf16("abc", 0, nullptr, 0));
    // Only -1 has that meaning here; -2 is an error and not another way to ask for the whole text.
    EXPECT_EQ(-1, utf8ToUtf16("abc", -2, nullptr, 0));

    // A null input converts to empty text.
    std::fill(std::begin(wide), std::end(wide), u'#');
    // The length 5 is ignored for a null input, and the terminator is still written because the
    // output has room.
    EXPECT_EQ(0, utf8ToUtf16(nullptr, 5, wide, 8));
    EXPECT_EQ(u'\0', wide[0]);
    EXPECT_EQ(0, utf16ToUtf8(nullptr, -1, nullptr, 0));
}

// The whole text takes 1 + 3 + 4 = 8 bytes. With size 3, two bytes remain after "a", too few for
// the next character, so 1 is returned. With size 7, three remain after the first four bytes, so 4
// is returned.
TEST(Utf8Codec, TooSmallOutputIsCutAfterTheLastWholeCharacter)
{
    // "a", then a 3-byte and a 4-byte character: each size keeps only the characters that fit.
    const std::u16string text = u"a\u20ac\U00010000";
    const struct {
        int size;
        int written;
    } narrowCases[] = {{0, 0}, {1, 1}, {3, 1}, {4, 4}, {7, 4}, {8, 8}};
    for (const auto& c : narrowCases) {
        // An exact-size heap buffer (one byte for size 0), so that the sanitizer sees writes past it.
        std::vector<char> out(static_cast<size_t>(c.size > 0 ? c.size : 1), '#');
        SetLastError(0);
        int n = utf16ToUtf8(text.data(), static_cast<int>(text.size()), out.data(), c.size);
        EXPECT_EQ(c.written, n) << "size " << c.size;
        // A cut conversion returns the count it wrote and not -1, so the last error is what tells
        // the caller that text is missing.
        EXPECT_EQ(c.size < 8 ? ERROR_INSUFFICIENT_BUFFER : DWORD(0), GetLastError()) << "size " << c.size;
        EXPECT_EQ(toUtf8Bytes(text).substr(0, static_cast<size_t>(c.written)),
                  std::string(out.data(), static_cast<size_t>(n)));
        // A size of 0 with a real pointer is not a request to count: the result is 0 with an
        // error, and the buffer stays untouched. The counting calls pass a null output.
        if (c.size == 0) {
            EXPECT_EQ('#', out[0]);
        }
    }

    // A surrogate pair is never split: "a" and U+10000 need three units.
    const std::string utf8 = "a\xf0\x90\x80\x80";
    const struct {
        int size;
        int written;
    } wideCases[] = {{1, 1}, {2, 1}, {3, 3}};
    // With size 2, one unit is free after "a". Half a pair would be malformed text, so that unit
    // stays unused and the result is 1.
    for (const auto& c : wideCases) {
        std::vector<WCHAR> out(static_cast<size_t>(c.size));
        EXPECT_EQ(c.written, utf8ToUtf16(utf8.data(), static_cast<int>(utf8.size()), out.data(), c.size))
                << "size " << c.size;
        EXPECT_EQ(u'a', out[0]);
    }
}

// The order of the checks matters: the UTF-32 little-endian mark FF FE 00 00 begins with the
// UTF-16 one, FF FE, so the longer mark has to win. With just three bytes it cannot match, and
// UTF-16 is reported. A UTF-7 mark needs a fourth byte of 8, 9, + or /, but its length is 3, as
// that byte already carries text.
TEST(ByteOrderMark, DetectsTheFirstMatchingMark)
{
    struct Case {
        std::string bytes;
        TextEncoding encoding;
        size_t bomLength;
    } cases[] = {
            {std::string("\xff\xfe\x00\x00", 4), TEXT_ENCODING_UTF32_LE, 4},
            {std::string("\xff\xfe"
                         "A\x00",
                         4),
             TEXT_ENCODING_UTF16_LE, 2},
            {std::string("\xff\xfe\x00", 3), TEXT_ENCODING_UTF16_LE, 2},
            {"\xef\xbb\xbf", TEXT_ENCODING_UTF8, 3},
            {"\xef\xbb", TEXT_ENCODING_NONE, 0},
            {"+/v8", TEXT_ENCODING_UTF7, 3},
            {"+/v9", TEXT_ENCODING_UTF7, 3},
            {"+/v+", TEXT_ENCODING_UTF7, 3},
            {"+/v/", TEXT_ENCODING_UTF7, 3},
            {"+/vA", TEXT_ENCODING_NONE, 0},
            {"+/v", TEXT_ENCODING_NONE, 0},
            {"\xfe\xff", TEXT_ENCODING_UTF16_BE, 2},
            {std::string("\x00\x00\xfe\xff", 4), TEXT_ENCODING_UTF32_BE, 4},
            {std::string("\x00\x00\xfe", 3), TEXT_ENCODING_NONE, 0},
            {"\xfb\xee\x28", TEXT_ENCODING_BOCU1, 3},
            {"\x0e\xfe\xff", TEXT_ENCODING_SCSU, 3},
            {"\xdd\x73\x66\x73", TEXT_ENCODING_UTF_EBCDIC, 4},
            {"\xdd\x73\x66", TEXT_ENCODING_NONE, 0},
            {"plain", TEXT_ENCODING_NONE, 0},
            {"", TEXT_ENCODING_NONE, 0},
    };
    for (const auto& c : cases) {
        // Starts at 99 so that the rows without a mark prove that a length of 0 is written.
        size_t bomLength = 99;
        EXPECT_EQ(c.encoding, DetectTextEncoding(c.bytes.data(), c.bytes.size(), &bomLength))
                << toHex(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(c.bomLength, bomLength) << toHex(c.bytes.data(), c.bytes.size());
    }
    size_t bomLength = 99;
    EXPECT_EQ(TEXT_ENCODING_NONE, DetectTextEncoding(nullptr, 4, &bomLength));
    EXPECT_EQ(0u, bomLength);
}

// Walks the enum by number, so each value from TEXT_ENCODING_UTF8 to TEXT_ENCODING_BOCU1 must have
// a mark. A new encoding inside that range needs an entry in both functions.
TEST(ByteOrderMark, GetBomBytesGivesTheMarkThatDetectionFinds)
{
    for (int e = TEXT_ENCODING_UTF8; e <= TEXT_ENCODING_BOCU1; ++e) {
        unsigned char bytes[8] = {};
        size_t length = 0;
        ASSERT_TRUE(getBomBytes(static_cast<TextEncoding>(e), bytes, &length)) << e;
        // For the other marks the extra byte is plain content and must not change what is
        // detected. The array has 8 bytes, so there is room for it after a four-byte mark.
        bytes[length] = '8';  // the UTF-7 mark needs its fourth byte
        size_t detected = 0;
        EXPECT_EQ(e, DetectTextEncoding(bytes, length + 1, &detected));
        EXPECT_EQ(length, detected);
    }
    unsigned char bytes[4];
    size_t length = 0;
    EXPECT_FALSE(getBomBytes(TEXT_ENCODING_NONE, bytes, &length));
    EXPECT_FALSE(getBomBytes(static_cast<TextEncoding>(12), bytes, &length));
}

// Marks other than UTF-8 and UTF-16 little-endian classify as TEXT_FILE_OTHER, yet their length is
// still reported, such as 2 for FE FF. Without a mark, the rows show a guess from zero bytes: nine
// bytes with zeros at offsets 1, 3, 5 and 7 count as UTF-16, while eight do not. A nonzero byte at
// offset 5 prevents the guess, and so do eight leading zeros.
TEST(ByteOrderMark, ClassifiesFileContent)
{
    struct Case {
        std::string bytes;
        TextFileFormat format;
        size_t bomLength;
    } cases[] = {
            {"", TEXT_FILE_OTHER, 0},
            {"\xef", TEXT_FILE_OTHER, 0},
            {"ab", TEXT_FILE_ANSI, 0},
            {"hello world", TEXT_FILE_ANSI, 0},
            {"\xef\xbb\xbf"
             "a",
             TEXT_FILE_UTF8, 3},
            {std::string("\xff\xfe"
                         "a\x00",
                         4),
             TEXT_FILE_UTF16LE, 2},
            {std::string("\xff\xfe\x00\x00"
                         "a\x00\x00\x00",
                         8),
             TEXT_FILE_OTHER, 4},
            {std::string("\xfe\xff\x00"
                         "a",
                         4),
             TEXT_FILE_OTHER, 2},
            {"+/v8abc", TEXT_FILE_OTHER, 3},
            {std::string("a\0b\0c\0d\0e", 9), TEXT_FILE_UTF16LE, 0},
            {std::string("a\0b\0c\0d\0", 8), TEXT_FILE_ANSI, 0},
            {std::string("\0\0\0\0\0\0\0\0a", 9), TEXT_FILE_ANSI, 0},
            {std::string("\0\0\0\0\0\0x\0", 9), TEXT_FILE_UTF16LE, 0},
            {std::string("a\0b\0cXd\0e", 9), TEXT_FILE_ANSI, 0},
    };
    for (const auto& c : cases) {
        size_t bomLength = 99;
        EXPECT_EQ(c.format, classifyTextEncoding(c.bytes.data(), c.bytes.size(), &bomLength))
                << toHex(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(c.bomLength, bomLength) << toHex(c.bytes.data(), c.bytes.size());
    }
    // The length output may be null, and null data counts as no content whatever size is given.
    EXPECT_EQ(TEXT_FILE_OTHER, classifyTextEncoding(nullptr, 10, nullptr));
}

TEST(CodePageConversion, Utf8GoesThroughTheCodecAndOtherPagesThroughThePlatform)
{
    // "café €" in code page 1252, checked against python3's cp1252 codec.
    const std::string ansi = "caf\xe9 \x80";
    auto expected = pythonConvert("cp1252", "utf-16-le", {toHex(ansi.data(), ansi.size())});
    ASSERT_EQ(1u, expected.size());
    const std::u16string wide = unitsFromUtf16LeHex(expected[0]);
    ASSERT_EQ(u"caf\u00e9 \u20ac", wide);

    // Six bytes give six units: the result leaves out the terminator, although the platform's own
    // call counts it when the length is -1.
    EXPECT_EQ(6, multiByteToWideLength(ansi.c_str(), -1, 1252));
    WCHAR units[8];
    std::fill(std::begin(units), std::end(units), u'#');
    EXPECT_EQ(6, multiByteToWide(units, 8, ansi.c_str(), -1, 1252));
    // The terminator is in the buffer even though the returned 6 does not count it, so a caller
    // needs room for one unit more.
    EXPECT_EQ(wide + u'\0', std::u16string(units, 7));

    EXPECT_EQ(6, wideToMultiByteLength(wide.c_str(), -1, 1252));
    char bytes[8];
    EXPECT_EQ(6, wideToMultiByte(bytes, 8, wide.c_str(), static_cast<int>(wide.size()), 1252));
    EXPECT_EQ(ansi, std::string(bytes, 6));

    // In UTF-8 the same six characters take 3 + 2 + 1 + 3 = 9 bytes: "caf", the accented letter,
    // the space and the euro sign.
    EXPECT_EQ(9, wideToMultiByteLength(wide.c_str(), -1, CP_UTF8));
    // In UTF-8, E9 starts a three-byte character, so alone it is cut short. In page 1252 the same
    // byte is a whole letter.
    EXPECT_EQ(-1, multiByteToWideLength("\xe9", -1, CP_UTF8));
    // Empty and null inputs give 0, which callers can tell apart from the -1 of a failure.
    EXPECT_EQ(0, multiByteToWideLength("", -1, 1252));
    EXPECT_EQ(0, multiByteToWideLength(nullptr, -1, 1252));
}

TEST(CodePageConversion, PlatformFailuresAndShortBuffersGiveMinusOne)
{
    EXPECT_EQ(-1, multiByteToWideLength("abc", -1, 12345));
    EXPECT_EQ(-1, wideToMultiByteLength(u"abc", -1, 12345));
    // A short buffer is reported and nothing is written past it.
    std::vector<WCHAR> units(3);
    // Six characters do not fit in three units. Unlike the UTF-8 codec, which keeps the characters
    // that fit and returns their count, this path reports the whole call as failed.
    EXPECT_EQ(-1, multiByteToWide(units.data(), 3, "abcdef", -1, 1252));
    EXPECT_EQ(ERROR_INSUFFICIENT_BUFFER, GetLastError());
    std::vector<char> bytes(3);
    EXPECT_EQ(-1, wideToMultiByte(bytes.data(), 3, u"abcdef", 6, 1252));
    EXPECT_EQ(ERROR_INSUFFICIENT_BUFFER, GetLastError());
}

// The functions differ in what a failure leaves behind. wideToUtf8String keeps the old target on
// malformed input, while utf8ToCString and toUtf8 return a new value and give empty text. A null
// source empties the target of narrowToString.
TEST(StringConversion, FailuresLeaveTheDocumentedTarget)
{
    CString wide(u"old");
    narrowToString(wide, "caf\xe9");
    EXPECT_EQ(CString(u"caf\u00e9"), wide);
    narrowToString(wide, nullptr);
    EXPECT_TRUE(wide.IsEmpty());

    std::string narrow = "old";
    wideToUtf8String(narrow, u"\u65e5\U0001F600");
    EXPECT_EQ("\xe6\x97\xa5\xf0\x9f\x98\x80", narrow);
    // The closing 0 is needed because the call gets no length and has to find the end itself.
    const WCHAR lone[] = {u'a', 0xD800, 0};
    wideToUtf8String(narrow, lone);
    EXPECT_EQ("\xe6\x97\xa5\xf0\x9f\x98\x80", narrow) << "unchanged on invalid input";

    EXPECT_EQ(CString(u"\u00e9t\u00e9"), utf8ToCString("\xc3\xa9t\xc3\xa9"));
    EXPECT_TRUE(utf8ToCString("bad \xff").IsEmpty());
    EXPECT_EQ("\xc3\xa9t\xc3\xa9", toUtf8(CString(u"\u00e9t\u00e9")));
    // The valid "x" before the lone surrogate is dropped too: the result is the whole text or
    // nothing.
    EXPECT_EQ("", toUtf8(CString(std::u16string {u'x', 0xDC00})));
}
