// Cracking a download address into its parts, as the downloader does (260-unit host and path
// buffers, escapes decoded) and with the parts pointed at in the address itself: never a read or
// write past a buffer, and every part found lies inside the address.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/net/WinInet.h"

namespace {

constexpr DWORD kRoom = 260;

// A pointed-at part must lie inside the address.
void checkInside(const std::u16string& url, LPCWSTR part, DWORD length)
{
    if (part == nullptr)
        return;
    const WCHAR* begin = url.c_str();
    if (part < begin || part + length > begin + url.size())
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    // Two bytes a unit; the address ends at its terminator like the caller's text.
    std::u16string url;
    for (size_t i = 0; i + 1 < size; i += 2)
        url.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
    const size_t end = url.find(u'\0');
    if (end != std::u16string::npos)
        url.resize(end);

    WCHAR host[kRoom];
    WCHAR path[kRoom];
    URL_COMPONENTSW copied {};
    copied.dwStructSize = sizeof(copied);
    copied.lpszHostName = host;
    copied.dwHostNameLength = kRoom;
    copied.lpszUrlPath = path;
    copied.dwUrlPathLength = kRoom;
    if (InternetCrackUrlW(url.c_str(), 0, ICU_DECODE, &copied)) {
        if (copied.dwHostNameLength >= kRoom || copied.dwUrlPathLength >= kRoom)
            __builtin_trap();
        if (host[copied.dwHostNameLength] != 0 || path[copied.dwUrlPathLength] != 0)
            __builtin_trap();  // each copied part ends with its terminator
    }

    URL_COMPONENTSW pointed {};
    pointed.dwStructSize = sizeof(pointed);
    pointed.dwSchemeLength = 1;
    pointed.dwHostNameLength = 1;
    pointed.dwUserNameLength = 1;
    pointed.dwPasswordLength = 1;
    pointed.dwUrlPathLength = 1;
    pointed.dwExtraInfoLength = 1;
    if (InternetCrackUrlW(url.c_str(), static_cast<DWORD>(url.size()), 0, &pointed)) {
        checkInside(url, pointed.lpszScheme, pointed.dwSchemeLength);
        checkInside(url, pointed.lpszHostName, pointed.dwHostNameLength);
        checkInside(url, pointed.lpszUserName, pointed.dwUserNameLength);
        checkInside(url, pointed.lpszPassword, pointed.dwPasswordLength);
        checkInside(url, pointed.lpszUrlPath, pointed.dwUrlPathLength);
        checkInside(url, pointed.lpszExtraInfo, pointed.dwExtraInfoLength);
    }
    return 0;
}
