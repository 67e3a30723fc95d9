/*
 * Sends one HTTP request through WinINet and judges the reply by its raw header text. send() opens
 * the session, connection and request in turn, each built on the one before, and stores them in
 * members so that the destructor closes whatever was opened when a step fails. The headers are
 * read once, and both the status check and the length search work on that text. An object serves a
 * single send, since the handles are stored without closing earlier ones.
 */
#include "source/kx/instlogic/download/HttpRequest.h"

#include <vector>

#include "platform/base/WinError.h"
#include "source/kx/instlogic/download/DownloadJob.h"
#include "source/kx/instlogic/download/Downloader.h"
#include "source/kx/instlogic/engine/InstallTrace.h"

namespace {

const WCHAR* const kUserAgent = u"TarvenInstaller/3.0";
// With automatic redirects off, a 3xx reply reaches the status check and fails there instead of
// leading to another address.
constexpr DWORD kRequestFlags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_KEEP_CONNECTION |
                                INTERNET_FLAG_NO_AUTO_REDIRECT | INTERNET_FLAG_NO_COOKIES | INTERNET_FLAG_NO_AUTH |
                                INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTP | INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTPS |
                                INTERNET_FLAG_NO_UI;
// Pins the combined value, so a changed flag stops the build.
static_assert(kRequestFlags == 0x846CC200u);

// Folds ASCII letters only, which keeps header matching independent of the locale: 'H' (72)
// becomes 'h' (104).
WCHAR lower(WCHAR c)
{
    return c >= u'A' && c <= u'Z' ? static_cast<WCHAR>(c + 32) : c;
}

std::vector<std::uint8_t> utf16Bytes(const CString& text)
{
    // Each unit is written low byte first, so 'H' (0x0048) gives 48 00.
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.str().size() * 2);
    for (char16_t c : text.str()) {
        bytes.push_back(static_cast<std::uint8_t>(c & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    return bytes;
}

// The raw headers of a sent request; false when they cannot be read.
bool queryRawHeaders(HINTERNET request, CString& headers)
{
    // The size is in bytes while the buffer counts characters. Ten bytes are normally too few, so
    // the first call mainly learns the needed size. If that is 300, the next buffer has 151
    // elements, one of them spare.
    DWORD size = 10;
    std::vector<WCHAR> buffer(size / sizeof(WCHAR) + 1);
    while (!HttpQueryInfoW(request, HTTP_QUERY_RAW_HEADERS_CRLF, buffer.data(), &size, nullptr)) {
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER)
            return false;
        buffer.assign(size / sizeof(WCHAR) + 1, 0);
    }
    // On success the size is the text's length in bytes without the terminator, hence the halving.
    headers = CString(buffer.data(), static_cast<int>(size / sizeof(WCHAR)));
    return true;
}

void closeHandle(HINTERNET& handle)
{
    if (handle != nullptr)
        InternetCloseHandle(handle);
    handle = nullptr;
}

}  // namespace

bool parseForHttpResultOk(const CString& headers)
{
    const std::u16string& text = headers.str();
    // The length test comes first so that the four characters can be read; empty headers fail
    // here.
    bool ok = text.size() >= 4 && lower(text[0]) == u'h' && lower(text[1]) == u't' && lower(text[2]) == u't' &&
              lower(text[3]) == u'p';
    if (ok) {
        // Without a blank, start and end both fall on the text's end, no digit is counted and the
        // check fails.
        const size_t blank = text.find(u' ');
        size_t end = blank == std::u16string::npos ? text.size() : blank + 1;
        const size_t start = end;
        // Only a status of exactly three digits counts; longer runs are passed over unread.
        int status = 0;
        for (; end < text.size() && text[end] >= u'0' && text[end] <= u'9'; ++end) {
            if (end - start < 3)
                status = status * 10 + (text[end] - u'0');
        }
        // In "HTTP/1.1 204 No Content" the blank is at 8, the digits run from 9 to 12, and 204 /
        // 100 is 2, so it passes. "HTTP/1.1 2000" has four digits and fails.
        ok = end - start == 3 && status / 100 == 2;
    }
    if (!ok)
        logHttpResultError(utf16Bytes(headers));
    return ok;
}

bool findContentLength(const CString& headers, std::uint64_t& length)
{
    static const std::u16string_view kName = u"content-length:";
    const std::u16string& text = headers.str();
    // Cleared first, so the caller reads 0 when no header is found.
    length = 0;
    for (size_t at = 0; at + kName.size() <= text.size(); ++at) {
        size_t i = 0;
        while (i < kName.size() && lower(text[at + i]) == kName[i])
            ++i;
        if (i < kName.size())
            continue;
        size_t pos = at + kName.size();
        while (pos < text.size() && (text[pos] == u' ' || text[pos] == u'\t'))
            ++pos;
        // A header without digits still returns true, with length 0.
        for (; pos < text.size() && text[pos] >= u'0' && text[pos] <= u'9'; ++pos) {
            // The limit is tested before multiplying, so the product cannot wrap, and a saturated
            // value stays saturated through further digits. "1024" builds up as 1, 10, 102, 1024.
            const std::uint64_t digit = text[pos] - u'0';
            length = length > (UINT64_MAX - digit) / 10 ? UINT64_MAX : length * 10 + digit;
        }
        return true;
    }
    return false;
}

HttpRequest::~HttpRequest()
{
    // Closed in the reverse of the opening order, so no handle outlives the one it was made from
    // by way of its parent closing first.
    closeHandle(request_);
    closeHandle(connection_);
    closeHandle(session_);
}

int HttpRequest::send(const CString& url, const WCHAR* verb, DWORD timeoutMs)
{
    // A host or path that does not fit in MAX_PATH characters makes the split fail, and the call
    // ends with DOWNLOAD_OPEN_FAILED.
    WCHAR host[MAX_PATH] = {};
    WCHAR path[MAX_PATH] = {};
    URL_COMPONENTSW parts {};
    parts.dwStructSize = sizeof parts;
    parts.lpszHostName = host;
    parts.dwHostNameLength = MAX_PATH;
    parts.lpszUrlPath = path;
    parts.dwUrlPathLength = MAX_PATH;
    if (!InternetCrackUrlW(url, 0, ICU_ESCAPE, &parts)) {
        traceLastApiError(u"InternetCrackUrl");
        return DOWNLOAD_OPEN_FAILED;
    }
    const DWORD access = Downloader::getUseSystemProxy() ? INTERNET_OPEN_TYPE_PRECONFIG : INTERNET_OPEN_TYPE_DIRECT;
    session_ = InternetOpenW(kUserAgent, access, nullptr, nullptr, 0);
    if (session_ == nullptr) {
        traceLastApiError(u"InternetOpen");
        return DOWNLOAD_OPEN_FAILED;
    }
    // Set on the session before connecting, so that the connection made from it takes the limit
    // over. The result is not checked; a refused option does not stop the request.
    if (timeoutMs != 0)
        InternetSetOptionW(session_, INTERNET_OPTION_CONNECT_TIMEOUT, &timeoutMs, sizeof timeoutMs);
    connection_ = InternetConnectW(session_, host, parts.nPort, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0);
    if (connection_ == nullptr) {
        traceLastApiError(u"InternetConnect");
        return DOWNLOAD_OPEN_FAILED;
    }
    request_ = HttpOpenRequestW(connection_, verb, path, nullptr, nullptr, nullptr, kRequestFlags, 0);
    if (request_ == nullptr) {
        traceLastApiError(u"HttpOpenRequest");
        return DOWNLOAD_OPEN_FAILED;
    }
    if (timeoutMs != 0)
        InternetSetOptionW(request_, INTERNET_OPTION_RECEIVE_TIMEOUT, &timeoutMs, sizeof timeoutMs);
    if (!HttpSendRequestW(request_, nullptr, 0, nullptr, 0)) {
        traceLastApiError(u"HttpSendRequest");
        return DOWNLOAD_REQUEST_FAILED;
    }
    // Headers that cannot be read leave the status unknown: that is a failure, never success.
    CString headers;
    if (!queryRawHeaders(request_, headers))
        headers.Empty();
    if (!parseForHttpResultOk(headers))
        return DOWNLOAD_REQUEST_FAILED;
    // Reached only after a 2xx status. The flag tells a missing length from an announced length of
    // 0.
    hasLength_ = findContentLength(headers, length_);
    return DOWNLOAD_OK;
}
