/*
 * Converts between code points, UTF-8 bytes and UTF-16 units. The string conversions walk their
 * input with a decoder that advances a shared position and hand each code point to the matching
 * append function, which encodes into a small stack buffer. Strictness sits in the decoders, while
 * the encoders check only the upper limit, so a surrogate passed to them is encoded like any other
 * value.
 */
#include "platform/base/Utf8.h"

namespace platform {

int encodeUtf8(char32_t cp, char* bytes)
{
    if (cp < 0x80) {
        bytes[0] = static_cast<char>(cp);
        return 1;
    }
    // Two bytes hold 11 bits: U+00E9 gives 0xC0 | 3 = C3, then 0x80 | 0x29 = A9.
    if (cp < 0x800) {
        bytes[0] = static_cast<char>(0xC0 | (cp >> 6));
        bytes[1] = static_cast<char>(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        bytes[0] = static_cast<char>(0xE0 | (cp >> 12));
        bytes[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        bytes[2] = static_cast<char>(0x80 | (cp & 0x3F));
        return 3;
    }
    if (cp <= 0x10FFFF) {
        bytes[0] = static_cast<char>(0xF0 | (cp >> 18));
        bytes[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        bytes[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        bytes[3] = static_cast<char>(0x80 | (cp & 0x3F));
        return 4;
    }
    return 0;
}

int encodeUtf16(char32_t cp, char16_t* units)
{
    if (cp < 0x10000) {
        units[0] = static_cast<char16_t>(cp);
        return 1;
    }
    if (cp > 0x10FFFF)
        return 0;
    units[0] = static_cast<char16_t>(0xD800 | ((cp - 0x10000) >> 10));
    // The low half needs no subtraction because 0x10000 has its low ten bits clear: U+1F600 gives
    // D83D, then DC00 | 0x200 = DE00.
    units[1] = static_cast<char16_t>(0xDC00 | (cp & 0x3FF));
    return 2;
}

void appendUtf8(char32_t cp, std::string& out)
{
    char bytes[4];
    out.append(bytes, static_cast<size_t>(encodeUtf8(cp, bytes)));
}

void appendUtf16(char32_t cp, std::u16string& out)
{
    char16_t units[2];
    out.append(units, static_cast<size_t>(encodeUtf16(cp, units)));
}

bool decodeUtf8(std::string_view text, size_t& pos, char32_t& cp)
{
    const auto byte = [&](size_t at) { return static_cast<unsigned char>(text[at]); };
    const unsigned char lead = byte(pos);
    if (lead < 0x80) {
        cp = lead;
        ++pos;
        return true;
    }
    // The range of the second byte narrows for E0, ED, F0 and F4 so that overlong forms, encoded
    // surrogates and values past U+10FFFF stop at that byte.
    int need = 0;
    unsigned char lo = 0x80;
    unsigned char hi = 0xBF;
    cp = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        need = 1;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        need = 2;
        cp = lead & 0x0F;
        if (lead == 0xE0)
            lo = 0xA0;
        if (lead == 0xED)
            hi = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        need = 3;
        cp = lead & 0x07;
        if (lead == 0xF0)
            lo = 0x90;
        if (lead == 0xF4)
            hi = 0x8F;
    }
    // A lead byte that matched no range leaves need at 0, so the loop is skipped, pos moves by one
    // and the result is false.
    size_t next = pos + 1;
    int got = 0;
    // A byte out of range is not consumed, so the next call starts on it: E2 82 41 fails with pos
    // at 41, which then decodes as "A".
    while (got < need && next < text.size() && byte(next) >= lo && byte(next) <= hi) {
        cp = (cp << 6) | (byte(next) & 0x3F);
        ++next;
        ++got;
        // Only the second byte has a narrowed range; later ones take the full 80 to BF.
        lo = 0x80;
        hi = 0xBF;
    }
    pos = next;
    return need != 0 && got == need;
}

bool decodeUtf16(std::u16string_view text, size_t& pos, char32_t& cp)
{
    cp = text[pos++];
    if (!isSurrogate(cp))
        return true;
    if (isHighSurrogate(cp) && pos < text.size() && isLowSurrogate(text[pos])) {
        // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
        cp = 0x10000 + ((cp - 0xD800) << 10) + (static_cast<char32_t>(text[pos]) - 0xDC00);
        ++pos;
        return true;
    }
    return false;
}

bool utf8ToUtf16(std::string_view text, std::u16string& out)
{
    out.clear();
    // Enough for the whole result, since no UTF-8 sequence yields more units than it has bytes.
    out.reserve(text.size());
    for (size_t pos = 0; pos < text.size();) {
        char32_t cp;
        if (!decodeUtf8(text, pos, cp))
            return false;
        appendUtf16(cp, out);
    }
    return true;
}

namespace {

bool toUtf8(std::u16string_view text, std::string& out, bool lossy)
{
    out.clear();
    // Only a lower bound: a single unit can take three bytes, and the string then grows.
    out.reserve(text.size());
    for (size_t pos = 0; pos < text.size();) {
        char32_t cp;
        if (!decodeUtf16(text, pos, cp)) {
            if (!lossy)
                return false;
            cp = kReplacementCharacter;
        }
        appendUtf8(cp, out);
    }
    return true;
}

}  // namespace

bool utf16ToUtf8(std::u16string_view text, std::string& out)
{
    return toUtf8(text, out, false);
}

std::string utf16ToUtf8Lossy(std::u16string_view text)
{
    std::string out;
    // The result can be ignored because a lossy run has no failing path.
    toUtf8(text, out, true);
    return out;
}

}  // namespace platform
