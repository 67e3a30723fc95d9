// One HTTP request over libcurl, driven step by step by the request handle: send and wait for the
// headers, then take the body as it arrives. At most about kMaxBuffered bytes of body are held:
// past that the transfer pauses until the caller has read them.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/WinTypes.h"

namespace platform::net {

struct HttpRequestSettings {
    std::string url;    // absolute, escaped
    std::string agent;  // User-Agent
    bool head = false;
    bool environmentProxy = false;  // false: never a proxy
    DWORD connectTimeoutMs = 0;     // 0: the default
    DWORD receiveTimeoutMs = 0;     // 0: the default
};

class HttpTransfer {
public:
    static constexpr size_t kMaxBuffered = 256 * 1024;
    // Header text of one response beyond this is no answer: the send fails.
    static constexpr size_t kMaxHeaderBytes = 256 * 1024;

    HttpTransfer();
    ~HttpTransfer();
    HttpTransfer(const HttpTransfer&) = delete;
    HttpTransfer& operator=(const HttpTransfer&) = delete;

    // Sends the request and waits for the final response's headers: ERROR_SUCCESS or the error.
    DWORD send(const HttpRequestSettings& settings);
    // The header lines of the final response, each ended by CR LF, then an empty line.
    const std::string& rawHeaders() const { return headers_; }

    // Waits for body bytes: ERROR_SUCCESS with the count held (0 at the end of the body), or the
    // error that ended the transfer.
    DWORD available(size_t& count);
    // Moves up to `size` held bytes to `out` after waiting as available does.
    DWORD read(void* out, size_t size, size_t& got);

private:
    using Clock = std::chrono::steady_clock;

    static size_t onHeader(char* data, size_t size, size_t count, void* self);
    static size_t onBody(char* data, size_t size, size_t count, void* self);
    // One round of the transfer: waits at most until `deadline` for something to happen.
    void pump(Clock::time_point deadline);
    DWORD finishedError() const;

    struct Curl;
    std::unique_ptr<Curl> curl_;
    std::string headers_;
    bool headersComplete_ = false;
    bool headersTooLong_ = false;
    std::vector<char> body_;
    size_t bodyOffset_ = 0;
    bool paused_ = false;
    bool done_ = false;
    int result_ = 0;  // the CURLcode the transfer ended with
    bool timedOut_ = false;
    std::chrono::milliseconds receiveTimeout_ {};
};

// ERROR_SUCCESS when a TCP connection to the url's host and port opens within the time-out
// (never through a proxy); else ERROR_INTERNET_CANNOT_CONNECT or ERROR_INTERNET_NAME_NOT_RESOLVED.
DWORD probeTcpConnection(const std::string& url, DWORD timeoutMs);

}  // namespace platform::net
