// An entry decoded into a byte vector that the caller owns. The vector takes at most the announced
// size; a stream without a recorded size grows it up to kMemorySinkLimit.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "source/kx/instlogic/archive/EntrySink.h"

class MemoryEntrySink : public EntrySink {
public:
    // Whole packages are held in memory, so the bound is generous; a larger announced size is
    // refused: every later write and the end then fail.
    static constexpr std::uint64_t kMemorySinkLimit = std::uint64_t(1) << 30;

    // `limit` lowers the bound for data whose real size is small (a downloaded bulletin).
    explicit MemoryEntrySink(std::vector<std::uint8_t>& bytes, std::uint64_t limit = kMemorySinkLimit)
        : bytes_(bytes), limit_(std::min(limit, kMemorySinkLimit)) { }

    // Empties the vector. Memory is reserved for at most the first 16 MiB: a size that the
    // stream merely claims never reserves more than that.
    void begin(std::uint64_t size) override;
    // False beyond the announced size (or the limit), after a refused size, and before begin.
    bool write(DWORD count, const std::uint8_t* bytes) override;
    // True when every announced byte arrived; for an unrecorded size, when nothing was refused.
    bool end() override;

private:
    std::vector<std::uint8_t>& bytes_;
    std::uint64_t limit_;
    std::uint64_t announced_ = 0;
    bool begun_ = false;
    bool failed_ = false;
};
