/*
 * Serves a vector from a moving position; at its end, reads still succeed, with delivered set to
 * 0.
 */
#include "source/kx/instlogic/archive/MemoryReadStream.h"

#include <algorithm>
#include <cstring>

bool MemoryReadStream::read(DWORD count, std::uint8_t* buffer, DWORD& delivered)
{
    // Clamped so that the subtraction cannot wrap below zero.
    const size_t left = bytes_.size() - std::min(position_, bytes_.size());
    delivered = static_cast<DWORD>(std::min<size_t>(count, left));
    if (delivered > 0)
        std::memcpy(buffer, bytes_.data() + position_, delivered);
    position_ += delivered;
    return true;
}
