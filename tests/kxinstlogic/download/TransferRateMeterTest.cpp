/*
 * Feeds timed samples to a fresh TransferRateMeter for each row and checks the rate it reports
 * afterwards, including its rounding, its time window and the wrap of the 32-bit tick count.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "source/kx/instlogic/download/TransferRateMeter.h"

namespace {

// One addSample() call: start and end in milliseconds of the tick count, and the bytes moved
// between them.
struct Sample {
    DWORD start;
    DWORD end;
    std::uint64_t bytes;
};

TEST(TransferRateMeter, RatesOverTheLastFortySecondsRoundedSteady)
{
    // For example, 617280 bytes in 5000 ms are 123456 per second, reported as 120000. In the wrap
    // row the ticks run from 4096 before zero to 904 after it, again 5000 ms, so 50000 bytes give
    // 10000.
    struct Case {
        const char* what;
        std::vector<Sample> samples;
        std::uint64_t rate;
    } cases[] = {
            {"nothing yet", {}, 0},
            {"less than five seconds", {{0, 0, 1000}, {4999, 4999, 1000}}, 0},
            {"800 per second as it is", {{0, 0, 0}, {10000, 10000, 8000}}, 800},
            {"1000 as it is", {{0, 0, 0}, {10000, 10000, 10000}}, 1000},
            {"2500 down to thousands", {{0, 0, 0}, {10000, 10000, 25000}}, 2000},
            {"10000 down to thousands", {{0, 0, 0}, {5000, 5000, 50000}}, 10000},
            {"123456 down to ten thousands", {{0, 0, 0}, {5000, 5000, 617280}}, 120000},
            // The first sample ended 40000 ms before the last: it is dropped with its bytes.
            {"old samples dropped", {{0, 0, 1000000}, {30000, 30000, 0}, {40000, 40000, 300000}}, 30000},
            {"39999 ms back still counts", {{1, 1, 1000000}, {40000, 40000, 0}}, 20000},
            {"across the tick count's wrap", {{0xFFFFF000u, 0xFFFFF000u, 0}, {0x00000388u, 0x00000388u, 50000}}, 10000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TransferRateMeter meter;
        for (const Sample& s : c.samples)
            meter.addSample(s.start, s.end, s.bytes);
        EXPECT_EQ(meter.rate(), c.rate);
    }
}

}  // namespace
