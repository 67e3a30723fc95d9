/*
 * Hands bytes on first, so the sum and count follow only success.
 */
#include "source/kx/instlogic/archive/ChecksumWriteStream.h"

bool ChecksumWriteStream::write(DWORD count, const std::uint8_t* bytes)
{
    if (!target_.write(count, bytes))
        return false;
    adler_.update(count, bytes);
    count_ += count;
    return true;
}
