// Code-page conversions, checked against python3's codecs as an independent peer.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "common/PeerProgram.h"
#include "platform/base/CodePage.h"
#include "platform/base/WinError.h"

namespace {

// The loop variable is unsigned, so a byte such as 0xE9 is 233 and not negative: 233 >> 4 is 14
// and 233 & 15 is 9, which gives "e9". With a plain char that is signed, the shift could index
// before the table.
std::string toHex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char b : bytes) {
        hex.push_back(digits[b >> 4]);
        hex.push_back(digits[b & 15]);
    }
    return hex;
}

// Writes the low byte of each unit first, whatever the byte order of the host, because python
// decodes the jobs as utf-16-le. U+20AC becomes AC 20, and a surrogate pair becomes four bytes.
std::string utf16le(const std::u16string& text)
{
    std::string bytes;
    for (char16_t u : text) {
        bytes.push_back(static_cast<char>(u & 0xFF));
        bytes.push_back(static_cast<char>(u >> 8));
    }
    return bytes;
}

// Runs python3 once over a list of jobs "e <page> <utf-16le hex>" (encode, unmappable as "?") or
// "d <page> <hex>" (decode, invalid input as U+FFFD) and returns one hex result per job.
std::vector<std::string> askPython(const std::vector<std::string>& jobs)
{
    // Each job is one argument, and hex data holds no space, so the split in the script yields
    // three fields. The surrogatepass handler lets lone surrogates through between python's text
    // and UTF-16, so only the tested codec decides what gets replaced.
    std::vector<std::string> command = {
            "python3", "-c",
            "import sys\n"
            "for job in sys.argv[1:]:\n"
            "    kind, page, data = job.split(\" \")\n"
            "    codec = \"utf-8\" if page == \"65001\" else \"cp\" + page\n"
            "    raw = bytes.fromhex(data)\n"
            "    if kind == \"e\":\n"
            "        out = raw.decode(\"utf-16-le\", \"surrogatepass\").encode(codec, \"replace\")\n"
            "    else:\n"
            "        out = raw.decode(codec, \"replace\").encode(\"utf-16-le\", \"surrogatepass\")\n"
            "    print(out.hex())\n"};
    command.insert(command.end(), jobs.begin(), jobs.end());
    const PeerResult python = runPeer(command);
    // An ASSERT cannot be used here because the function returns a value. Callers therefore check
    // the number of answers themselves before they index into them.
    EXPECT_EQ(python.exitCode, 0) << python.err;
    return python.lines();
}

// Asks for the size with a null output first, then converts into a string of exactly that size.
// The length is explicit, so no closing NUL is counted and embedded NULs are kept. A refused
// conversion returns 0 both times and shows up as an empty string, not as a mismatch between the
// two calls.
std::string encode(UINT page, const std::u16string& text, BOOL* used = nullptr)
{
    const int n = WideCharToMultiByte(page, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, used);
    std::string out(static_cast<size_t>(n), '\0');
    const int written =
            WideCharToMultiByte(page, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, used);
    EXPECT_EQ(written, n);
    return out;
}

// The counterpart of encode, with the same two calls. Both get the same flags, since strictness
// can change whether the input is accepted and so the size that comes back.
std::u16string decode(UINT page, const std::string& bytes, DWORD flags = 0)
{
    const int n = MultiByteToWideChar(page, flags, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::u16string out(static_cast<size_t>(n), u'\0');
    const int written = MultiByteToWideChar(page, flags, bytes.data(), static_cast<int>(bytes.size()), out.data(), n);
    EXPECT_EQ(written, n);
    return out;
}

class CodePageTest : public ::testing::Test {
protected:
    // The installed sources outlive a single test. Passing null for both brings back the default
    // pages, which other tests rely on when they expect 1252 and 437.
    void TearDown() override { platform::setCodePageSources(nullptr, nullptr); }
};

TEST_F(CodePageTest, EncodesAsPythonDoes)
{
    struct Case {
        UINT page;
        std::u16string text;
        // What the used-default flag must report after the conversion. It is not looked at for
        // 65001, where no flag is passed.
        bool usesDefault;
    } cases[] = {
            {1252, u"Hello, world", false},
            {1252, u"Gr\u00fc\u00dfe \u20ac5", false},
            {1252, u"\u0416 and \U0001F600", true},  // Cyrillic and an emoji (a surrogate pair) are not in 1252
            {437, u"Gr\u00fc\u00dfe \u2591", false},
            {1251, u"\u041f\u0440\u0438\u0432\u0435\u0442", false},
            {932, u"\u65e5\u672c\u8a9e\u30c6\u30ad\u30b9\u30c8 \uff71\uff72", false},
            {936, u"\u4e2d\u6587\u6587\u672c", false},
            {65001, u"a\u20ac\U0001F600\U0001D11E\u00e9", false},
    };
    std::vector<std::string> jobs;
    for (const Case& c : cases)
        jobs.push_back("e " + std::to_string(c.page) + " " + toHex(utf16le(c.text)));
    // python writes one question mark for a whole surrogate pair. The third text has 8 units but 7
    // characters, so "? and ?" with 7 bytes is expected, not one mark per unit.
    const std::vector<std::string> expected = askPython(jobs);
    // Stops the test here, as a shorter answer would make expected[i] below read past the end.
    ASSERT_EQ(expected.size(), jobs.size()) << "python3 did not answer";
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(jobs[i]);
        // 2 is neither TRUE nor FALSE, so a call that leaves the flag unwritten fails the
        // comparison below.
        BOOL used = 2;
        const bool utf8 = cases[i].page == CP_UTF8;  // UTF-8 takes no default character
        EXPECT_EQ(toHex(encode(cases[i].page, cases[i].text, utf8 ? nullptr : &used)), expected[i]);
        if (!utf8) {
            EXPECT_EQ(used, cases[i].usesDefault ? TRUE : FALSE);
        }
    }
}

