// What the backup tests share.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The bytes of a document written in the test.
inline std::vector<std::uint8_t> documentBytes(const std::string& text)
{
    return std::vector<std::uint8_t>(text.begin(), text.end());
}
