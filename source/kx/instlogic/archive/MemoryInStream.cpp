/*
 * Copies a buffer out piece by piece, advancing the pointer as the remaining count falls; the
 * buffer must outlive the stream.
 */
#include "source/kx/instlogic/archive/MemoryInStream.h"

#include <algorithm>
#include <cstring>

std::int32_t MemoryInStream::read(std::uint8_t* buffer, DWORD count)
{
    const auto n = static_cast<DWORD>(std::min<std::uint64_t>({count, remaining_, 0x7FFFFFFFu}));
    if (n == 0)
        return 0;
    std::memcpy(buffer, bytes_, n);
    bytes_ += n;
    remaining_ -= n;
    return static_cast<std::int32_t>(n);
}
