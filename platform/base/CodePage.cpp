// Conversions between the device's code pages and UTF-16. UTF-8 goes through the platform's own
// codec (platform/base/Utf8.h); the other pages go through iconv with one descriptor per thread
// and direction, opened on first use.
#include "platform/base/CodePage.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include "platform/base/HookSlot.h"
#include "platform/base/Utf8.h"
#include "platform/base/WinError.h"

namespace {

platform::HookSlot<UINT()> g_ansiSource;
platform::HookSlot<UINT()> g_oemSource;

UINT resolvePage(UINT codePage)
{
    if (codePage == CP_ACP)
        return GetACP();
    if (codePage == CP_OEMCP)
        return GetOEMCP();
    return codePage;
}

// ---- UTF-8 -------------------------------------------------------------------------------------

// Decodes UTF-8 into UTF-16. Each maximal ill-formed part (a bad lead byte, a sequence cut short,
// an overlong form, an encoded surrogate, a value beyond U+10FFFF) becomes one U+FFFD; with
// `strict` the first one fails the whole conversion.
bool decodeUtf8(const char* s, size_t n, bool strict, std::u16string& out)
{
    const std::string_view text(s, n);
    for (size_t pos = 0; pos < n;) {
        char32_t cp;
        if (!platform::decodeUtf8(text, pos, cp)) {
            if (strict)
                return false;
            cp = platform::kReplacementCharacter;
        }
        platform::appendUtf16(cp, out);
    }
    return true;
}

// ---- iconv -------------------------------------------------------------------------------------

// iconv's name of a code page: "CP<n>" for the Windows and DOS pages, the ISO names for the rest.
std::string iconvName(UINT codePage)
{
    if (codePage == 20127)
        return "ASCII";
    if (codePage >= 28591 && codePage <= 28599)
        return "ISO-8859-" + std::to_string(codePage - 28590);
    if (codePage == 28603 || codePage == 28605)
        return "ISO-8859-" + std::to_string(codePage - 28590);
    return "CP" + std::to_string(codePage);
}

// Set when the calling thread's cache is gone: conversions made while the thread or the process
// ends (a log line written from a destructor) then open a descriptor of their own.
thread_local bool t_cacheDestroyed = false;

iconv_t openDescriptor(UINT codePage, bool toWide)
{
    const std::string page = iconvName(codePage);
    return toWide ? iconv_open("UTF-16LE", page.c_str()) : iconv_open(page.c_str(), "UTF-16LE");
}

const iconv_t kInvalidDescriptor = reinterpret_cast<iconv_t>(-1);

// The calling thread's iconv descriptors, closed when the thread ends.
class IconvCache {
public:
    IconvCache() = default;
    IconvCache(const IconvCache&) = delete;
    IconvCache& operator=(const IconvCache&) = delete;
    ~IconvCache()
    {
        for (auto& [key, cd] : descriptors_) {
            if (cd != kInvalidDescriptor)
                iconv_close(cd);
        }
        t_cacheDestroyed = true;
    }

