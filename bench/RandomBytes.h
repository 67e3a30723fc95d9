// Reproducible random input for the benchmarks.
#pragma once

#include <cstddef>
#include <random>
#include <vector>

// Draws one generator value per byte, so equal seeds give equal prefixes whatever the size.
inline std::vector<unsigned char> randomBytes(size_t size, unsigned seed)
{
    std::vector<unsigned char> bytes(size);
    std::mt19937 rng(seed);
    // The cast keeps the low 8 bits of each draw.
    for (unsigned char& b : bytes)
        b = static_cast<unsigned char>(rng());
    return bytes;
}