TEST_F(CodePageTest, UndefinedBytesOf1252SurviveARoundTrip)
{
    // The device maps the five bytes that page 1252 leaves undefined onto the C1 controls of the
    // same value; python's codec refuses them, so they are checked here on their own.
    const std::string bytes("a\x81\x8D\x8F\x90\x9Dz");
    // Goes out and back through the same page: the seven bytes become seven units, and encoding
    // those must restore the very same bytes.
    const std::u16string wide = decode(1252, bytes);
    EXPECT_EQ(wide, u"a\u0081\u008D\u008F\u0090\u009Dz");
    WCHAR strictOut[16];
    // Strict mode must accept these bytes too. The result is the full count of 7, where a refusal
    // would return 0.
    EXPECT_EQ(MultiByteToWideChar(1252, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()), strictOut,
                                  16),
              static_cast<int>(bytes.size()));
    BOOL used = 2;
    EXPECT_EQ(encode(1252, wide, &used), bytes);
    // The C1 controls count as mapped characters of the page, so no default may be reported.
    EXPECT_EQ(used, FALSE);
}

// The answers are compared as UTF-16 hex, which checks both how many U+FFFD appear and where. For
// "a\xc3(b" the lone lead byte becomes one U+FFFD and the parenthesis survives, giving 6100 fdff
// 2800 6200.
TEST_F(CodePageTest, DecodesAsPythonDoes)
{
    struct Case {
        UINT page;
        // Some literals are split in two because a hex escape takes in every hex digit that
        // follows: "\xe1e" would be read as one escape, not as the byte E1 and the letter e.
        std::string bytes;
    } cases[] = {
            {1252, "plain ASCII"},
            {1252, "\x80 caf\xe9 \xff"},
            {437, "Gr\x81\xe1"
                  "e \xb0"},
            {1251, "\xcf\xf0\xe8\xe2\xe5\xf2"},
            {932, "\x93\xfa\x96\x7b\x8c\xea \xb1\xb2"},
            {936, "\xd6\xd0\xce\xc4"},
            // Pages whose letters take combining marks: each byte stays one character, in its place,
            // also next to an undefined byte.
            {1258, "a\x81 \xdd\xde \x8c\x8d\x8e"},
            {1255, "\x9a\xeb\x8e\xa1|"},
            {65001, "\xf0\x9f\x98\x80 \xe2\x82\xac"},  // a surrogate pair and a three-byte sequence
            {65001, "a\xc3(b"},                        // cut-short sequence
            {65001, "\xed\xa0\x80"},                   // encoded surrogate
            {65001, "\xc0\xaf\xe0\x80\xaf"},           // overlong forms
            {65001, "\xf4\x90\x80\x80"},               // beyond U+10FFFF
            {65001, "x\xf0\x9f\x98"},                  // cut short at the end
            {65001, "\x80\xbf\xfe\xff"},               // stray continuation and never-valid bytes
    };
    std::vector<std::string> jobs;
    for (const Case& c : cases)
        jobs.push_back("d " + std::to_string(c.page) + " " + toHex(c.bytes));
    const std::vector<std::string> expected = askPython(jobs);
    ASSERT_EQ(expected.size(), jobs.size()) << "python3 did not answer";
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(jobs[i]);
        EXPECT_EQ(toHex(utf16le(decode(cases[i].page, cases[i].bytes))), expected[i]);
    }
}

