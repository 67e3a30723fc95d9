// Little-endian integers in byte buffers, as the payload archive and the package stream store them.
#pragma once

#include <cstdint>
#include <vector>

// Needs two readable bytes but no alignment, since they are combined one by one: 34 12 gives
// 0x1234 whatever the machine's byte order.
inline std::uint16_t loadLe16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

inline std::uint32_t loadLe32(const std::uint8_t* p)
{
    // Each byte is widened before its shift, because a promoted int shifted by 24 would reach the
    // sign bit from 0x80 upwards.
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

inline std::uint64_t loadLe64(const std::uint8_t* p)
{
    // The high half is widened first, as a 32-bit value cannot be shifted by 32.
    return static_cast<std::uint64_t>(loadLe32(p)) | (static_cast<std::uint64_t>(loadLe32(p + 4)) << 32);
}

inline void storeLe32(std::uint8_t* p, std::uint32_t value)
{
    // Lowest byte first: 0x12345678 is stored as 78 56 34 12.
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

inline void storeLe64(std::uint8_t* p, std::uint64_t value)
{
    storeLe32(p, static_cast<std::uint32_t>(value));
    storeLe32(p + 4, static_cast<std::uint32_t>(value >> 32));
}

inline void appendLe16(std::vector<std::uint8_t>& out, std::uint16_t value)
{
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

inline void appendLe32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

inline void appendLe64(std::vector<std::uint8_t>& out, std::uint64_t value)
{
    // Low half first, so that loadLe64 reads the same value back.
    appendLe32(out, static_cast<std::uint32_t>(value));
    appendLe32(out, static_cast<std::uint32_t>(value >> 32));
}
