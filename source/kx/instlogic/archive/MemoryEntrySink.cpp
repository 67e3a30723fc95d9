#include "source/kx/instlogic/archive/MemoryEntrySink.h"

#include <algorithm>

#include "zellibs/zelutils/log/Log.h"

namespace {

constexpr std::uint64_t kInitialReserve = std::uint64_t(16) << 20;

}  // namespace

void MemoryEntrySink::begin(std::uint64_t size)
{
    bytes_.clear();
    announced_ = size;
    begun_ = true;
    failed_ = size != kEntrySizeUnknown && size > limit_;
    if (failed_) {
        LogPrintf(u"Entry of %I64u bytes refused: more than %I64u fit in memory", size, limit_);
        return;
    }
    bytes_.reserve(static_cast<size_t>(std::min(size, kInitialReserve)));
}

bool MemoryEntrySink::write(DWORD count, const std::uint8_t* bytes)
{
    if (!begun_ || failed_)
        return false;
    const std::uint64_t limit = announced_ == kEntrySizeUnknown ? limit_ : announced_;
    if (count > limit - bytes_.size()) {
        LogPrintf(u"Entry longer than its %I64u bytes: %u more refused after %I64u", limit, count,
                  static_cast<std::uint64_t>(bytes_.size()));
        failed_ = true;
        return false;
    }
    bytes_.insert(bytes_.end(), bytes, bytes + count);
    return true;
}

bool MemoryEntrySink::end()
{
    if (!begun_ || failed_)
        return false;
    return announced_ == kEntrySizeUnknown || bytes_.size() == announced_;
}
