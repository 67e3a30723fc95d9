/*
 * Checks InternetCrackUrlW, which splits a URL into scheme, host, port, user, password and path.
 * Two table tests run it over URLs it must accept and ones it must refuse, with the caller's own
 * buffers from Cracked. The last two tests fill URL_COMPONENTSW by hand, to check the length
 * reported for a buffer that is too small and the form where null pointers come back pointing into
 * the URL.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/base/WinError.h"
#include "platform/net/WinInet.h"

namespace {

// Lengths are counted in characters, not bytes. The structure points into the object's own arrays,
// so a copy would still point at the arrays of its source. No buffer is given for the extra info,
// so a query stays at the end of the path.
struct Cracked {
    WCHAR scheme[16] {};
    WCHAR host[64] {};
    WCHAR user[32] {};
    WCHAR password[32] {};
    WCHAR path[128] {};
    URL_COMPONENTSW parts {};

    Cracked()
    {
        parts.dwStructSize = sizeof parts;
        parts.lpszScheme = scheme;
        parts.dwSchemeLength = 16;
        parts.lpszHostName = host;
        parts.dwHostNameLength = 64;
        parts.lpszUserName = user;
        parts.dwUserNameLength = 32;
        parts.lpszPassword = password;
        parts.dwPasswordLength = 32;
        parts.lpszUrlPath = path;
        parts.dwUrlPathLength = 128;
    }
};

TEST(UrlCrack, SplitsTheUrlsTheInstallerDownloads)
{
    // With ICU_ESCAPE the path is decoded: "%C3%A9" is the UTF-8 form of one letter and gives
    // U+00E9, a lone "%FF" gives U+00FF, and the incomplete "%2" stays as it is. Without the flag
    // "%20" is kept.
    struct Case {
        const char16_t* url;
        DWORD flags;
        INTERNET_SCHEME scheme;
        const char16_t* host;
        INTERNET_PORT port;
        const char16_t* user;
        const char16_t* password;
        const char16_t* path;
    } cases[] = {
            {u"http://update.example/packages/tmp0000_Core.bin", ICU_ESCAPE, INTERNET_SCHEME_HTTP, u"update.example",
             80, u"", u"", u"/packages/tmp0000_Core.bin"},
            {u"HTTP://Host:8080/a%20b/%C3%A9?x=1&y=%41", ICU_ESCAPE, INTERNET_SCHEME_HTTP, u"Host", 8080, u"", u"",
             u"/a b/\u00e9?x=1&y=A"},
            {u"http://h/a%20b", 0, INTERNET_SCHEME_HTTP, u"h", 80, u"", u"", u"/a%20b"},
            {u"http://h/%FF%2", ICU_ESCAPE, INTERNET_SCHEME_HTTP, u"h", 80, u"", u"", u"/\u00ff%2"},
            {u"https://secure.example/", 0, INTERNET_SCHEME_HTTPS, u"secure.example", 443, u"", u"", u"/"},
            {u"http://me:secret@h:81/p", 0, INTERNET_SCHEME_HTTP, u"h", 81, u"me", u"secret", u"/p"},
            {u"http://[::1]:8080/x", 0, INTERNET_SCHEME_HTTP, u"::1", 8080, u"", u"", u"/x"},
            {u"http://h", 0, INTERNET_SCHEME_HTTP, u"h", 80, u"", u"", u""},
            {u"ftp://h/f", 0, INTERNET_SCHEME_UNKNOWN, u"h", 0, u"", u"", u"/f"},
    };
    for (const Case& c : cases) {
        // Narrows each UTF-16 unit to a char, which is enough for these ASCII URLs.
        SCOPED_TRACE(std::string(c.url, c.url + std::char_traits<char16_t>::length(c.url)));
        Cracked out;
        ASSERT_TRUE(InternetCrackUrlW(c.url, 0, c.flags, &out.parts));
        EXPECT_EQ(out.parts.nScheme, c.scheme);
        EXPECT_EQ(std::u16string(out.host), c.host);
        // On success the length excludes the terminator.
        EXPECT_EQ(out.parts.dwHostNameLength, std::char_traits<char16_t>::length(c.host));
        EXPECT_EQ(out.parts.nPort, c.port);
        EXPECT_EQ(std::u16string(out.user), c.user);
        EXPECT_EQ(std::u16string(out.password), c.password);
        EXPECT_EQ(std::u16string(out.path), c.path);
    }
}

TEST(UrlCrack, RefusesWhatIsNoUrl)
{
    // A missing "://" is reported as an unrecognized scheme. An empty host, an unclosed bracket or
    // a port that is not a number from 1 to 65535 makes the URL invalid.
    struct Case {
        const char16_t* url;
        DWORD error;
    } cases[] = {
            {u"update.example/file", ERROR_INTERNET_UNRECOGNIZED_SCHEME},
            {u"http:/h/file", ERROR_INTERNET_UNRECOGNIZED_SCHEME},
            {u"", ERROR_INTERNET_UNRECOGNIZED_SCHEME},
            {u"http:///file", ERROR_INTERNET_INVALID_URL},
            {u"http://h:0/", ERROR_INTERNET_INVALID_URL},
            {u"http://h:65536/", ERROR_INTERNET_INVALID_URL},
            {u"http://h:99999999999/", ERROR_INTERNET_INVALID_URL},
            {u"http://h:8x/", ERROR_INTERNET_INVALID_URL},
            {u"http://h:/", ERROR_INTERNET_INVALID_URL},
            {u"http://[::1/", ERROR_INTERNET_INVALID_URL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.url, c.url + std::char_traits<char16_t>::length(c.url)));
        Cracked out;
        // Cleared so that the error of an earlier case cannot pass for this one.
        SetLastError(0);
        EXPECT_FALSE(InternetCrackUrlW(c.url, 0, ICU_ESCAPE, &out.parts));
        EXPECT_EQ(GetLastError(), c.error);
    }
}

TEST(UrlCrack, APartLongerThanItsBufferFailsWithTheLengthNeeded)
{
    WCHAR host[4];
    WCHAR path[260];
    URL_COMPONENTSW parts {};
    parts.dwStructSize = sizeof parts;
    parts.lpszHostName = host;
    parts.dwHostNameLength = 4;
    parts.lpszUrlPath = path;
    parts.dwUrlPathLength = 260;
    EXPECT_FALSE(InternetCrackUrlW(u"http://long.example/f", 0, 0, &parts));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    // "long.example" has 12 characters, and the terminator makes 13.
    EXPECT_EQ(parts.dwHostNameLength, 13u);

    parts.dwHostNameLength = 3;  // "abc" needs 4 with its terminator
    EXPECT_FALSE(InternetCrackUrlW(u"http://abc/f", 0, 0, &parts));
    // Set again before each call, because a failing call overwrites the length.
    parts.dwHostNameLength = 4;
    EXPECT_TRUE(InternetCrackUrlW(u"http://abc/f", 0, 0, &parts));
    EXPECT_EQ(std::u16string(host), u"abc");
}

TEST(UrlCrack, WithoutBuffersThePartsPointIntoTheUrl)
{
    const char16_t* url = u"http://h:81/dir/f?q=1";
    URL_COMPONENTSW parts {};
    parts.dwStructSize = sizeof parts;
    // A null pointer with a length other than zero asks for a pointer to that part.
    parts.dwHostNameLength = 1;
    parts.dwUrlPathLength = 1;
    parts.dwExtraInfoLength = 1;
    ASSERT_TRUE(InternetCrackUrlW(url, 0, ICU_ESCAPE, &parts));
    // The part is not terminated, as ":81" follows it in the URL, so the length must be used.
    EXPECT_EQ(std::u16string(parts.lpszHostName, parts.dwHostNameLength), u"h");
    EXPECT_EQ(parts.lpszHostName, url + 7);
    // Extra info was asked for, so here the path ends before the query.
    EXPECT_EQ(std::u16string(parts.lpszUrlPath, parts.dwUrlPathLength), u"/dir/f");
    EXPECT_EQ(std::u16string(parts.lpszExtraInfo, parts.dwExtraInfoLength), u"?q=1");
    EXPECT_EQ(parts.lpszScheme, nullptr);  // not asked for

    // Too small for the structure, so the call must refuse it.
    parts.dwStructSize = 4;
    EXPECT_FALSE(InternetCrackUrlW(url, 0, 0, &parts));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

}  // namespace
