// UTF-8 and UTF-16 conversions of the platform: host names and files are UTF-8, device text is
// UTF-16. Every UTF-8 codec of the platform goes through these.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

constexpr char32_t kReplacementCharacter = 0xFFFD;

constexpr bool isHighSurrogate(char32_t u)
{
    return u >= 0xD800 && u <= 0xDBFF;
}
constexpr bool isLowSurrogate(char32_t u)
{
    return u >= 0xDC00 && u <= 0xDFFF;
}
constexpr bool isSurrogate(char32_t u)
{
    return u >= 0xD800 && u <= 0xDFFF;
}

// One code point (U+0000 to U+10FFFF, not a surrogate) written in the given form: into `bytes`
// (room for 4) or `units` (room for 2), giving the count written (0 for a value past U+10FFFF),
// or appended to a string.
int encodeUtf8(char32_t cp, char* bytes);
int encodeUtf16(char32_t cp, char16_t* units);
void appendUtf8(char32_t cp, std::string& out);
void appendUtf16(char32_t cp, std::u16string& out);

// Decodes the UTF-8 sequence at text[pos] (pos < size). On success `cp` is its code point and
// pos moves past it. An ill-formed sequence (a bad lead byte, a sequence cut short, an overlong
// form, an encoded surrogate, a value past U+10FFFF) gives false, and pos moves past its maximal
// ill-formed part, which a lossy reader replaces with one U+FFFD.
bool decodeUtf8(std::string_view text, size_t& pos, char32_t& cp);

// Decodes the UTF-16 at text[pos] (pos < size): a surrogate pair or a single unit. A surrogate
// without its partner gives false with `cp` the unit itself; pos moves past what was read.
bool decodeUtf16(std::u16string_view text, size_t& pos, char32_t& cp);

// Strict conversions: false on the first ill-formed sequence or lone surrogate (`out` then holds
// what came before it).
bool utf8ToUtf16(std::string_view text, std::u16string& out);
bool utf16ToUtf8(std::u16string_view text, std::string& out);

// Lossy conversion, for diagnostics and host names: each lone surrogate becomes U+FFFD.
std::string utf16ToUtf8Lossy(std::u16string_view text);

}  // namespace platform
