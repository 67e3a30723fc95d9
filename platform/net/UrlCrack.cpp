/*
 * Splits a URL into scheme, user, password, host, port, path and extra info and hands them out
 * through the caller's URL_COMPONENTSW. Parsing works on views into the caller's text and copies
 * nothing; each part is recorded with its offset in the URL. copyParts then delivers them, either
 * into the caller's buffers or as pointers into the URL itself. Scheme kind and port are stored
 * only after that delivery succeeds. Failures return FALSE with the reason in the last error.
 */
#include <string>
#include <string_view>

#include "platform/base/Utf8.h"
#include "platform/base/WinError.h"
#include "platform/net/WinInet.h"

namespace {

bool isSchemeChar(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' ||
           c == u'.';
}

int hexValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

// Decodes %XX escapes: a run of escaped bytes that is UTF-8 becomes its characters, any other
// escaped byte the character of the same value.
std::u16string unescape(std::u16string_view text)
{
    std::u16string out;
    size_t i = 0;
    while (i < text.size()) {
        std::string bytes;
        // Adjacent escapes are gathered first because one character may span several: %C3%A9
        // becomes the single character U+00E9. The bound keeps both digits inside the text.
        while (i + 2 < text.size() && text[i] == u'%' && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
            bytes += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 3;
        }
        if (!bytes.empty()) {
            std::u16string decoded;
            // The run is judged as a whole. One bad byte sends all of it down the byte-wise path,
            // so %C3%A9%FF becomes U+00C3 U+00A9 U+00FF, and the partly filled string is dropped.
            if (platform::utf8ToUtf16(bytes, decoded))
                out += decoded;
            else
                for (char b : bytes)
                    out += static_cast<char16_t>(static_cast<unsigned char>(b));
            continue;
        }
        // Also reached by a "%" without two hex digits after it, which is kept as it stands.
        out += text[i++];
    }
    return out;
}

// One component on its way out. buffer and length point at the caller's fields, and a length of 0
// on entry means the part is not wanted. The text is a view into the URL, so the URL must outlive
// it.
struct Part {
    LPWSTR* buffer;
    DWORD* length;
    std::u16string_view text;
    size_t offset;  // in the url
    bool decode;
};

// Every wanted part either fits or the call fails before anything is copied.
BOOL copyParts(LPCWSTR url, Part* parts, size_t count, bool decode)
{
    // Decoded values are kept between the two passes; the array bounds how many parts a call may
    // pass.
    std::u16string values[8];
    for (size_t i = 0; i < count; ++i) {
        Part& p = parts[i];
        values[i] = decode && p.decode ? unescape(p.text) : std::u16string(p.text);
        // The terminating NUL counts here: a 10-unit host with a length of 10 fails and gets 11
        // back. Only the first part that does not fit has its length updated.
        if (*p.length != 0 && *p.buffer != nullptr && values[i].size() + 1 > *p.length) {
            *p.length = static_cast<DWORD>(values[i].size() + 1);
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return FALSE;
        }
    }
    for (size_t i = 0; i < count; ++i) {
        Part& p = parts[i];
        if (*p.length == 0)
            continue;
        // With a wanted part but no buffer, the caller gets a pointer into its own URL. That text
        // has no NUL of its own and stays undecoded even when decoding was asked for, so the
        // length must be used.
        if (*p.buffer == nullptr) {
            *p.buffer = const_cast<LPWSTR>(url + p.offset);
            *p.length = static_cast<DWORD>(p.text.size());
            continue;
        }
        // copy writes no NUL, so the next line adds it in the room checked by the first pass. The
        // length returned leaves it out.
        values[i].copy(*p.buffer, values[i].size());
        (*p.buffer)[values[i].size()] = u'\0';
        *p.length = static_cast<DWORD>(values[i].size());
    }
    return TRUE;
}

}  // namespace

