// Text helpers of the OS layer: UTF-8 (host names, files) to and from UTF-16 (device text),
// and the device's case-blind comparison of names.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Strict conversions: false for invalid input (lone surrogates, bad UTF-8 sequences).
bool utf8ToUtf16(std::string_view text, std::u16string& out);
bool utf16ToUtf8(std::u16string_view text, std::string& out);
// Lossy conversion for diagnostics: invalid units become U+FFFD.
std::string utf16ToUtf8Lossy(std::u16string_view text);

// Name comparison as the device does it: each UTF-16 unit folded with the device's case mapping.
bool equalNoCase(std::u16string_view a, std::u16string_view b);
std::u16string foldCase(std::u16string_view text);

}  // namespace platform
