/*
 * Implements a small HTTP client behind the WinInet calls. Handles are numbers looked up in one
 * process-wide table that holds sessions, connections and requests; a connection keeps its session
 * alive and a request its connection. A caller opens a session, connects, opens a request and
 * sends it, and only then may query headers or read data. The sending and reading are done by the
 * request's HttpTransfer, under the request's mutex. Failures are reported through the last error.
 */
#include "platform/net/WinInet.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/base/Utf8.h"
#include "platform/base/WinError.h"
#include "platform/net/internal/HttpTransfer.h"

using platform::net::HttpRequestSettings;
using platform::net::HttpTransfer;

namespace {

// Stored in each object so that a handle can be checked before the table casts it to its concrete
// type.
enum class Kind { Session, Connection, Request };

// The common base of what a handle can name. A connection copies its session's timeouts when it is
// made, and a request copies its connection's, so a later change on the parent does not reach
// existing children.
struct InternetObject {
    explicit InternetObject(Kind k) : kind(k) { }
    virtual ~InternetObject() = default;
    const Kind kind;
    DWORD connectTimeoutMs = 0;
    DWORD receiveTimeoutMs = 0;
};

struct Session : InternetObject {
    Session() : InternetObject(Kind::Session) { }
    std::string agent;
    bool environmentProxy = false;
};

// Holds its session by shared pointer, so closing the session's handle leaves the connection
// usable.
struct Connection : InternetObject {
    Connection() : InternetObject(Kind::Connection) { }
    std::shared_ptr<const Session> session;
    std::string host;
    INTERNET_PORT port = 0;
};

struct Request : InternetObject {
    Request() : InternetObject(Kind::Request) { }
    std::shared_ptr<const Connection> connection;
    bool head = false;
    std::string path;
    std::mutex mutex;  // one call at a time on the transfer
    // Set only after a successful send. It opens the reading calls and refuses a second send;
    // after a failed send it stays false.
    bool sent = false;
    HttpTransfer transfer;
};

// Maps handle numbers to shared objects. The mutex covers only the map and the counter; work on an
// object happens after the lock is released, on a shared pointer of the caller's own.
class HandleTable {
public:
    HINTERNET add(std::shared_ptr<InternetObject> object)
    {
        std::lock_guard lock(mutex_);
        // Numbers only count up, so a closed handle does not come to name a newer object.
        const std::uintptr_t id = next_++;
        objects_[id] = std::move(object);
        return reinterpret_cast<HINTERNET>(id);
    }

