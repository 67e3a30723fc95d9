// HTTP as the device's internet API offers it: URL cracking, a session, a connection and a request
// handle, the raw response headers, and the body read as it arrives; plus the connection checks.
// Requests go straight to the server, or through the proxy of the environment ("http_proxy") when
// the session asks for the preconfigured settings. Redirects are never followed: a 301 or 302
// comes back to the caller as it is.
//
// Failures return FALSE (or a null handle) and set the last error: ERROR_INVALID_HANDLE for a
// handle that is not open, ERROR_INTERNET_INCORRECT_HANDLE_TYPE for a handle of the wrong kind,
// ERROR_INVALID_PARAMETER for a missing argument, and the ERROR_INTERNET_* codes below for what
// the network answered.
#pragma once

#include "platform/base/WinTypes.h"

using HINTERNET = struct HINTERNET__*;
using INTERNET_PORT = WORD;

constexpr DWORD ERROR_INTERNET_TIMEOUT = 12002;
constexpr DWORD ERROR_INTERNET_INTERNAL_ERROR = 12004;
constexpr DWORD ERROR_INTERNET_INVALID_URL = 12005;
constexpr DWORD ERROR_INTERNET_UNRECOGNIZED_SCHEME = 12006;
constexpr DWORD ERROR_INTERNET_NAME_NOT_RESOLVED = 12007;
constexpr DWORD ERROR_INTERNET_INVALID_OPTION = 12009;
constexpr DWORD ERROR_INTERNET_INCORRECT_HANDLE_TYPE = 12018;
constexpr DWORD ERROR_INTERNET_INCORRECT_HANDLE_STATE = 12019;
constexpr DWORD ERROR_INTERNET_CANNOT_CONNECT = 12029;
constexpr DWORD ERROR_INTERNET_CONNECTION_ABORTED = 12030;
constexpr DWORD ERROR_INTERNET_CONNECTION_RESET = 12031;
constexpr DWORD ERROR_HTTP_INVALID_SERVER_RESPONSE = 12152;
constexpr DWORD ERROR_NOT_CONNECTED = 2250;

// InternetOpen access types.
constexpr DWORD INTERNET_OPEN_TYPE_PRECONFIG = 0;  // the proxy of the environment, if any
constexpr DWORD INTERNET_OPEN_TYPE_DIRECT = 1;     // never a proxy

constexpr DWORD INTERNET_SERVICE_HTTP = 3;
constexpr INTERNET_PORT INTERNET_DEFAULT_HTTP_PORT = 80;
constexpr INTERNET_PORT INTERNET_DEFAULT_HTTPS_PORT = 443;

// Request flags. Caching, cookies, authentication and dialogs do not exist here; the flags are
// taken and ignored.
constexpr DWORD INTERNET_FLAG_RELOAD = 0x80000000u;
constexpr DWORD INTERNET_FLAG_NO_CACHE_WRITE = 0x04000000u;
constexpr DWORD INTERNET_FLAG_KEEP_CONNECTION = 0x00400000u;
constexpr DWORD INTERNET_FLAG_NO_AUTO_REDIRECT = 0x00200000u;
constexpr DWORD INTERNET_FLAG_NO_COOKIES = 0x00080000u;
constexpr DWORD INTERNET_FLAG_NO_AUTH = 0x00040000u;
constexpr DWORD INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTP = 0x00008000u;
constexpr DWORD INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTPS = 0x00004000u;
constexpr DWORD INTERNET_FLAG_NO_UI = 0x00000200u;

// Options, each a DWORD of milliseconds; 0 keeps the default (60 seconds each). The receive
// time-out also bounds a slow answer: one that brings fewer than 64 bytes a second (counted over
// the last seconds, the time-out rounded up to whole seconds) for that long fails as a time-out.
constexpr DWORD INTERNET_OPTION_CONNECT_TIMEOUT = 2;
constexpr DWORD INTERNET_OPTION_RECEIVE_TIMEOUT = 6;

// HttpQueryInfo: every header line of the response as it came, status line first, each line
// ended by CR LF and the whole by an empty line.
constexpr DWORD HTTP_QUERY_RAW_HEADERS_CRLF = 22;

// InternetCrackUrl: decode %XX escapes in the parts copied out.
constexpr DWORD ICU_ESCAPE = 0x80000000u;
constexpr DWORD ICU_DECODE = 0x10000000u;

enum INTERNET_SCHEME { INTERNET_SCHEME_UNKNOWN = -1, INTERNET_SCHEME_HTTP = 3, INTERNET_SCHEME_HTTPS = 4 };

// InternetCheckConnection.
constexpr DWORD FLAG_ICC_FORCE_CONNECTION = 1;
// InternetGetConnectedState.
constexpr DWORD INTERNET_CONNECTION_LAN = 0x02;
constexpr DWORD INTERNET_CONNECTION_PROXY = 0x04;

// A part wanted from InternetCrackUrlW: with a buffer, the part is copied there (the length, in
// WCHARs with the terminator, is the room on input and the part's length without it on output);
// without a buffer and with a non-zero length, the pointer is set into the url itself; with a zero
// length the part is not wanted.
struct URL_COMPONENTSW {
    DWORD dwStructSize;
    LPWSTR lpszScheme;
    DWORD dwSchemeLength;
    INTERNET_SCHEME nScheme;
    LPWSTR lpszHostName;
    DWORD dwHostNameLength;
    INTERNET_PORT nPort;
    LPWSTR lpszUserName;
    DWORD dwUserNameLength;
    LPWSTR lpszPassword;
    DWORD dwPasswordLength;
    LPWSTR lpszUrlPath;
    DWORD dwUrlPathLength;
    LPWSTR lpszExtraInfo;
    DWORD dwExtraInfoLength;
};

