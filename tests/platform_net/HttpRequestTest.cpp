/*
 * Drives the WinInet calls over real sockets against a local HTTP server that one suite shares,
 * where the requested path selects how the server behaves. Most tests fill in a Request and hand
 * it to fetch, which opens session, connection and request in that order and records in a Response
 * whether the send failed, a read failed or the body came to its end. Tables then compare status,
 * bytes, error codes and elapsed time. The remaining tests call the functions directly to check
 * handle states and connectivity.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "httpserver/TestHttpServer.h"
#include "platform/base/Utf8.h"
#include "platform/base/WinError.h"
#include "platform/net/WinInet.h"

namespace {

// Lets unique_ptr close the handles on every way out. Locals are destroyed in reverse order, so in
// fetch the request closes before its connection, and that before the session.
struct HandleCloser {
    void operator()(HINTERNET__* h) const { InternetCloseHandle(h); }
};
using Handle = std::unique_ptr<HINTERNET__, HandleCloser>;

// When sent is false, only sendError has been filled in. Otherwise either bodyEnded is true or
// readError holds the reason, and body keeps the bytes that arrived before a failure.
struct Response {
    bool sent = false;
    DWORD sendError = 0;
    std::string headers;
    std::vector<std::uint8_t> body;
    bool bodyEnded = false;  // the body came to its end without an error
    DWORD readError = 0;
    // Counts the successful reads, which shows how finely the body was cut up.
    int reads = 0;
};

// The tests fill this in by position, path first and verb second, so the order of the members
// matters.
struct Request {
    std::string path;
    const char16_t* verb = u"GET";
    DWORD access = INTERNET_OPEN_TYPE_DIRECT;
    // 0 leaves the option unset, so the platform's own time-out applies.
    DWORD receiveTimeoutMs = 0;
    int port = 0;  // 0: the server's
};

std::string headerText(HINTERNET request)
{
    // In bytes, not characters. Ten bytes hold five UTF-16 units, less than a status line, so the
    // first query fails and puts the needed size here for the next round.
    DWORD size = 10;
    std::vector<BYTE> buffer(size);
    while (!HttpQueryInfoW(request, HTTP_QUERY_RAW_HEADERS_CRLF, buffer.data(), &size, nullptr)) {
        // Any other error would come back on every round, so it ends the loop with a text that no
        // header check accepts.
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER)
            return "<query failed>";
        buffer.resize(size);
    }
    std::string text;
    // Keeps the low byte of each little-endian unit, which is enough for ASCII headers. Writing
    // the bound as i + 1 < size avoids wrapping below zero when size is 0.
    for (DWORD i = 0; i + 1 < size; i += 2)
        text += static_cast<char>(buffer[i]);
    return text;
}

// Opens, connects, sends and reads the body in the pieces the platform reports as available.
Response fetch(const TestHttpServer& server, const Request& r)
{
    Response out;
    Handle session(InternetOpenW(u"TestAgent/1.0", r.access, nullptr, nullptr, 0));
    EXPECT_TRUE(session);
    // Set on the session before the connection and the request are created from it.
    if (r.receiveTimeoutMs != 0) {
        EXPECT_TRUE(InternetSetOptionW(session.get(), INTERNET_OPTION_RECEIVE_TIMEOUT,
                                       const_cast<DWORD*>(&r.receiveTimeoutMs), sizeof(DWORD)));
    }
    Handle connection(InternetConnectW(session.get(), u"127.0.0.1",
                                       static_cast<INTERNET_PORT>(r.port ? r.port : server.port()), nullptr, nullptr,
                                       INTERNET_SERVICE_HTTP, 0, 0));
    EXPECT_TRUE(connection);
    std::u16string path;
    EXPECT_TRUE(platform::utf8ToUtf16(r.path, path));
    // Without the no-redirect flag a 302 could be followed, and the caller would not see the
    // answer itself. The reload flag asks for the server's answer instead of a cached one.
    Handle request(HttpOpenRequestW(connection.get(), r.verb, path.c_str(), nullptr, nullptr, nullptr,
                                    INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_AUTO_REDIRECT, 0));
    EXPECT_TRUE(request);
    out.sent = HttpSendRequestW(request.get(), nullptr, 0, nullptr, 0);
    if (!out.sent) {
        // Read at once, before the handles close on return and their calls can change the last
        // error.
        out.sendError = GetLastError();
        return out;
    }
    out.headers = headerText(request.get());
    for (;;) {
        DWORD available = 0;
        if (!InternetQueryDataAvailable(request.get(), &available, 0, 0)) {
            out.readError = GetLastError();
            return out;
        }
        // Only a successful query with 0 bytes means the end of the body. A connection lost midway
        // has to fail the query or the read instead.
        if (available == 0) {
            out.bodyEnded = true;
            return out;
        }
        std::vector<std::uint8_t> piece(available);
        DWORD got = 0;
        if (!InternetReadFile(request.get(), piece.data(), available, &got)) {
            out.readError = GetLastError();
            return out;
        }
        // The platform has just announced this many bytes, so a read of that size must deliver
        // them all.
        EXPECT_EQ(got, available);
        out.body.insert(out.body.end(), piece.begin(), piece.begin() + got);
        ++out.reads;
    }
}

class HttpRequestTest : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, so the tests share one server and its port.
    static void SetUpTestSuite() { server_ = std::make_unique<TestHttpServer>(); }
    static void TearDownTestSuite() { server_.reset(); }
    static std::unique_ptr<TestHttpServer> server_;
};
std::unique_ptr<TestHttpServer> HttpRequestTest::server_;

TEST_F(HttpRequestTest, AnswersOfTheServerAsTheCallerSeesThem)
{
    // The two cut answers announce or begin 10000 bytes but deliver 5000: those must reach the
    // caller before the reset is reported. HEAD answers carry a length and still have an empty
    // body.
    struct Case {
        const char* path;
        const char16_t* verb;
        const char* statusLine;
        bool hasLength;  // "Content-Length:" in any case
        bool bodyEnded;
        DWORD readError;
        size_t bodySize;
    } cases[] = {
            {"/ok/1000", u"GET", "HTTP/1.1 200 OK", true, true, 0, 1000},
            {"/ok/0", u"GET", "HTTP/1.1 200 OK", true, true, 0, 0},
            {"/nolength/5000", u"GET", "HTTP/1.1 200 OK", false, true, 0, 5000},
            {"/lowercase/300", u"GET", "HTTP/1.1 200 OK", true, true, 0, 300},
            {"/status/404", u"GET", "HTTP/1.1 404 Answer", true, true, 0, 10},
            {"/status/500", u"GET", "HTTP/1.1 500 Answer", true, true, 0, 10},
            {"/redirect", u"GET", "HTTP/1.1 302 Found", true, true, 0, 0},
            {"/cut/10000", u"GET", "HTTP/1.1 200 OK", true, false, ERROR_INTERNET_CONNECTION_RESET, 5000},
            {"/chunkcut/10000", u"GET", "HTTP/1.1 200 OK", false, false, ERROR_INTERNET_CONNECTION_RESET, 5000},
            {"/ok/1000", u"HEAD", "HTTP/1.1 200 OK", true, true, 0, 0},
            {"/status/404", u"HEAD", "HTTP/1.1 404 Answer", true, true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const Response r = fetch(*server_, {c.path, c.verb});
        ASSERT_TRUE(r.sent) << r.sendError;
        EXPECT_EQ(r.headers.substr(0, r.headers.find("\r\n")), c.statusLine);
        // The raw headers must include the blank line that closes them and no NUL after it.
        EXPECT_EQ(r.headers.substr(r.headers.size() - 4), "\r\n\r\n");
        std::string lower = r.headers;
        for (char& ch : lower)
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        EXPECT_EQ(lower.find("content-length:") != std::string::npos, c.hasLength) << r.headers;
        EXPECT_EQ(r.bodyEnded, c.bodyEnded);
        EXPECT_EQ(r.readError, c.readError);
        // Only the bodies of 200 answers follow the server's pattern; for the others just the size
        // is compared. Cutting the pattern to the shorter size checks the bytes of a short body
        // too, while the size check reports what is missing.
        if (c.statusLine == std::string("HTTP/1.1 200 OK")) {
            EXPECT_EQ(r.body, TestHttpServer::pattern(0, std::min(r.body.size(), c.bodySize)));
            EXPECT_EQ(r.body.size(), c.bodySize);
        } else {
            EXPECT_EQ(r.body.size(), c.bodySize);
        }
    }
}

TEST_F(HttpRequestTest, ALargeBodyComesInBoundedPieces)
{
    // 8 MiB, or 8388608 bytes. Divided into pieces of 256 KiB this makes 32, the least number of
    // reads accepted below.
    const size_t size = 8u << 20;
    const Response r = fetch(*server_, {"/ok/" + std::to_string(size)});
    ASSERT_TRUE(r.bodyEnded);
    ASSERT_EQ(r.body.size(), size);
    EXPECT_EQ(r.body, TestHttpServer::pattern(0, size));
    EXPECT_GE(r.reads, 32);  // never more than 256 KiB and a socket read held at once
}

TEST_F(HttpRequestTest, SilenceLongerThanTheReceiveTimeoutFails)
{
    struct Case {
        const char* path;
        // Tells the phase in which the silence falls: before the headers it fails the send, after
        // them it fails a read.
        bool sent;
        DWORD error;
    } cases[] = {
            {"/slowhead/3000", false, ERROR_INTERNET_TIMEOUT},
            {"/slowbody/3000/100", true, ERROR_INTERNET_TIMEOUT},
            {"/stall/100000", true, ERROR_INTERNET_TIMEOUT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const auto start = std::chrono::steady_clock::now();
        Request request {c.path};
        request.receiveTimeoutMs = 400;
        const Response r = fetch(*server_, request);
        const auto elapsed = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(r.sent, c.sent);
        EXPECT_EQ(c.sent ? r.readError : r.sendError, c.error);
        // Well above the 400 ms allowed, yet below the 3000 ms the slow answers take, so merely
        // waiting for the server would fail.
        EXPECT_LT(elapsed, std::chrono::milliseconds(2500));
    }
    // Within the time-out the same slow answers arrive whole.
    Request patient {"/slowbody/300/100"};
    patient.receiveTimeoutMs = 3000;
    EXPECT_TRUE(fetch(*server_, patient).bodyEnded);
}

TEST_F(HttpRequestTest, AnswersWithoutEndFailWithinTheTimeout)
{
    // Each drip comes well within the receive time-out: only the rate tells them apart.
    struct Case {
        const char* path;
        bool sent;
        bool ended;
        DWORD error;
        // The limit for the endless headers lies below the 1000 ms time-out, so they must be
        // refused before it could run out. The second drip sends 25 pieces 100 ms apart, about 2.5
        // seconds: longer than the time-out, but fast enough to be let through.
        int maxMs;
    } cases[] = {
            {"/drip/250/1/40", true, false, ERROR_INTERNET_TIMEOUT, 4000},  // 4 bytes a second for 10 seconds
            {"/drip/100/10/250", true, true, ERROR_SUCCESS, 5000},          // 100 bytes a second, 250 in all
            {"/endlessheaders", false, false, ERROR_HTTP_INVALID_SERVER_RESPONSE, 900},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const auto start = std::chrono::steady_clock::now();
        Request request {c.path};
        request.receiveTimeoutMs = 1000;
        const Response r = fetch(*server_, request);
        const auto elapsed = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(r.sent, c.sent);
        EXPECT_EQ(r.bodyEnded, c.ended);
        EXPECT_EQ(c.sent ? r.readError : r.sendError, c.error);
        // Holds for failed answers as well: whatever arrived before the error must be the right
        // bytes.
        EXPECT_EQ(r.body, TestHttpServer::pattern(0, r.body.size()));
        EXPECT_LT(elapsed, std::chrono::milliseconds(c.maxMs));
    }
}

TEST_F(HttpRequestTest, NoServerAtThePortFailsTheSend)
{
    Request request {"/ok/10"};
    // A port other than 0 replaces the server's in fetch. Connecting only creates a handle, so the
    // refusal first shows when the request is sent.
    request.port = TestHttpServer::closedPort();
    const Response r = fetch(*server_, request);
    EXPECT_FALSE(r.sent);
    EXPECT_EQ(r.sendError, ERROR_INTERNET_CANNOT_CONNECT);
}

TEST_F(HttpRequestTest, OnlyThePreconfiguredAccessUsesTheEnvironmentsProxy)
{
    // The server answers requests meant for a proxy (an absolute target) itself.
    ScopedEnv proxy("http_proxy", server_->base().c_str());
    ScopedEnv noProxy("no_proxy", nullptr);
    ScopedEnv noProxyUpper("NO_PROXY", nullptr);
    Request direct {"/ok/16"};
    Response r = fetch(*server_, direct);
    // The plain pattern, without the "proxied " prefix, shows that direct access passed the proxy
    // by although the variable is set.
    EXPECT_EQ(r.body, TestHttpServer::pattern(0, 16));

    Request viaProxy {"/ok/16"};
    viaProxy.access = INTERNET_OPEN_TYPE_PRECONFIG;
    r = fetch(*server_, viaProxy);
    EXPECT_EQ(std::string(r.body.begin(), r.body.end()), "proxied " + server_->url("/ok/16"));

    DWORD flags = 0;
    ASSERT_TRUE(InternetGetConnectedState(&flags, 0));
    EXPECT_EQ(flags, INTERNET_CONNECTION_LAN | INTERNET_CONNECTION_PROXY);
    // Both spellings have to go, or the proxy flag could still be reported.
    ScopedEnv none("http_proxy", nullptr);
    ScopedEnv noneUpper("HTTP_PROXY", nullptr);
    ASSERT_TRUE(InternetGetConnectedState(&flags, 0));
    EXPECT_EQ(flags, INTERNET_CONNECTION_LAN);
}

TEST_F(HttpRequestTest, TheRequestCarriesTheSessionsAgentAndEscapedPath)
{
    Response r = fetch(*server_, {"/agent"});
    EXPECT_EQ(std::string(r.body.begin(), r.body.end()), "TestAgent/1.0");
    // What InternetCrackUrlW decoded goes out escaped again, non-ASCII text as UTF-8.
    r = fetch(*server_, {"/echo/a b/\xc3\xa9\"x\"%41"});
    EXPECT_EQ(std::string(r.body.begin(), r.body.end()), "/echo/a%20b/%C3%A9%22x%22%41");
}

TEST_F(HttpRequestTest, HandlesOfTheWrongKindOrStateAreRefused)
{
    Handle session(InternetOpenW(u"a", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0));
    DWORD value = 0;
    EXPECT_FALSE(InternetQueryDataAvailable(session.get(), &value, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
    EXPECT_EQ(HttpOpenRequestW(session.get(), u"GET", u"/", nullptr, nullptr, nullptr, 0, 0), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
    EXPECT_EQ(InternetOpenW(u"a", 3, nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

    Handle connection(InternetConnectW(session.get(), u"127.0.0.1", static_cast<INTERNET_PORT>(server_->port()),
                                       nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0));
    // Never sent. The read below therefore gets a handle of the right kind in the wrong state, a
    // different error from the wrong kind above.
    Handle request(HttpOpenRequestW(connection.get(), u"HEAD", u"/ok/1", nullptr, nullptr, nullptr, 0, 0));
    EXPECT_EQ(HttpOpenRequestW(connection.get(), u"POST", u"/", nullptr, nullptr, nullptr, 0, 0), nullptr);
    EXPECT_FALSE(InternetReadFile(request.get(), &value, 4, &value));
    EXPECT_EQ(GetLastError(), ERROR_INTERNET_INCORRECT_HANDLE_STATE);
    EXPECT_FALSE(InternetSetOptionW(request.get(), 99, &value, sizeof value));
    EXPECT_EQ(GetLastError(), ERROR_INTERNET_INVALID_OPTION);

    // Takes the handle away from its owner, which would otherwise close it once more at the end.
    // The second close must recognise the handle as gone and report it.
    HINTERNET raw = request.release();
    EXPECT_TRUE(InternetCloseHandle(raw));
    EXPECT_FALSE(InternetCloseHandle(raw));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(HttpRequestTest, ConnectionChecks)
{
    EXPECT_EQ(InternetAttemptConnect(0), ERROR_SUCCESS);
    const std::u16string up = server_->wideUrl("/");
    EXPECT_TRUE(InternetCheckConnectionW(up.c_str(), FLAG_ICC_FORCE_CONNECTION, 0));
    const std::string downNarrow = "http://127.0.0.1:" + std::to_string(TestHttpServer::closedPort()) + "/";
    // Copies char by char into wide units, which suits a URL made of ASCII only.
    const std::u16string down(downNarrow.begin(), downNarrow.end());
    EXPECT_FALSE(InternetCheckConnectionW(down.c_str(), FLAG_ICC_FORCE_CONNECTION, 0));
    EXPECT_EQ(GetLastError(), ERROR_INTERNET_CANNOT_CONNECT);
    // Without a URL there is nothing to connect to, and the error differs from that of a refused
    // connection.
    EXPECT_FALSE(InternetCheckConnectionW(nullptr, FLAG_ICC_FORCE_CONNECTION, 0));
    EXPECT_EQ(GetLastError(), ERROR_NOT_CONNECTED);
}

}  // namespace
