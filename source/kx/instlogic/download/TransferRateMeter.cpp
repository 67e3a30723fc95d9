/*
 * Holds a sliding window of samples and their byte sum, so a rate needs no walk over them. The
 * span runs from the oldest start to the newest end, pauses included.
 */
#include "source/kx/instlogic/download/TransferRateMeter.h"

namespace {

constexpr DWORD kWindowMs = 39999;
constexpr DWORD kMinimumSpanMs = 5000;

}  // namespace

void TransferRateMeter::addSample(DWORD startTick, DWORD endTick, std::uint64_t bytes)
{
    // Unsigned differences keep the order right across the tick count's wrap.
    while (!samples_.empty() && static_cast<DWORD>(endTick - samples_.front().endTick) > kWindowMs) {
        sum_ -= samples_.front().bytes;
        samples_.pop_front();
    }
    samples_.push_back({startTick, endTick, bytes});
    sum_ += bytes;
}

std::uint64_t TransferRateMeter::rate() const
{
    if (samples_.empty())
        return 0;
    const DWORD span = samples_.back().endTick - samples_.front().startTick;
    if (span < kMinimumSpanMs)
        return 0;
    // 12345678 bytes over 5000 ms give 2469135, shown as 2460000.
    const std::uint64_t rate = sum_ * 1000 / span;
    if (rate <= 1000)
        return rate;
    if (rate <= 10000)
        return rate / 1000 * 1000;
    return rate / 10000 * 10000;
}
