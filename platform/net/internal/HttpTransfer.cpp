/*
 * Runs one HTTP exchange over libcurl's multi interface without a thread of its own: the transfer
 * moves on only while send, available or read is waiting, mostly through pump. libcurl hands
 * header lines to onHeader and body blocks to onBody, which store them in members that the waiting
 * loops test after each round. send has to succeed before the body is asked for, and read takes
 * its bytes from what available has waited for. The connection probe at the end stands apart, with
 * an easy handle of its own.
 */
#include "platform/net/internal/HttpTransfer.h"

#include <curl/curl.h>
#include <strings.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "platform/net/WinInet.h"

namespace platform::net {

namespace {

constexpr DWORD kDefaultTimeoutMs = 60000;
constexpr long kLowSpeedBytesPerSecond = 64;

void initCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// A transfer that a callback ends comes back as CURLE_WRITE_ERROR and lands in the default case,
// which is why send looks at headersTooLong_ before it asks for this code.
DWORD errorFromCurl(CURLcode code)
{
    switch (code) {
    case CURLE_OK:
        return ERROR_SUCCESS;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return ERROR_INTERNET_NAME_NOT_RESOLVED;
    case CURLE_COULDNT_CONNECT:
        return ERROR_INTERNET_CANNOT_CONNECT;
    case CURLE_OPERATION_TIMEDOUT:
        return ERROR_INTERNET_TIMEOUT;
    case CURLE_URL_MALFORMAT:
        return ERROR_INTERNET_INVALID_URL;
    case CURLE_UNSUPPORTED_PROTOCOL:
        return ERROR_INTERNET_UNRECOGNIZED_SCHEME;
    case CURLE_GOT_NOTHING:
    case CURLE_WEIRD_SERVER_REPLY:
        return ERROR_HTTP_INVALID_SERVER_RESPONSE;
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
        return ERROR_INTERNET_CONNECTION_RESET;
    case CURLE_SEND_ERROR:
        return ERROR_INTERNET_CONNECTION_ABORTED;
    default:
        return ERROR_INTERNET_INTERNAL_ERROR;
    }
}

std::chrono::milliseconds timeoutOrDefault(DWORD ms)
{
    return std::chrono::milliseconds(ms != 0 ? ms : kDefaultTimeoutMs);
}

// The status of a status line "HTTP/x.y NNN ...", or 0.
int statusOf(const std::string& statusLine)
{
    // For "HTTP/1.1 404 Not Found" the blank is at 8 and the loop reads indexes 9 to 11, giving
    // 404. A non-digit among them gives 0, which onHeader takes for a final response.
    const size_t blank = statusLine.find(' ');
    if (blank == std::string::npos)
        return 0;
    int status = 0;
    for (size_t i = blank + 1; i < statusLine.size() && i < blank + 4; ++i) {
        if (statusLine[i] < '0' || statusLine[i] > '9')
            return 0;
        status = status * 10 + (statusLine[i] - '0');
    }
    return status;
}

}  // namespace

// Owns the libcurl handles. The header only names this type, so libcurl's own types stay out of
// it.
struct HttpTransfer::Curl {
    CURL* easy = nullptr;
    CURLM* multi = nullptr;
    bool added = false;

