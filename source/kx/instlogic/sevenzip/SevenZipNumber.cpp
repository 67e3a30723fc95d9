/*
 * Converts between 64-bit values and the 7z variable-length form of one to nine bytes; the two
 * functions are inverses.
 */
#include "source/kx/instlogic/sevenzip/SevenZipNumber.h"

void appendSevenZipNumber(std::vector<std::uint8_t>& out, std::uint64_t value)
{
    // n bytes after the first cover 7n + 7 bits; 8 bytes cover all 64.
    unsigned n = 0;
    while (n < 8 && (value >> (7 * n + 7)) != 0)
        ++n;
    // For 300 (0x12C), n is 1: the leading ones are 0x80, the top bits 0x01, so the bytes are 0x81
    // 0x2C.
    const unsigned leadingOnes = n == 8 ? 0xFF : (0xFF00u >> n) & 0xFF;
    const std::uint8_t topBits = n >= 7 ? 0 : static_cast<std::uint8_t>(value >> (8 * n));
    out.push_back(static_cast<std::uint8_t>(leadingOnes | topBits));
    for (unsigned i = 0; i < n; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

bool readSevenZipNumber(const std::uint8_t* data, size_t size, size_t& position, std::uint64_t& value)
{
    if (position >= size)
        return false;
    const std::uint8_t first = data[position];
    unsigned n = 0;
    while (n < 8 && (first & (0x80u >> n)) != 0)
        ++n;
    if (size - position - 1 < n)
        return false;
    std::uint64_t result = 0;
    for (unsigned i = 0; i < n; ++i)
        result |= std::uint64_t(data[position + 1 + i]) << (8 * i);
    // With 7 or 8 following bytes the first byte holds no value bits, and for 8 the shift by 64
    // would be undefined.
    if (n < 7)
        result |= std::uint64_t(first & ((0x80u >> n) - 1)) << (8 * n);
    value = result;
    position += 1 + n;
    return true;
}
