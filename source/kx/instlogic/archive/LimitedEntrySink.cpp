/*
 * Guards the storage of a derived sink: begin settles the bound, write checks it before handing
 * bytes to take, and end compares the totals. A refusal lasts until the next begin.
 */
#include "source/kx/instlogic/archive/LimitedEntrySink.h"

#include "zellibs/zelutils/log/Log.h"

void LimitedEntrySink::begin(std::uint64_t size)
{
    announced_ = size;
    taken_ = 0;
    begun_ = true;
    failed_ = size != kEntrySizeUnknown && size > limit_;
    started(size, !failed_);
    if (failed_)
        LogPrintf(u"Entry of %I64u bytes refused: more than %I64u fit in memory", size, limit_);
}

bool LimitedEntrySink::write(DWORD count, const std::uint8_t* bytes)
{
    if (!begun_ || failed_)
        return false;
    const std::uint64_t limit = announced_ == kEntrySizeUnknown ? limit_ : announced_;
    // Subtracting avoids overflow, as taken_ never exceeds limit: with a limit of 10 and 8 taken,
    // 2 more bytes pass and 3 are refused.
    if (count > limit - taken_) {
        LogPrintf(u"Entry longer than its %I64u bytes: %u more refused after %I64u", limit, count, taken_);
        failed_ = true;
        return false;
    }
    if (!take(count, bytes)) {
        failed_ = true;
        return false;
    }
    taken_ += count;
    return true;
}

bool LimitedEntrySink::end()
{
    if (!begun_ || failed_)
        return false;
    return announced_ == kEntrySizeUnknown || taken_ == announced_;
}