    ~Curl()
    {
        // libcurl wants this order: the easy handle leaves the multi handle, then is freed, and
        // the multi handle goes last. `added` stays false when send failed before joining the two.
        if (added)
            curl_multi_remove_handle(multi, easy);
        if (easy)
            curl_easy_cleanup(easy);
        if (multi)
            curl_multi_cleanup(multi);
    }
};

HttpTransfer::HttpTransfer() : curl_(std::make_unique<Curl>()) { }

// Defined here because unique_ptr can delete a Curl only where the type is complete.
HttpTransfer::~HttpTransfer() = default;

size_t HttpTransfer::onHeader(char* data, size_t size, size_t count, void* self)
{
    auto& t = *static_cast<HttpTransfer*>(self);
    if (t.headers_.size() + size * count > kMaxHeaderBytes) {
        t.headersTooLong_ = true;
        return 0;  // ends the transfer
    }
    std::string line(data, size * count);
    // Line ends are cut and put back as CR LF, so bare LF from a server is evened out and the line
    // that closes the headers becomes empty.
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    if (line.size() >= 5 && strncasecmp(line.c_str(), "HTTP/", 5) == 0) {
        // A new response: an interim one (100 Continue) is replaced by the one that follows.
        t.headers_.clear();
        t.headersComplete_ = false;
    }
    t.headers_ += line;
    t.headers_ += "\r\n";
    if (line.empty()) {
        // Statuses 100 to 199 leave headersComplete_ false, so send goes on waiting for the
        // response that follows.
        const int status = statusOf(t.headers_.substr(0, t.headers_.find("\r\n")));
        if (status < 100 || status >= 200)
            t.headersComplete_ = true;
    }
    return size * count;
}

size_t HttpTransfer::onBody(char* data, size_t size, size_t count, void* self)
{
    auto& t = *static_cast<HttpTransfer*>(self);
    const size_t bytes = size * count;
    // The limit is tested before the block is added, so the buffer can pass kMaxBuffered by one
    // block. A refused block is not lost: libcurl delivers it again once the transfer is resumed.
    if (t.body_.size() - t.bodyOffset_ >= kMaxBuffered) {
        t.paused_ = true;
        return CURL_WRITEFUNC_PAUSE;
    }
    // Bytes already read stay at the front of body_ until all of it has been read; only then is
    // the space used again.
    if (t.bodyOffset_ == t.body_.size()) {
        t.body_.clear();
        t.bodyOffset_ = 0;
    }
    t.body_.insert(t.body_.end(), data, data + bytes);
    return bytes;
}

// To be called once per object: the handles are made here and released only by Curl's destructor,
// also after an early return.
DWORD HttpTransfer::send(const HttpRequestSettings& settings)
{
    initCurlOnce();
    curl_->multi = curl_multi_init();
    curl_->easy = curl_easy_init();
    if (!curl_->multi || !curl_->easy)
        return ERROR_NOT_ENOUGH_MEMORY;
    CURL* easy = curl_->easy;
    curl_easy_setopt(easy, CURLOPT_URL, settings.url.c_str());
    curl_easy_setopt(easy, CURLOPT_USERAGENT, settings.agent.c_str());
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    // A url with another scheme ends in CURLE_UNSUPPORTED_PROTOCOL, hence
    // ERROR_INTERNET_UNRECOGNIZED_SCHEME.
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    if (settings.head)
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    if (!settings.environmentProxy)
        curl_easy_setopt(easy, CURLOPT_PROXY, "");  // an empty proxy also turns off the environment's
    const auto connectTimeout = timeoutOrDefault(settings.connectTimeoutMs);
    receiveTimeout_ = timeoutOrDefault(settings.receiveTimeoutMs);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connectTimeout.count()));
    // A server that keeps the answer alive with a byte now and then meets no silence long enough
    // for the receive time-out: below kLowSpeedBytesPerSecond for the whole receive time-out, the
    // transfer ends as timed out all the same (libcurl counts in whole seconds).
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, kLowSpeedBytesPerSecond);
    // Rounded up: 1500 ms becomes 2 seconds and 1 ms becomes 1. A result of 0 would switch the
    // check off.
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, static_cast<long>((receiveTimeout_.count() + 999) / 1000));
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &HttpTransfer::onHeader);
    // libcurl keeps this pointer for the whole transfer, so the object must stay where it is; its
    // copy operations are deleted.
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &HttpTransfer::onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    if (curl_multi_add_handle(curl_->multi, easy) != CURLM_OK)
        return ERROR_INTERNET_INTERNAL_ERROR;
    curl_->added = true;

    // The connection has its own time-out (libcurl's); once it stands, the answer has to begin
    // within the receive time-out.
    auto deadline = Clock::now() + connectTimeout + receiveTimeout_;
    bool connected = false;
    while (!headersComplete_ && !done_) {
        if (!connected) {
            curl_off_t connectTime = 0;
            curl_easy_getinfo(easy, CURLINFO_CONNECT_TIME_T, &connectTime);
            // The connect time reads 0 until the connection stands. With both defaults the first
            // deadline is 120 seconds from the start; it then becomes 60 seconds from the round
            // that saw the connection.
            if (connectTime > 0) {
                connected = true;
                deadline = Clock::now() + receiveTimeout_;
            }
        }
        if (Clock::now() >= deadline) {
            timedOut_ = true;
            return ERROR_INTERNET_TIMEOUT;
        }
        pump(deadline);
    }
    // With complete headers the send succeeds even if the transfer has already failed; available
    // reports that error once the held bytes are read.
    if (!headersComplete_) {
        if (headersTooLong_)
            return ERROR_HTTP_INVALID_SERVER_RESPONSE;
        const DWORD error = finishedError();
        return error != ERROR_SUCCESS ? error : ERROR_HTTP_INVALID_SERVER_RESPONSE;
    }
    return ERROR_SUCCESS;
}