BOOL InternetCrackUrlW(LPCWSTR url, DWORD urlLength, DWORD flags, URL_COMPONENTSW* c)
{
    if (url == nullptr || c == nullptr || c->dwStructSize != sizeof(URL_COMPONENTSW)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // A zero urlLength means the URL ends at its NUL; otherwise exactly that many units are read.
    const std::u16string_view text(url, urlLength != 0 ? urlLength : std::char_traits<char16_t>::length(url));
    size_t colon = 0;
    while (colon < text.size() && isSchemeChar(text[colon]))
        ++colon;
    if (colon == 0 || text.substr(colon, 3) != u"://") {
        SetLastError(ERROR_INTERNET_UNRECOGNIZED_SCHEME);
        return FALSE;
    }
    const std::u16string_view scheme = text.substr(0, colon);
    INTERNET_SCHEME kind = INTERNET_SCHEME_UNKNOWN;
    INTERNET_PORT port = 0;
    // Setting bit 0x20 folds ASCII capitals to lower case. Other schemes are accepted too, as
    // unknown and with port 0 unless the URL names one.
    if (scheme.size() == 4 && (scheme[0] | 0x20) == u'h' && (scheme[1] | 0x20) == u't' && (scheme[2] | 0x20) == u't' &&
        (scheme[3] | 0x20) == u'p') {
        kind = INTERNET_SCHEME_HTTP;
        port = INTERNET_DEFAULT_HTTP_PORT;
    } else if (scheme.size() == 5 && (scheme[0] | 0x20) == u'h' && (scheme[1] | 0x20) == u't' &&
               (scheme[2] | 0x20) == u't' && (scheme[3] | 0x20) == u'p' && (scheme[4] | 0x20) == u's') {
        kind = INTERNET_SCHEME_HTTPS;
        port = INTERNET_DEFAULT_HTTPS_PORT;
    }

    const size_t authorityStart = colon + 3;
    size_t authorityEnd = text.find_first_of(u"/?#", authorityStart);
    if (authorityEnd == std::u16string_view::npos)
        authorityEnd = text.size();
    std::u16string_view authority = text.substr(authorityStart, authorityEnd - authorityStart);
    size_t hostStart = authorityStart;
    std::u16string_view user, password;
    size_t userStart = authorityStart, passwordStart = authorityStart;
    // The last "@" ends the user info and the first ":" splits it, so "a:b@c@host" gives user "a",
    // password "b@c" and host "host".
    if (const size_t at = authority.rfind(u'@'); at != std::u16string_view::npos) {
        const std::u16string_view info = authority.substr(0, at);
        const size_t split = info.find(u':');
        user = info.substr(0, split);
        if (split != std::u16string_view::npos) {
            password = info.substr(split + 1);
            passwordStart = authorityStart + split + 1;
        }
        hostStart = authorityStart + at + 1;
        authority = authority.substr(at + 1);
    }
    std::u16string_view host = authority;
    std::u16string_view portText;
    if (!authority.empty() && authority[0] == u'[') {
        const size_t close = authority.find(u']');
        if (close == std::u16string_view::npos) {
            SetLastError(ERROR_INTERNET_INVALID_URL);
            return FALSE;
        }
        // The brackets are not part of the host, and hostStart steps over the opening one to stay
        // in line with it: "[::1]:8080" gives host "::1" and port text "8080".
        host = authority.substr(1, close - 1);
        ++hostStart;
        if (close + 1 < authority.size()) {
            if (authority[close + 1] != u':') {
                SetLastError(ERROR_INTERNET_INVALID_URL);
                return FALSE;
            }
            portText = authority.substr(close + 2);
        }
    } else if (const size_t portColon = authority.rfind(u':'); portColon != std::u16string_view::npos) {
        host = authority.substr(0, portColon);
        portText = authority.substr(portColon + 1);
    }
    if (host.empty()) {
        SetLastError(ERROR_INTERNET_INVALID_URL);
        return FALSE;
    }
    if (!portText.empty() || authority.find(u':') != std::u16string_view::npos) {
        DWORD value = 0;
        for (char16_t ch : portText) {
            // Stopping once the value passes 65535 keeps a long digit string from overflowing the
            // DWORD. A bad character resets the value to 0, which the check below rejects along
            // with port 0.
            if (ch < u'0' || ch > u'9' || value > 65535) {
                value = 0;
                break;
            }
            value = value * 10 + (ch - u'0');
        }
        if (value == 0 || value > 65535) {
            SetLastError(ERROR_INTERNET_INVALID_URL);
            return FALSE;
        }
        port = static_cast<INTERNET_PORT>(value);
    }

    const bool extraApart = c->dwExtraInfoLength != 0;
    size_t pathEnd = text.size();
    if (extraApart) {
        pathEnd = text.find_first_of(u"?#", authorityEnd);
        if (pathEnd == std::u16string_view::npos)
            pathEnd = text.size();
    }
    const std::u16string_view path = text.substr(authorityEnd, pathEnd - authorityEnd);
    const std::u16string_view extra = extraApart ? text.substr(pathEnd) : std::u16string_view();

    // The order decides which part reports its needed size first when several do not fit. Scheme
    // and host are never decoded.
    Part parts[] = {
            {&c->lpszScheme, &c->dwSchemeLength, scheme, 0, false},
            {&c->lpszHostName, &c->dwHostNameLength, host, hostStart, false},
            {&c->lpszUserName, &c->dwUserNameLength, user, userStart, true},
            {&c->lpszPassword, &c->dwPasswordLength, password, passwordStart, true},
            {&c->lpszUrlPath, &c->dwUrlPathLength, path, authorityEnd, true},
            {&c->lpszExtraInfo, &c->dwExtraInfoLength, extra, pathEnd, true},
    };
    if (!copyParts(text.data(), parts, std::size(parts), (flags & (ICU_ESCAPE | ICU_DECODE)) != 0))
        return FALSE;
    c->nScheme = kind;
    c->nPort = port;
    return TRUE;
}