// Splits "scheme://[user[:password]@]host[:port][/path][?extra]". urlLength 0: the url ends at its
// terminator. The path holds the extra information ("?..."), unless that is asked for on its own.
// FALSE with ERROR_INTERNET_UNRECOGNIZED_SCHEME (no "scheme://"), ERROR_INTERNET_INVALID_URL (no
// host, a port that is not a number from 1 to 65535), ERROR_INSUFFICIENT_BUFFER (a part longer
// than its buffer; its needed length, with the terminator, is set).
BOOL InternetCrackUrlW(LPCWSTR url, DWORD urlLength, DWORD flags, URL_COMPONENTSW* components);

// The session handle. agent: the User-Agent of its requests. proxy and proxyBypass must be null.
// FALSE (null) with ERROR_INVALID_PARAMETER for another access type.
HINTERNET InternetOpenW(LPCWSTR agent, DWORD accessType, LPCWSTR proxy, LPCWSTR proxyBypass, DWORD flags);
// Sets a time-out option on a session (inherited by connections and requests made after it) or on
// a request. ERROR_INTERNET_INVALID_OPTION for another option, ERROR_INVALID_PARAMETER when the
// buffer is not one DWORD.
BOOL InternetSetOptionW(HINTERNET handle, DWORD option, LPVOID buffer, DWORD bufferLength);
// A connection handle for one server; nothing is sent yet. Only INTERNET_SERVICE_HTTP; user name
// and password must be null.
HINTERNET InternetConnectW(HINTERNET session, LPCWSTR serverName, INTERNET_PORT port, LPCWSTR userName,
                           LPCWSTR password, DWORD service, DWORD flags, DWORD_PTR context);
// A request handle: verb "GET" or "HEAD" (null: "GET"), the object's path as InternetCrackUrlW
// gives it (characters that a URL cannot carry are escaped on the way out). version, referrer and
// acceptTypes must be null.
HINTERNET HttpOpenRequestW(HINTERNET connection, LPCWSTR verb, LPCWSTR objectName, LPCWSTR version, LPCWSTR referrer,
                           LPCWSTR* acceptTypes, DWORD flags, DWORD_PTR context);
// Sends the request and waits for the response headers. Any status is success: the caller reads it
// from the headers. FALSE with ERROR_INTERNET_CANNOT_CONNECT, ERROR_INTERNET_NAME_NOT_RESOLVED,
// ERROR_INTERNET_TIMEOUT (connect or receive time-out), ERROR_HTTP_INVALID_SERVER_RESPONSE (no
// HTTP answer, or headers of more than 256 KiB), ERROR_INTERNET_INCORRECT_HANDLE_STATE (sent
// before). No extra headers or body.
BOOL HttpSendRequestW(HINTERNET request, LPCWSTR headers, DWORD headersLength, LPVOID optional, DWORD optionalLength);
// bufferLength is in bytes. With too small a buffer: FALSE, ERROR_INSUFFICIENT_BUFFER and the
// bytes needed (with the terminator). On success the bytes written, without the terminator.
// ERROR_INTERNET_INCORRECT_HANDLE_STATE before HttpSendRequestW succeeded.
BOOL HttpQueryInfoW(HINTERNET request, DWORD infoLevel, LPVOID buffer, LPDWORD bufferLength, LPDWORD index);
// Waits until body bytes are there, then gives their count; 0 with TRUE (and the last error
// ERROR_SUCCESS) when the body has ended. FALSE when it ended in a transfer error (the connection
// closed early, a body shorter than its Content-Length: ERROR_INTERNET_CONNECTION_RESET) or no byte
// came within the receive time-out, or too few (ERROR_INTERNET_TIMEOUT).
BOOL InternetQueryDataAvailable(HINTERNET request, LPDWORD available, DWORD flags, DWORD_PTR context);
// Reads up to `toRead` bytes, waiting for them as InternetQueryDataAvailable does; *read 0 with
// TRUE at the end of the body. Errors as InternetQueryDataAvailable's.
BOOL InternetReadFile(HINTERNET request, LPVOID buffer, DWORD toRead, LPDWORD read);
// Closes a handle of any kind; a request still running is abandoned. Handles made from it stay
// usable until closed themselves.
BOOL InternetCloseHandle(HINTERNET handle);

// No dial-up exists here: always ERROR_SUCCESS.
DWORD InternetAttemptConnect(DWORD reserved);
// TRUE when a TCP connection to the url's host and port can be made (directly, within ten
// seconds). FALSE with ERROR_NOT_CONNECTED for a null url, ERROR_INTERNET_CANNOT_CONNECT or
// ERROR_INTERNET_NAME_NOT_RESOLVED otherwise, or InternetCrackUrlW's errors.
BOOL InternetCheckConnectionW(LPCWSTR url, DWORD flags, DWORD reserved);
// TRUE with INTERNET_CONNECTION_LAN, and INTERNET_CONNECTION_PROXY when the environment names an
// HTTP proxy ("http_proxy" or "HTTP_PROXY").
BOOL InternetGetConnectedState(LPDWORD flags, DWORD reserved);