void HttpTransfer::pump(Clock::time_point deadline)
{
    int running = 0;
    const auto collect = [&] {
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(curl_->multi, &queued)) {
            if (message->msg == CURLMSG_DONE) {
                done_ = true;
                result_ = message->data.result;
            }
        }
    };
    const bool hadHeaders = headersComplete_;
    const size_t held = body_.size() - bodyOffset_;
    curl_multi_perform(curl_->multi, &running);
    collect();
    // Anything new sends the caller back to its loop condition at once, without waiting for more
    // traffic.
    if (done_ || headersComplete_ != hadHeaders || body_.size() - bodyOffset_ != held)
        return;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    // At most one second per round, so that the caller looks at its deadline again: 2500 ms left
    // waits up to 1000, and a deadline already passed waits 0.
    const int waitMs = static_cast<int>(std::clamp<long long>(left.count(), 0, 1000));
    curl_multi_poll(curl_->multi, nullptr, 0, waitMs, nullptr);
    curl_multi_perform(curl_->multi, &running);
    collect();
}

DWORD HttpTransfer::finishedError() const
{
    return errorFromCurl(static_cast<CURLcode>(result_));
}

DWORD HttpTransfer::available(size_t& count)
{
    count = 0;
    // A time-out is final: each later call fails the same way without touching the transfer.
    if (timedOut_)
        return ERROR_INTERNET_TIMEOUT;
    const auto deadline = Clock::now() + receiveTimeout_;
    while (body_.size() == bodyOffset_ && !done_) {
        // Resumed only when all held bytes have been read. The flag is cleared first because
        // libcurl may call onBody from inside curl_easy_pause.
        if (paused_) {
            paused_ = false;
            curl_easy_pause(curl_->easy, CURLPAUSE_CONT);
            continue;
        }
        if (Clock::now() >= deadline) {
            timedOut_ = true;
            return ERROR_INTERNET_TIMEOUT;
        }
        pump(deadline);
    }
    count = body_.size() - bodyOffset_;
    // Held bytes are handed out before the transfer's error. With none left, finishedError gives
    // ERROR_SUCCESS for a normal end, which with a count of 0 means the end of the body.
    if (count > 0)
        return ERROR_SUCCESS;
    return finishedError();
}

DWORD HttpTransfer::read(void* out, size_t size, size_t& got)
{
    got = 0;
    size_t held = 0;
    const DWORD error = available(held);
    if (error != ERROR_SUCCESS)
        return error;
    // With 1000 bytes held and a size of 400, 400 are copied and 600 stay for the next call, which
    // then returns without waiting.
    got = std::min(size, held);
    if (got > 0)
        std::memcpy(out, body_.data() + bodyOffset_, got);
    bodyOffset_ += got;
    return ERROR_SUCCESS;
}

DWORD probeTcpConnection(const std::string& url, DWORD timeoutMs)
{
    initCurlOnce();
    CURL* easy = curl_easy_init();
    if (!easy)
        return ERROR_NOT_ENOUGH_MEMORY;
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_PROXY, "");
    curl_easy_setopt(easy, CURLOPT_CONNECT_ONLY, 1L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeoutMs));
    const CURLcode code = curl_easy_perform(easy);
    curl_easy_cleanup(easy);
    // A time-out here means that no connection was made, so it is reported as such and not as
    // ERROR_INTERNET_TIMEOUT.
    return code == CURLE_OPERATION_TIMEDOUT ? ERROR_INTERNET_CANNOT_CONNECT : errorFromCurl(code);
}

}  // namespace platform::net
