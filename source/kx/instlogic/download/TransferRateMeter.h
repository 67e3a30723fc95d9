// The transfer rate of the downloads, in bytes per second over the last 40 seconds of samples,
// rounded so that the figure shown stays steady.
#pragma once

#include <cstdint>
#include <deque>

#include "platform/base/WinTypes.h"

class TransferRateMeter {
public:
    // A piece of `bytes` received between two tick counts (milliseconds; the count may wrap).
    // Samples that ended more than 39999 ms before this one are dropped first.
    void addSample(DWORD startTick, DWORD endTick, std::uint64_t bytes);
    // 0 until the samples span at least 5000 ms; above 1000 rounded down to thousands, above
    // 10000 to ten thousands.
    std::uint64_t rate() const;

private:
    struct Sample {
        DWORD startTick;
        DWORD endTick;
        std::uint64_t bytes;
    };
    std::deque<Sample> samples_;
    std::uint64_t sum_ = 0;
};
