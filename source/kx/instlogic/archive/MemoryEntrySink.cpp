/*
 * Collects an entry in the caller's vector; the base class checks the bound before it calls take,
 * so take appends without a check.
 */
#include "source/kx/instlogic/archive/MemoryEntrySink.h"

#include <algorithm>

namespace {

constexpr std::uint64_t kInitialReserve = std::uint64_t(16) << 20;

}  // namespace

void MemoryEntrySink::started(std::uint64_t size, bool accepted)
{
    bytes_.clear();
    // The reservation is only a head start, and insert grows the vector beyond it.
    if (accepted)
        bytes_.reserve(static_cast<size_t>(std::min(size, kInitialReserve)));
}

bool MemoryEntrySink::take(DWORD count, const std::uint8_t* bytes)
{
    bytes_.insert(bytes_.end(), bytes, bytes + count);
    return true;
}