    template <class T> std::shared_ptr<T> find(HINTERNET handle, Kind kind)
    {
        // The copy taken under the lock keeps the object alive even if another thread closes its
        // handle during the call.
        std::shared_ptr<InternetObject> object;
        {
            std::lock_guard lock(mutex_);
            auto it = objects_.find(reinterpret_cast<std::uintptr_t>(handle));
            if (it != objects_.end())
                object = it->second;
        }
        if (!object) {
            SetLastError(ERROR_INVALID_HANDLE);
            return nullptr;
        }
        // This check is what makes the static cast below valid.
        if (object->kind != kind) {
            SetLastError(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
            return nullptr;
        }
        return std::static_pointer_cast<T>(object);
    }

    // Unlike find, this accepts each kind and leaves the last error untouched, so the caller must
    // set it.
    std::shared_ptr<InternetObject> findAny(HINTERNET handle)
    {
        std::lock_guard lock(mutex_);
        auto it = objects_.find(reinterpret_cast<std::uintptr_t>(handle));
        return it != objects_.end() ? it->second : nullptr;
    }

    // The object, for the caller to release outside the table's lock (a request's transfer).
    std::shared_ptr<InternetObject> remove(HINTERNET handle)
    {
        std::lock_guard lock(mutex_);
        auto it = objects_.find(reinterpret_cast<std::uintptr_t>(handle));
        if (it == objects_.end())
            return nullptr;
        auto object = std::move(it->second);
        objects_.erase(it);
        return object;
    }

private:
    std::mutex mutex_;
    std::uintptr_t next_ = 0x1000;  // never 0, never a small integer that looks like a code
    std::map<std::uintptr_t, std::shared_ptr<InternetObject>> objects_;
};

HandleTable& handles()
{
    // A function-local static is built on first use, and the language makes that thread-safe.
    static HandleTable table;
    return table;
}

BOOL fail(DWORD error)
{
    SetLastError(error);
    return FALSE;
}

std::string narrow(LPCWSTR text)
{
    // Null becomes an empty string, and each lone surrogate becomes U+FFFD.
    return text ? platform::utf16ToUtf8Lossy(text) : std::string();
}

// Characters a request line cannot carry are escaped; what InternetCrackUrlW decoded goes out in
// UTF-8.
std::string escapePath(LPCWSTR path)
{
    // "%" is kept so that escapes already present are not escaped again: "%20" stays as it is,
    // while a space becomes "%20" and U+00E9 becomes "%C3%A9".
    static const char* const kept = "!#$%&'()*+,-./:;=?@[]_~";
    std::string out;
    for (unsigned char c : narrow(path)) {
        // The test for zero is needed because strchr would match a NUL against the terminator of
        // the list.
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || (c && std::strchr(kept, c))) {
            out += static_cast<char>(c);
        } else {
            static const char* const hex = "0123456789ABCDEF";
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    // The path is appended directly to the port in the URL, so it must begin with a slash: "a.bin"
    // becomes "/a.bin" and an empty path "/".
    if (out.empty() || out[0] != '/')
        out.insert(out.begin(), '/');
    return out;
}

// Folds case by setting bit 0x20, which is meant for letters only; the callers compare with "GET"
// and "HEAD".
bool equalsNoCase(LPCWSTR text, const char* ascii)
{
    for (; *ascii; ++text, ++ascii) {
        if (*text == 0 || (*text | 0x20) != (*ascii | 0x20))
            return false;
    }
    // The text must end here as well, so "GETS" does not match "GET".
    return *text == 0;
}

// The common entry check of the calls that need a response. On null the last error is already set,
// so callers just return FALSE.
std::shared_ptr<Request> sentRequest(HINTERNET handle)
{
    auto request = handles().find<Request>(handle, Kind::Request);
    if (request && !request->sent) {
        SetLastError(ERROR_INTERNET_INCORRECT_HANDLE_STATE);
        return nullptr;
    }
    return request;
}

}  // namespace

HINTERNET InternetOpenW(LPCWSTR agent, DWORD accessType, LPCWSTR proxy, LPCWSTR proxyBypass, DWORD)
{
    // Explicit proxies and other access types are refused instead of ignored. The flags argument
    // is not looked at.
    if ((accessType != INTERNET_OPEN_TYPE_DIRECT && accessType != INTERNET_OPEN_TYPE_PRECONFIG) || proxy ||
        proxyBypass) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto session = std::make_shared<Session>();
    session->agent = narrow(agent);
    // The preconfigured type lets the transfer use the proxy of the environment; the direct type
    // does not.
    session->environmentProxy = accessType == INTERNET_OPEN_TYPE_PRECONFIG;
    return handles().add(std::move(session));
}

// Works on a handle of each kind. On a session or connection it affects children made afterwards;
// on a request it counts only until the send, which is when the timeouts are read.
BOOL InternetSetOptionW(HINTERNET handle, DWORD option, LPVOID buffer, DWORD bufferLength)
{
    auto object = handles().findAny(handle);
    if (!object)
        return fail(ERROR_INVALID_HANDLE);
    if (option != INTERNET_OPTION_CONNECT_TIMEOUT && option != INTERNET_OPTION_RECEIVE_TIMEOUT)
        return fail(ERROR_INTERNET_INVALID_OPTION);
    if (buffer == nullptr || bufferLength != sizeof(DWORD))
        return fail(ERROR_INVALID_PARAMETER);
    DWORD value = 0;
    // Copied bytewise, so the caller's buffer needs no particular alignment.
    std::memcpy(&value, buffer, sizeof value);
    (option == INTERNET_OPTION_CONNECT_TIMEOUT ? object->connectTimeoutMs : object->receiveTimeoutMs) = value;
    return TRUE;
}

HINTERNET InternetConnectW(HINTERNET sessionHandle, LPCWSTR serverName, INTERNET_PORT port, LPCWSTR userName,
                           LPCWSTR password, DWORD service, DWORD, DWORD_PTR)
{
    auto session = handles().find<Session>(sessionHandle, Kind::Session);
    if (!session)
        return nullptr;
    // Credentials are refused, so a user name or password taken from a URL cannot be passed on
    // here.
    if (serverName == nullptr || *serverName == 0 || userName || password || service != INTERNET_SERVICE_HTTP) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto connection = std::make_shared<Connection>();
    connection->connectTimeoutMs = session->connectTimeoutMs;
    connection->receiveTimeoutMs = session->receiveTimeoutMs;
    connection->host = narrow(serverName);
    connection->port = port != 0 ? port : INTERNET_DEFAULT_HTTP_PORT;
    // Moved last, because the timeouts above are still read through this pointer.
    connection->session = std::move(session);
    return handles().add(std::move(connection));
}

HINTERNET HttpOpenRequestW(HINTERNET connectionHandle, LPCWSTR verb, LPCWSTR objectName, LPCWSTR version,
                           LPCWSTR referrer, LPCWSTR* acceptTypes, DWORD, DWORD_PTR)
{
    auto connection = handles().find<Connection>(connectionHandle, Kind::Connection);
    if (!connection)
        return nullptr;
    // A missing verb means GET. The verb is matched in either case, and anything but GET and HEAD
    // is refused below.
    const bool get = verb == nullptr || equalsNoCase(verb, "GET");
    const bool head = verb != nullptr && equalsNoCase(verb, "HEAD");
    if ((!get && !head) || version || referrer || acceptTypes) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto request = std::make_shared<Request>();
    request->connectTimeoutMs = connection->connectTimeoutMs;
    request->receiveTimeoutMs = connection->receiveTimeoutMs;
    request->head = head;
    // A missing object name asks for the root.
    request->path = escapePath(objectName ? objectName : u"/");
    request->connection = std::move(connection);
    return handles().add(std::move(request));
}

BOOL HttpSendRequestW(HINTERNET handle, LPCWSTR headers, DWORD headersLength, LPVOID optional, DWORD optionalLength)
{
    auto request = handles().find<Request>(handle, Kind::Request);
    if (!request)
        return FALSE;
    // Extra headers and a body are refused, but a pointer with length 0 counts as nothing to send.
    if ((headers && headersLength != 0) || (optional && optionalLength != 0))
        return fail(ERROR_INVALID_PARAMETER);
    // Taken before the sent check, so of two threads sending at once the second waits and then
    // sees the first one's result.
    std::lock_guard lock(request->mutex);
    if (request->sent)
        return fail(ERROR_INTERNET_INCORRECT_HANDLE_STATE);
    const Connection& connection = *request->connection;
    HttpRequestSettings settings;
    const bool literalV6 = connection.host.find(':') != std::string::npos;
    settings.url = "http://" + (literalV6 ? "[" + connection.host + "]" : connection.host) + ":" +
                   std::to_string(connection.port) + request->path;
    settings.agent = connection.session->agent;
    settings.head = request->head;
    settings.environmentProxy = connection.session->environmentProxy;
    settings.connectTimeoutMs = request->connectTimeoutMs;
    settings.receiveTimeoutMs = request->receiveTimeoutMs;
    const DWORD error = request->transfer.send(settings);
    if (error != ERROR_SUCCESS)
        return fail(error);
    request->sent = true;
    return TRUE;
}

BOOL HttpQueryInfoW(HINTERNET handle, DWORD infoLevel, LPVOID buffer, LPDWORD bufferLength, LPDWORD)
{
    auto request = sentRequest(handle);
    if (!request)
        return FALSE;
    if (infoLevel != HTTP_QUERY_RAW_HEADERS_CRLF || bufferLength == nullptr)
        return fail(ERROR_INVALID_PARAMETER);
    std::lock_guard lock(request->mutex);
    // Header bytes are taken one for one as characters: a header is ASCII, anything else keeps
    // its byte values.
    const std::string& raw = request->transfer.rawHeaders();
    // Sizes are in bytes and include the NUL here: 100 header bytes need 202. On success the
    // length returned leaves the NUL out, so it is 200.
    const DWORD needed = static_cast<DWORD>((raw.size() + 1) * sizeof(WCHAR));
    // A null buffer is the way to ask for the size: the call fails, but the needed length is
    // stored for a second call.
    if (buffer == nullptr || *bufferLength < needed) {
        *bufferLength = needed;
        return fail(ERROR_INSUFFICIENT_BUFFER);
    }
    auto* out = static_cast<WCHAR*>(buffer);
    // The unsigned cast prevents sign extension where char is signed: byte E9 becomes 00E9 and not
    // FFE9.
    for (size_t i = 0; i < raw.size(); ++i)
        out[i] = static_cast<unsigned char>(raw[i]);
    out[raw.size()] = 0;
    *bufferLength = static_cast<DWORD>(raw.size() * sizeof(WCHAR));
    return TRUE;
}

BOOL InternetQueryDataAvailable(HINTERNET handle, LPDWORD available, DWORD, DWORD_PTR)
{
    auto request = sentRequest(handle);
    if (!request)
        return FALSE;
    if (available == nullptr)
        return fail(ERROR_INVALID_PARAMETER);
    std::lock_guard lock(request->mutex);
    size_t count = 0;
    const DWORD error = request->transfer.available(count);
    *available = static_cast<DWORD>(count);
    if (error != ERROR_SUCCESS)
        return fail(error);
    // Clears an older error, so a caller that looks at the last error after success does not see a
    // stale one.
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL InternetReadFile(HINTERNET handle, LPVOID buffer, DWORD toRead, LPDWORD read)
{
    auto request = sentRequest(handle);
    if (!request)
        return FALSE;
    if (read == nullptr || (buffer == nullptr && toRead != 0))
        return fail(ERROR_INVALID_PARAMETER);
    std::lock_guard lock(request->mutex);
    size_t got = 0;
    // A read of zero bytes succeeds without touching the transfer. The count is stored before the
    // error check, so it is set on failure too.
    const DWORD error = toRead != 0 ? request->transfer.read(buffer, toRead, got) : ERROR_SUCCESS;
    *read = static_cast<DWORD>(got);
    if (error != ERROR_SUCCESS)
        return fail(error);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL InternetCloseHandle(HINTERNET handle)
{
    // Removes only this handle; handles of child objects stay valid. The object is destroyed on
    // return, outside the table's lock, unless a child or a running call still holds it.
    auto object = handles().remove(handle);
    if (!object)
        return fail(ERROR_INVALID_HANDLE);
    return TRUE;
}

DWORD InternetAttemptConnect(DWORD)
{
    // No attempt is made; the call reports success at once.
    return ERROR_SUCCESS;
}

BOOL InternetCheckConnectionW(LPCWSTR url, DWORD, DWORD)
{
    if (url == nullptr)
        return fail(ERROR_NOT_CONNECTED);
    WCHAR host[MAX_PATH];
    // The zeroed lengths mark all other parts as unwanted, so only the host is copied. A host of
    // more than 259 units fails in the cracking call, which sets the error.
    URL_COMPONENTSW parts {};
    parts.dwStructSize = sizeof parts;
    parts.lpszHostName = host;
    parts.dwHostNameLength = MAX_PATH;
    if (!InternetCrackUrlW(url, 0, 0, &parts))
        return FALSE;
    std::string target = narrow(host);
    // The cracked host has lost its IPv6 brackets, and without them its colons would run into the
    // port.
    if (target.find(':') != std::string::npos)
        target = "[" + target + "]";
    const DWORD error =
            platform::net::probeTcpConnection("http://" + target + ":" + std::to_string(parts.nPort) + "/", 10000);
    if (error != ERROR_SUCCESS)
        return fail(error);
    return TRUE;
}

BOOL InternetGetConnectedState(LPDWORD flags, DWORD)
{
    if (flags == nullptr)
        return fail(ERROR_INVALID_PARAMETER);
    const char* proxy = std::getenv("http_proxy");
    // An empty lower-case variable counts as unset, so the upper-case one is tried next. The
    // network itself is not examined: the LAN flag is always reported, and the proxy flag depends
    // on these variables alone.
    if (proxy == nullptr || *proxy == '\0')
        proxy = std::getenv("HTTP_PROXY");
    *flags = INTERNET_CONNECTION_LAN | (proxy && *proxy ? INTERNET_CONNECTION_PROXY : 0);
    return TRUE;
}
