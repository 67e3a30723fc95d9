/*
 * Hands out a bounded stretch of an open file while keeping its running checksum; drain goes
 * through read as well, so bytes that a decoder left over are still counted.
 */
#include "source/kx/instlogic/archive/FileRangeInStream.h"

#include <algorithm>
#include <vector>

namespace {

constexpr DWORD kDrainChunk = 65536;

}  // namespace

std::int32_t FileRangeInStream::read(std::uint8_t* buffer, DWORD count)
{
    // The last bound keeps the count within the signed result. With 5 bytes remaining, a request
    // for 64 asks for 5.
    const auto ask = static_cast<DWORD>(std::min<std::uint64_t>({count, remaining_, 0x7FFFFFFFu}));
    if (ask == 0)
        return 0;
    const std::int32_t got = hal_.read(file_, buffer, ask);
    if (got <= 0)
        return got < 0 ? -1 : 0;
    const auto delivered = std::min(static_cast<DWORD>(got), ask);
    adler_.update(delivered, buffer);
    remaining_ -= delivered;
    return static_cast<std::int32_t>(delivered);
}

bool FileRangeInStream::drain()
{
    std::vector<std::uint8_t> buffer(static_cast<size_t>(std::min<std::uint64_t>(remaining_, kDrainChunk)));
    while (remaining_ > 0) {
        if (read(buffer.data(), static_cast<DWORD>(buffer.size())) <= 0)
            return false;
    }
    return true;
}

DWORD FileRangeInStream::checksum()
{
    // Finished on a copy, so that the running sum can go on with later reads.
    Adler32 copy = adler_;
    return copy.final();
}
