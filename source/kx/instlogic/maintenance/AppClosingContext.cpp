/*
 * Asks the device access to close programs that block files, over one session begun at the first
 * request and reused until end(). A device that refuses to begin is remembered as unavailable and
 * not asked again.
 */
#include "source/kx/instlogic/maintenance/AppClosingContext.h"

#include "source/kx/core/hal/HalPaths.h"
#include "zellibs/zelutils/log/Log.h"

AppClosingContext::AppClosingContext(std::shared_ptr<HalInterface> halOut) : hal_(std::move(halOut)) { }

AppClosingContext::~AppClosingContext()
{
    end();
}

bool AppClosingContext::closeLockingApps(const std::vector<LockingProcess>& processes)
{
    if (state_ == Unavailable)
        return false;
    if (state_ == NotBegun) {
        if (!hal_->beginAppClosing(handle_)) {
            LogPrintf(u"Programs holding files cannot be closed on this device");
            state_ = Unavailable;
            return false;
        }
        state_ = Active;
    }
    size_t added = 0;
    for (const LockingProcess& process : processes)
        if (hasExtension(process.fileName, u"exe") && hal_->addAppToClosing(handle_, 1, process))
            ++added;
    if (added == 0)
        return processes.empty();
    // Programs that could be added are closed even when others were not: with two of three added,
    // both are closed and the answer is still false.
    return hal_->closeApps(handle_) && added == processes.size();
}

void AppClosingContext::end()
{
    if (state_ != Active)
        return;
    hal_->finishAppClosing(handle_);
    hal_->endAppClosing(handle_);
    state_ = NotBegun;
    handle_ = 0;
}