TEST_F(CodePageTest, CountsFollowTheDevice)
{
    // Three of the calls in the table write here in turn. After "abc" with its NUL, the explicit
    // length rewrites the three letters, and the emoji then replaces units 0 and 1. The c at index
    // 2 and the NUL at index 3 remain, which the last check relies on.
    WCHAR wide[8] = {};
    struct Case {
        const char* name;
        int result;
        int expected;
    } cases[] = {
            {"size query with -1 counts the NUL", MultiByteToWideChar(CP_UTF8, 0, "abc", -1, nullptr, 0), 4},
            {"conversion with -1 writes the NUL", MultiByteToWideChar(1252, 0, "abc", -1, wide, 8), 4},
            {"explicit length leaves the NUL out", MultiByteToWideChar(1252, 0, "abc", 3, wide, 3), 3},
            {"exact fit", MultiByteToWideChar(CP_UTF8, 0, "\xf0\x9f\x98\x80", 4, wide, 2), 2},
            {"wide size query with -1", WideCharToMultiByte(CP_UTF8, 0, u"\u00e9", -1, nullptr, 0, nullptr, nullptr),
             3},
            {"wide size query of a DBCS text", WideCharToMultiByte(932, 0, u"\u65e5a", 2, nullptr, 0, nullptr, nullptr),
             3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.result, c.expected);
    }
    EXPECT_EQ(std::u16string(wide), u"\U0001F600c");  // the exact fit overwrote the first two units only
}

TEST_F(CodePageTest, EachFailureLeavesItsReason)
{
    WCHAR wide[4];
    char narrow[4];
    struct Case {
        const char* name;
        // A function pointer instead of a ready result, so that each call runs inside the loop,
        // right after the last error is cleared and right before it is read. The lambdas capture
        // nothing, which is what lets them convert to this type; the buffers come in as arguments.
        int (*call)(WCHAR*, char*);
        DWORD error;
    } cases[] = {
            {"too small", [](WCHAR* w, char*) { return MultiByteToWideChar(CP_UTF8, 0, "abcdef", -1, w, 3); },
             ERROR_INSUFFICIENT_BUFFER},
            {"unknown page", [](WCHAR* w, char*) { return MultiByteToWideChar(12345, 0, "a", 1, w, 4); },
             ERROR_INVALID_PARAMETER},
            {"length 0", [](WCHAR* w, char*) { return MultiByteToWideChar(1252, 0, "a", 0, w, 4); },
             ERROR_INVALID_PARAMETER},
            {"length below -1", [](WCHAR* w, char*) { return MultiByteToWideChar(1252, 0, "a", -2, w, 4); },
             ERROR_INVALID_PARAMETER},
            {"null text", [](WCHAR* w, char*) { return MultiByteToWideChar(1252, 0, nullptr, 1, w, 4); },
             ERROR_INVALID_PARAMETER},
            {"null output with a size", [](WCHAR*, char*) { return MultiByteToWideChar(1252, 0, "a", 1, nullptr, 4); },
             ERROR_INVALID_PARAMETER},
            {"wide unknown page",
             [](WCHAR*, char* n) { return WideCharToMultiByte(12345, 0, u"a", 1, n, 4, nullptr, nullptr); },
             ERROR_INVALID_PARAMETER},
            {"strict UTF-8",
             [](WCHAR* w, char*) { return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "\xc3", 1, w, 4); },
             ERROR_NO_UNICODE_TRANSLATION},
            {"strict 932, a lead byte without its trail",
             [](WCHAR* w, char*) { return MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, "\x93", 1, w, 4); },
             ERROR_NO_UNICODE_TRANSLATION},
            {"wide too small",
             [](WCHAR*, char* n) { return WideCharToMultiByte(932, 0, u"\u65e5\u672c", 2, n, 3, nullptr, nullptr); },
             ERROR_INSUFFICIENT_BUFFER},
            {"UTF-8 with a default flag",
             [](WCHAR*, char* n) {
                 // The text is plain ASCII and nothing would be replaced, yet the mere presence of
                 // the flag pointer has to make the call fail for UTF-8.
                 BOOL used = FALSE;
                 return WideCharToMultiByte(CP_UTF8, 0, u"a", 1, n, 4, nullptr, &used);
             },
             ERROR_INVALID_PARAMETER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Several neighbouring cases expect the same code. Without the reset, a call that failed
        // without setting a reason would pass on the one left by the case before.
        SetLastError(0);
        EXPECT_EQ(c.call(wide, narrow), 0);
        EXPECT_EQ(GetLastError(), c.error);
    }
}

