// One request of the downloader over the device's internet API: the session, connection and
// request handles, made in order and closed together. Sends GET or HEAD, checks the status and
// finds the announced length.
#pragma once

#include <cstdint>

#include "platform/base/CString.h"
#include "platform/net/WinInet.h"

// True when the raw header text begins with "HTTP" (in any case) and the run of digits after its
// first blank is a 2xx status of exactly three digits. False, with the headers in the trace,
// otherwise.
bool parseForHttpResultOk(const CString& headers);
// The number after the first "Content-Length:" in the header text, found without regard to case
// and anywhere in it (so "X-Content-Length:" counts too). False when there is none. A number
// beyond 64 bits saturates.
bool findContentLength(const CString& headers, std::uint64_t& length);

class HttpRequest {
public:
    HttpRequest() = default;
    ~HttpRequest();
    HttpRequest(const HttpRequest&) = delete;
    HttpRequest& operator=(const HttpRequest&) = delete;

    // Sends `verb` ("GET" or "HEAD") to the absolute url, through the environment's proxy when the
    // downloader's system-proxy choice is on. timeoutMs: connect and receive time-out (0: the
    // defaults). Returns DOWNLOAD_OK, DOWNLOAD_OPEN_FAILED (url, session, connection or request
    // handle) or DOWNLOAD_REQUEST_FAILED (not sent; no readable 2xx status), each failure traced.
    int send(const CString& url, const WCHAR* verb, DWORD timeoutMs);

    HINTERNET handle() const { return request_; }
    bool hasContentLength() const { return hasLength_; }
    std::uint64_t contentLength() const { return length_; }

private:
    HINTERNET session_ = nullptr;
    HINTERNET connection_ = nullptr;
    HINTERNET request_ = nullptr;
    bool hasLength_ = false;
    std::uint64_t length_ = 0;
};
