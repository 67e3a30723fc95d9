// Feeds arbitrary bytes to the UTF-8 codec in both directions. Whatever converts must convert
// back to the same text (up to the first NUL), counting must agree with converting, and a short
// output must hold a prefix of the full result without being overrun.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "FuzzDeviceRoot.h"
#include "FuzzCheck.h"
#include "zellibs/zelutils/fs/AppFolders.h"
#include "zellibs/zelutils/text/Utf8Codec.h"

namespace {

std::optional<std::u16string> decode(const char* bytes, int length)
{
    int n = utf8ToUtf16(bytes, length, nullptr, 0);
    if (n < 0)
        return std::nullopt;
    std::vector<WCHAR> out(static_cast<size_t>(n) + 1);
    check(utf8ToUtf16(bytes, length, out.data(), n + 1) == n);
    return std::u16string(out.data(), static_cast<size_t>(n));
}

std::optional<std::string> encode(const WCHAR* units, int length)
{
    int n = utf16ToUtf8(units, length, nullptr, 0);
    if (n < 0)
        return std::nullopt;
    std::vector<char> out(static_cast<size_t>(n) + 1);
    check(utf16ToUtf8(units, length, out.data(), n + 1) == n);
    return std::string(out.data(), static_cast<size_t>(n));
}

std::u16string upToNul(const std::u16string& text)
{
    return text.substr(0, text.find(u'\0'));
}

}  // namespace

// A short output is reported to the process log, which needs a device of its own.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    makeFuzzDeviceRoot("kx-fuzz-utf8");
    AppFolders::instance().setLogFolder(u"\\logs", 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0;
    const char* bytes = reinterpret_cast<const char*>(data);
    const int length = static_cast<int>(size);

    // UTF-8 in: decoded text encodes and decodes back to itself.
    if (std::optional<std::u16string> decoded = decode(bytes, length)) {
        const std::u16string& wide = *decoded;
        std::optional<std::string> again = encode(wide.data(), static_cast<int>(wide.size()));
        check(again.has_value());
        check(decode(again->data(), static_cast<int>(again->size())) == upToNul(wide));

        // A short output holds whole characters of the full result and nothing past its size.
        int room = size > 0 ? data[0] % 8 : 0;
        std::vector<WCHAR> shortOut(static_cast<size_t>(room > 0 ? room : 1));
        int n = utf8ToUtf16(bytes, length, shortOut.data(), room);
        check(n >= 0 && n <= room && n <= static_cast<int>(wide.size()));
        check(std::u16string(shortOut.data(), static_cast<size_t>(n)) == wide.substr(0, static_cast<size_t>(n)));
    }

    // UTF-16 in: encoded text decodes back to the input up to its first NUL.
    std::vector<WCHAR> units(size / 2);
    if (!units.empty())
        std::memcpy(units.data(), data, units.size() * sizeof(WCHAR));
    if (std::optional<std::string> encoded = encode(units.data(), static_cast<int>(units.size()))) {
        const std::string& narrow = *encoded;
        std::u16string input(units.begin(), units.end());
        check(decode(narrow.data(), static_cast<int>(narrow.size())) == upToNul(input));

        int room = size > 1 ? data[1] % 16 : 0;
        std::vector<char> shortOut(static_cast<size_t>(room > 0 ? room : 1));
        int n = utf16ToUtf8(units.data(), static_cast<int>(units.size()), shortOut.data(), room);
        check(n >= 0 && n <= room && n <= static_cast<int>(narrow.size()));
        check(std::string(shortOut.data(), static_cast<size_t>(n)) == narrow.substr(0, static_cast<size_t>(n)));
    }
    return 0;
}