TEST_F(CodePageTest, KeepsEmbeddedNulsAndMarksLoneSurrogates)
{
    // The count of 3 is needed on both sides: built from the literal alone, each string would end
    // at the embedded NUL.
    EXPECT_EQ(decode(CP_UTF8, std::string("a\0b", 3)), std::u16string(u"a\0b", 3));
    EXPECT_EQ(decode(1252, std::string("a\0b", 3)), std::u16string(u"a\0b", 3));
    // Each lone surrogate turns into EF BF BD, the UTF-8 form of U+FFFD, so the four units give 1
    // + 3 + 1 + 3 = 8 bytes. Page 1252 has no such character and falls back to the question mark
    // below.
    EXPECT_EQ(encode(CP_UTF8, std::u16string(u"x\xd800y\xdc00", 4)), "x\xef\xbf\xbdy\xef\xbf\xbd");
    BOOL used = FALSE;
    EXPECT_EQ(encode(1252, std::u16string(u"x\xd800y", 3), &used), "x?y");
    EXPECT_TRUE(used);
}

TEST_F(CodePageTest, UnmappableCharactersTakeTheGivenDefault)
{
    char out[8] = {};
    BOOL used = FALSE;
    const int n = WideCharToMultiByte(1252, 0, u"a\u0416b", 3, out, 8, "*", &used);
    // The input length leaves out a NUL, so the returned count, not a terminator, marks the end of
    // the text.
    EXPECT_EQ(std::string(out, static_cast<size_t>(n)), "a*b");
    EXPECT_TRUE(used);
}

TEST_F(CodePageTest, AnsiAndOemPagesComeFromTheInstalledSource)
{
    EXPECT_EQ(GetACP(), 1252u);
    EXPECT_EQ(GetOEMCP(), 437u);
    EXPECT_EQ(decode(CP_ACP, "\xe9"), u"\u00e9");
    EXPECT_EQ(decode(CP_OEMCP, "\x82"), u"\u00e9");

    platform::setCodePageSources([]() -> UINT { return 1251; }, []() -> UINT { return 866; });
    EXPECT_EQ(GetACP(), 1251u);
    EXPECT_EQ(decode(CP_ACP, "\xe9"), u"\u0439");
    EXPECT_EQ(decode(CP_OEMCP, "\xa9"), u"\u0439");
    // A null source resets only its own page: the OEM page returns to 437 while the ANSI page
    // becomes UTF-8.
    platform::setCodePageSources([]() -> UINT { return CP_UTF8; }, nullptr);
    EXPECT_EQ(encode(CP_ACP, u"\u00e9"), "\xc3\xa9");
    EXPECT_EQ(GetOEMCP(), 437u);
}

TEST_F(CodePageTest, ThreadsConvertIndependently)
{
    // The text is taken by value, so each thread owns its copy, and each thread writes a different
    // element of ok. A round trip that differs ends the loop at once and leaves false behind.
    auto worker = [](UINT page, std::u16string text, bool* ok) {
        *ok = true;
        for (int i = 0; i < 500 && *ok; ++i)
            *ok = decode(page, encode(page, text)) == text;
    };
    bool ok[4] = {};
    std::vector<std::thread> threads;
    threads.emplace_back(worker, 932, u"\u65e5\u672c\u8a9e", &ok[0]);
    threads.emplace_back(worker, 1251, u"\u041f\u0440\u0438", &ok[1]);
    threads.emplace_back(worker, 936, u"\u4e2d\u6587", &ok[2]);
    threads.emplace_back(worker, 1252, u"caf\u00e9", &ok[3]);
    // The flags may be read only after the joins, which order the threads' writes before the
    // checks.
    for (std::thread& t : threads)
        t.join();
    for (bool b : ok)
        EXPECT_TRUE(b);
}

// A conversion made by a destructor while a thread ends, after the thread's own conversion state
// is gone, as a log line written at exit would.
struct ConvertsWhenDestroyed {
    // Points to a string of the test that outlives the thread. It has to be set before the thread
    // ends, since the destructor writes through it.
    std::u16string* result;
    ~ConvertsWhenDestroyed() { *result = decode(1251, "\xcf\xf0"); }
};

TEST_F(CodePageTest, ConvertsWhileTheThreadEnds)
{
    std::u16string result;
    std::thread([&result] {
        thread_local ConvertsWhenDestroyed late {nullptr};
        late.result = &result;  // constructed before the first conversion, so destroyed after its state
        EXPECT_EQ(decode(932, "\x93\xfa"), u"\u65e5");
    }).join();
    // join returns only after the thread's thread_local objects are destroyed, so the destructor's
    // text is already there to be read.
    EXPECT_EQ(result, u"\u041f\u0440");
}

}  // namespace
