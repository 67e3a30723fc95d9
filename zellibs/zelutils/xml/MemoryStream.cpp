/*
 * Reads and writes move one shared position, so what was just written can be read only after
 * rewind. Writes change the caller's vector directly.
 */
#include "zellibs/zelutils/xml/MemoryStream.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

MemoryStream::MemoryStream(std::vector<BYTE>& data, bool readOnly) : data_(data), readOnly_(readOnly) { }

bool MemoryStream::read(void* buffer, DWORD count, DWORD* counter)
{
    // The owner may have shrunk the vector below the position; the test keeps the subtraction from
    // wrapping.
    size_t available = position_ < data_.size() ? data_.size() - position_ : 0;
    DWORD moved = static_cast<DWORD>(std::min<size_t>(count, available));
    if (counter)
        *counter += moved;
    if (moved == 0)
        return false;
    std::memcpy(buffer, data_.data() + position_, moved);
    position_ += moved;
    return true;
}

bool MemoryStream::write(const void* bytes, DWORD count, DWORD* counter)
{
    if (readOnly_)
        return false;
    // Added in 64 bits, as a 32-bit sum could wrap and pass.
    if (static_cast<std::uint64_t>(position_) + count > UINT32_MAX)
        return false;
    if (count == 0)
        return true;
    size_t end = static_cast<size_t>(position_) + count;
    // With 10 bytes, position 8 and count 4, the data grows to 12: two bytes are overwritten, two
    // appended.
    if (data_.size() < end)
        data_.resize(end);
    std::memcpy(data_.data() + position_, bytes, count);
    position_ += count;
    if (counter)
        *counter += count;
    return true;
}

bool MemoryStream::size(DWORD* out)
{
    if (data_.size() > UINT32_MAX)
        return false;
    *out = static_cast<DWORD>(data_.size());
    return true;
}

void MemoryStream::rewind()
{
    position_ = 0;
}
