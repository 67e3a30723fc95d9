/*
 * Table tests of the two functions that read a raw response header text: parseForHttpResultOk()
 * judges the status line, findContentLength() reports whether a length was found and stores its
 * number. Each row is a header text with the expected answer, so a new case is one more row.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "source/kx/instlogic/download/HttpRequest.h"

namespace {

TEST(HttpResponseText, OnlyAThreeDigit2xxStatusIsOk)
{
    struct Case {
        const char16_t* headers;
        bool ok;
    } cases[] = {
            {u"HTTP/1.1 200 OK\r\n\r\n", true},
            {u"http/1.0 204 No Content\r\n\r\n", true},
            {u"HTTP/1.1 299\r\n", true},
            {u"HTTP/1.1 200", true},
            {u"HTTP/1.1 404 Not Found\r\n\r\n", false},
            {u"HTTP/1.1 302 Found\r\n\r\n", false},
            {u"HTTP/1.1 2000 OK\r\n", false},
            {u"HTTP/1.1 200999999999\r\n\r\n", false},  // a long run of digits is no status
            {u"HTTP/1.1 20 OK\r\n", false},
            {u"HTTP/1.1  200 OK\r\n", false},  // the digits must follow the first blank
            {u"HTTP/1.1\r\n", false},
            {u"HTTP", false},
            {u"ICY 200 OK\r\n", false},
            {u"", false},
    };
    // The header text itself names the row in a failure, with its line breaks escaped by
    // PrintToString.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::u16string(c.headers)));
        EXPECT_EQ(parseForHttpResultOk(c.headers), c.ok);
    }
}

TEST(HttpResponseText, TheFirstContentLengthAnywhereCounts)
{
    // The name matches in any letter case and inside a longer name: "X-Content-Length: 1" wins
    // over the later 9. Too many digits saturate at UINT64_MAX, a value without digits is found as
    // 0, and a name without its colon is not found.
    struct Case {
        const char16_t* headers;
        bool found;
        std::uint64_t length;
    } cases[] = {
            {u"HTTP/1.1 200 OK\r\nContent-Length: 1234\r\n\r\n", true, 1234},
            {u"HTTP/1.1 200 OK\r\ncontent-length:5\r\n\r\n", true, 5},
            {u"HTTP/1.1 200 OK\r\nCONTENT-LENGTH: 4294967296\r\n\r\n", true, 4294967296ull},
            {u"HTTP/1.1 200 OK\r\nX-Content-Length: 1\r\nContent-Length: 9\r\n\r\n", true, 1},
            {u"HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999999\r\n", true, UINT64_MAX},
            {u"HTTP/1.1 200 OK\r\nContent-Length: x\r\n", true, 0},
            {u"HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\n", false, 0},
            {u"Content-Length", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::u16string(c.headers)));
        // Starts at a value that no row expects, so a row without a length passes only if the
        // function sets it to 0.
        std::uint64_t length = 77;
        EXPECT_EQ(findContentLength(c.headers, length), c.found);
        EXPECT_EQ(length, c.length);
    }
}

}  // namespace
