// The bytes of UTF-16 text as a little-endian file holds them (no byte order mark).
#pragma once

#include <string>
#include <string_view>

inline std::string utf16le(std::u16string_view text)
{
    std::string bytes;
    bytes.reserve(text.size() * 2);
    for (char16_t unit : text) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    return bytes;
}
