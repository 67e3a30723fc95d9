/*
 * Converts between UTF-8 and UTF-16 one code point at a time, and folds and compares names one
 * UTF-16 unit at a time. decodeUtf8 and appendUtf8 handle single characters; the strict and lossy
 * conversions to UTF-8 share toUtf8 and differ only in what a lone surrogate does. When a strict
 * conversion returns false, out holds just the part converted before the bad input, so callers
 * must not use it as a result.
 */
#include "platform/os/device/OsText.h"

#include "platform/base/CString.h"

namespace platform {

namespace {

// Decodes one UTF-8 sequence at text[i]; returns the code point or -1 (and advances i).
long decodeUtf8(std::string_view text, size_t& i)
{
    const auto byte = [&](size_t at) { return static_cast<unsigned char>(text[at]); };
    const unsigned lead = byte(i);
    if (lead < 0x80) {
        ++i;
        return static_cast<long>(lead);
    }
    size_t extra = 0;
    unsigned long cp = 0;
    unsigned long minimum = 0;
    if ((lead & 0xE0) == 0xC0) { extra = 1; cp = lead & 0x1F; minimum = 0x80; }
    else if ((lead & 0xF0) == 0xE0) { extra = 2; cp = lead & 0x0F; minimum = 0x800; }
    else if ((lead & 0xF8) == 0xF0) { extra = 3; cp = lead & 0x07; minimum = 0x10000; }
    else return -1;
    if (i + extra >= text.size())
        return -1;
    // Each continuation byte adds six bits: E2 82 AC starts with cp 2, which becomes 0x82 and then
    // 0x20AC.
    for (size_t k = 1; k <= extra; ++k) {
        const unsigned next = byte(i + k);
        if ((next & 0xC0) != 0x80)
            return -1;
        cp = (cp << 6) | (next & 0x3F);
    }
    // The minimum rejects overlong forms, such as C0 80 for 0, so each character has one accepted
    // spelling. Surrogate values belong to UTF-16 alone and are refused too.
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return -1;
    i += extra + 1;
    return static_cast<long>(cp);
}

void appendUtf8(unsigned long cp, std::string& out)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

bool toUtf8(std::u16string_view text, std::string& out, bool lossy)
{
    out.clear();
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned long cp = text[i];
        // The bound test comes before the next unit is read; a high surrogate that ends the text
        // falls to the branch below as a lone one.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00u);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            if (!lossy)
                return false;
            cp = 0xFFFD;
        }
        appendUtf8(cp, out);
    }
    return true;
}

}  // namespace

bool utf8ToUtf16(std::string_view text, std::u16string& out)
{
    out.clear();
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const long cp = decodeUtf8(text, i);
        if (cp < 0)
            return false;
        if (cp >= 0x10000) {
            // For U+1F600, v is 0xF600: its top ten bits give 0xD83D and its low ten bits 0xDE00.
            const unsigned long v = static_cast<unsigned long>(cp) - 0x10000;
            out += static_cast<char16_t>(0xD800 + (v >> 10));
            out += static_cast<char16_t>(0xDC00 + (v & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return true;
}

bool utf16ToUtf8(std::u16string_view text, std::string& out) { return toUtf8(text, out, false); }

std::string utf16ToUtf8Lossy(std::u16string_view text)
{
    std::string out;
    toUtf8(text, out, true);
    return out;
}

std::u16string foldCase(std::u16string_view text)
{
    std::u16string out(text);
    for (char16_t& ch : out)
        ch = towupperDevice(ch);
    return out;
}

bool equalNoCase(std::u16string_view a, std::u16string_view b)
{
    // Folding replaces one unit with one unit, so texts of different lengths can never match.
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i] && towupperDevice(a[i]) != towupperDevice(b[i]))
            return false;
    }
    return true;
}

}  // namespace platform