    // The descriptor from the page to UTF-16LE (toWide) or back; kInvalidDescriptor for a page iconv lacks.
    iconv_t get(UINT codePage, bool toWide)
    {
        const auto key = std::make_pair(codePage, toWide);
        auto it = descriptors_.find(key);
        if (it == descriptors_.end())
            it = descriptors_.emplace(key, openDescriptor(codePage, toWide)).first;
        return it->second;
    }

private:
    std::map<std::pair<UINT, bool>, iconv_t> descriptors_;
};

// A descriptor for one conversion, in its initial shift state.
class Descriptor {
public:
    Descriptor(UINT codePage, bool toWide)
    {
        if (t_cacheDestroyed) {
            cd_ = openDescriptor(codePage, toWide);
            owned_ = true;
        } else {
            thread_local IconvCache cache;
            cd_ = cache.get(codePage, toWide);
        }
        if (valid())
            iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor()
    {
        if (owned_ && valid())
            iconv_close(cd_);
    }

    bool valid() const { return cd_ != kInvalidDescriptor; }
    iconv_t get() const { return cd_; }

private:
    iconv_t cd_ = kInvalidDescriptor;
    bool owned_ = false;
};

// Runs iconv over the input in chunks; at an input it cannot convert, `onError` decides how many
// input bytes to skip and what to emit instead (returning false fails the conversion).
template <typename OnError> bool runIconv(iconv_t cd, const char* in, size_t inBytes, std::string& out, OnError onError)
{
    char chunk[1024];
    char* src = const_cast<char*>(in);
    size_t left = inBytes;
    while (left > 0) {
        char* dst = chunk;
        size_t room = sizeof chunk;
        const size_t r = iconv(cd, &src, &left, &dst, &room);
        out.append(chunk, static_cast<size_t>(dst - chunk));
        if (r != static_cast<size_t>(-1))
            continue;
        if (errno == E2BIG)
            continue;
        size_t skip = 0;
        if (!onError(src, left, out, skip))
            return false;
        skip = std::min(std::max<size_t>(skip, 1), left);
        src += skip;
        left -= skip;
    }
    char* dst = chunk;
    size_t room = sizeof chunk;
    iconv(cd, nullptr, nullptr, &dst, &room);
    out.append(chunk, static_cast<size_t>(dst - chunk));
    return true;
}

bool checkArguments(const void* text, int length, const void* out, int outSize)
{
    if (!text || length == 0 || length < -1 || outSize < 0 || (outSize > 0 && !out)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    return true;
}

// Copies a converted text to the caller's buffer, or answers its size when outSize is 0.
template <typename T, typename S> int deliver(const S& converted, T* out, int outSize)
{
    if (converted.size() > static_cast<size_t>(INT32_MAX)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    const int size = static_cast<int>(converted.size());
    if (outSize == 0)
        return size;
    if (size > outSize) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::copy(converted.begin(), converted.end(), out);
    return size;
}

// The five bytes that page 1252 leaves undefined stand for the C1 controls of the same value on
// the device, both ways, so 8-bit text survives a round trip through wide text.
bool isCp1252Passthrough(unsigned value)
{
    return value == 0x81 || value == 0x8D || value == 0x8F || value == 0x90 || value == 0x9D;
}

// ---- single-byte pages ---------------------------------------------------------------------------

// The device decodes a single-byte page one byte at a time through its table. iconv's converters
// for some of these pages (1255, 1258) hold a character back to join it with a combining mark that
// may follow: fed a whole text, they compose characters the device keeps apart, and the
// replacement of an undefined byte overtakes the character held back. So each single-byte page is
// decoded through a table of its 256 bytes, asked of iconv one byte at a time.
struct ByteTable {
    bool singleByte = false;  // false: a page of several bytes per character
    std::array<char16_t, 256> units {};
    std::array<bool, 256> defined {};
};

std::unique_ptr<ByteTable> makeByteTable(UINT page)
{
    auto table = std::make_unique<ByteTable>();
    const std::string name = iconvName(page);
    const iconv_t cd = iconv_open("UTF-16LE", name.c_str());
    if (cd == kInvalidDescriptor)
        return table;
    table->singleByte = true;
    for (unsigned value = 0; value < 256 && table->singleByte; ++value) {
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        char byte = static_cast<char>(value);
        char* src = &byte;
        size_t left = 1;
        char out[16];
        char* dst = out;
        size_t room = sizeof out;
        if (iconv(cd, &src, &left, &dst, &room) == static_cast<size_t>(-1)) {
            // A byte that starts a longer sequence makes this a page of several bytes per character.
            if (errno != EILSEQ)
                table->singleByte = false;
            continue;
        }
        iconv(cd, nullptr, nullptr, &dst, &room);  // the character held back, if any
        if (dst - out != 2) {
            table->singleByte = false;
            continue;
        }
        table->units[value] =
                static_cast<char16_t>(static_cast<unsigned char>(out[0]) | (static_cast<unsigned char>(out[1]) << 8));
        table->defined[value] = true;
    }
    iconv_close(cd);
    if (page == 1252) {
        for (unsigned value = 0x80; value < 0xA0; ++value) {
            if (isCp1252Passthrough(value)) {
                table->units[value] = static_cast<char16_t>(value);
                table->defined[value] = true;
            }
        }
    }
    return table;
}

// The table of a page, made on first use and kept for the life of the process; null when the
// page is not a single-byte one (or iconv lacks it).
const ByteTable* singleByteTable(UINT page)
{
    struct Tables {
        std::mutex mutex;
        std::map<UINT, std::unique_ptr<ByteTable>> byPage;
    };
    // Never destroyed: conversions still run while the process ends (a log line from a destructor).
    static Tables* const tables = new Tables;
    std::lock_guard lock(tables->mutex);
    std::unique_ptr<ByteTable>& table = tables->byPage[page];
    if (!table)
        table = makeByteTable(page);
    return table->singleByte ? table.get() : nullptr;
}

bool decodeSingleBytes(const ByteTable& table, bool strict, const char* text, size_t length, std::u16string& result)
{
    result.reserve(length);
    for (size_t i = 0; i < length; ++i) {
        const auto value = static_cast<unsigned char>(text[i]);
        if (table.defined[value]) {
            result.push_back(table.units[value]);
        } else if (strict) {
            SetLastError(ERROR_NO_UNICODE_TRANSLATION);
            return false;
        } else {
            result.push_back(static_cast<char16_t>(platform::kReplacementCharacter));
        }
    }
    return true;
}

bool narrowToWide(UINT page, bool strict, const char* text, size_t length, std::u16string& result)
{
    if (page == CP_UTF8) {
        if (!decodeUtf8(text, length, strict, result)) {
            SetLastError(ERROR_NO_UNICODE_TRANSLATION);
            return false;
        }
        return true;
    }
    if (const ByteTable* table = singleByteTable(page))
        return decodeSingleBytes(*table, strict, text, length, result);
    const Descriptor cd(page, true);
    if (!cd.valid()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    std::string bytes;
    const bool ok = runIconv(cd.get(), text, length, bytes, [&](const char*, size_t, std::string& o, size_t& skip) {
        if (strict)
            return false;
        o.append("\xFD\xFF", 2);  // U+FFFD, little-endian
        skip = 1;
        return true;
    });
    if (!ok) {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return false;
    }
    result.reserve(bytes.size() / 2);
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        result.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                               (static_cast<unsigned char>(bytes[i + 1]) << 8)));
    }
    return true;
}

using platform::isHighSurrogate;
using platform::isLowSurrogate;

bool wideToNarrow(UINT page, const char16_t* text, size_t length, const char* defaultChar, bool* usedDefault,
                  std::string& result)
{
    const Descriptor cd(page, false);
    if (!cd.valid()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    std::string le;
    le.reserve(length * 2);
    for (size_t i = 0; i < length; ++i) {
        le.push_back(static_cast<char>(text[i] & 0xFF));
        le.push_back(static_cast<char>(text[i] >> 8));
    }
    const std::string replacement = defaultChar && *defaultChar ? std::string(defaultChar, 1) : std::string("?");
    runIconv(cd.get(), le.data(), le.size(), result, [&](const char* at, size_t left, std::string& o, size_t& skip) {
        // One replacement per character: a surrogate pair that the page lacks is one character.
        const auto unit = [&](size_t k) {
            return static_cast<char16_t>(static_cast<unsigned char>(at[2 * k]) |
                                         (static_cast<unsigned char>(at[2 * k + 1]) << 8));
        };
        skip = 2;
        if (page == 1252 && isCp1252Passthrough(unit(0))) {
            o.push_back(static_cast<char>(unit(0)));
            return true;
        }
        if (left >= 4 && isHighSurrogate(unit(0)) && isLowSurrogate(unit(1)))
            skip = 4;
        o += replacement;
        *usedDefault = true;
        return true;
    });
    return true;
}

}  // namespace

UINT GetACP()
{
    const platform::CodePageSource source = g_ansiSource.get();
    return source ? source() : 1252;
}

UINT GetOEMCP()
{
    const platform::CodePageSource source = g_oemSource.get();
    return source ? source() : 437;
}

namespace platform {
void setCodePageSources(CodePageSource ansi, CodePageSource oem)
{
    g_ansiSource.set(ansi);
    g_oemSource.set(oem);
}
}  // namespace platform

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR text, int length, LPWSTR out, int outUnits)
{
    if (!checkArguments(text, length, out, outUnits))
        return 0;
    const size_t n = length == -1 ? std::strlen(text) + 1 : static_cast<size_t>(length);
    std::u16string result;
    if (!narrowToWide(resolvePage(codePage), (flags & MB_ERR_INVALID_CHARS) != 0, text, n, result))
        return 0;
    return deliver(result, out, outUnits);
}

int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR text, int length, LPSTR out, int outBytes,
                        LPCSTR defaultChar, LPBOOL usedDefaultChar)
{
    (void)flags;
    if (!checkArguments(text, length, out, outBytes))
        return 0;
    const UINT page = resolvePage(codePage);
    const size_t n = length == -1 ? std::char_traits<char16_t>::length(text) + 1 : static_cast<size_t>(length);
    std::string result;
    if (page == CP_UTF8) {
        // UTF-8 has no default character; the device refuses one.
        if (defaultChar || usedDefaultChar) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        // A surrogate without its partner becomes U+FFFD.
        result = platform::utf16ToUtf8Lossy(std::u16string_view(text, n));
    } else {
        bool usedDefault = false;
        if (!wideToNarrow(page, text, n, defaultChar, &usedDefault, result))
            return 0;
        if (usedDefaultChar)
            *usedDefaultChar = usedDefault ? TRUE : FALSE;
    }
    return deliver(result, out, outBytes);
}
