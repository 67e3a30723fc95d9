// The payload archive's checksum: Adler-32 sums, returned with the first sum in the high half
// and the second in the low half (the other way round from the zlib convention), as the archive
// stores them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/base/WinTypes.h"

class Adler32 {
public:
    Adler32() { init(); }

    void init();
    void update(size_t count, const void* bytes);
    // (first sum << 16) | second sum; the sums start again from 1 and 0.
    DWORD final();

private:
    std::uint32_t first_ = 1;
    std::uint32_t second_ = 0;
};
