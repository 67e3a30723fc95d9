// An entry decoded into a byte vector that the caller owns. The vector takes at most the announced
// size; a stream without a recorded size grows it up to kMemorySinkLimit.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "source/kx/instlogic/archive/LimitedEntrySink.h"

class MemoryEntrySink : public LimitedEntrySink {
public:
    // Whole packages are held in memory, so the bound is generous; a larger announced size is
    // refused: every later write and the end then fail.
    static constexpr std::uint64_t kMemorySinkLimit = std::uint64_t(1) << 30;

    // `limit` lowers the bound for data whose real size is small (a downloaded bulletin).
    explicit MemoryEntrySink(std::vector<std::uint8_t>& bytes, std::uint64_t limit = kMemorySinkLimit)
        : LimitedEntrySink(std::min(limit, kMemorySinkLimit)), bytes_(bytes)
    {
    }

protected:
    // Empties the vector. Memory is reserved for at most the first 16 MiB: a size that the
    // stream merely claims never reserves more than that.
    void started(std::uint64_t size, bool accepted) override;
    bool take(DWORD count, const std::uint8_t* bytes) override;

private:
    std::vector<std::uint8_t>& bytes_;
};
