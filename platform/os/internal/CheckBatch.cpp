/*
 * Keeps one set of check results per thread, living exactly as long as its outermost batch.
 */
#include "platform/os/internal/CheckBatch.h"

#include <optional>

namespace platform {

namespace {

thread_local std::optional<CheckBatch::Checks> t_checks;

}  // namespace

CheckBatch::CheckBatch(Notifications notifications) : outermost_(!t_checks)
{
    if (outermost_) {
        t_checks.emplace();
        // AsLastRead presets the flag as if the read were already made, so walks skip it.
        t_checks->notificationsRead = notifications == Notifications::AsLastRead;
    }
}

CheckBatch::~CheckBatch()
{
    if (outermost_)
        t_checks.reset();
}

CheckBatch::Checks* CheckBatch::current()
{
    return t_checks ? &*t_checks : nullptr;
}

}  // namespace platform
