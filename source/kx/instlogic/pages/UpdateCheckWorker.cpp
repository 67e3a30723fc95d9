/*
 * Turns the logic's reports into one blocking call. run starts the bulletin download and waits,
 * while reports from other threads set flags under mutex_ and wake it. It then starts the
 * requested installer or language downloads itself, until downloadsFinished or a silence ends the
 * loop. The logic must outlive the worker, which is its observer until destroyed.
 */
#include "source/kx/instlogic/pages/UpdateCheckWorker.h"

#include <chrono>

#include "source/kx/instlogic/pages/PagePrerequisitesLogic.h"
#include "zellibs/zelutils/log/Log.h"

UpdateCheckWorker::UpdateCheckWorker(PagePrerequisitesLogic& logic) : logic_(logic)
{
    logic_.setObserver(this);
}

UpdateCheckWorker::~UpdateCheckWorker()
{
    // Only its own registration is withdrawn; an observer set since then stays.
    if (logic_.getObserver() == this)
        logic_.setObserver(nullptr);
}

bool UpdateCheckWorker::run(int waitMs)
{
    std::unique_lock<std::mutex> lock(mutex_);
    done_ = false;
    lock.unlock();
    logic_.startBulletinDownload();
    lock.lock();
    while (!done_) {
        // Each wake-up is taken once, so a silence of waitMs ends the run after any report.
        if (!wakeUp_.wait_for(lock, std::chrono::milliseconds(waitMs), [this] { return woken_; })) {
            LogPrintf(u"The update check heard nothing for %d ms", waitMs);
            break;
        }
        woken_ = false;
        if (done_)
            break;
        if (installerRequested_) {
            installerRequested_ = false;
            // The lock is released around the call, since reports that arrive meanwhile need
            // mutex_.
            lock.unlock();
            logic_.startInstallerDownload();
            lock.lock();
        } else if (languagesRequested_) {
            languagesRequested_ = false;
            lock.unlock();
            logic_.startLanguageDownloads();
            lock.lock();
        }
    }
    done_ = true;
    return result_ == 0;
}

bool UpdateCheckWorker::isInstallerUpdateOffered() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return installerOffered_;
}

std::int32_t UpdateCheckWorker::getResultCode() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return result_;
}

void UpdateCheckWorker::wake()
{
    // The wait tests this flag, so a report that comes before the waiting begins is not lost.
    // Callers hold mutex_.
    woken_ = true;
    wakeUp_.notify_all();
}

void UpdateCheckWorker::downloadAdvanced(std::uint64_t)
{
    std::lock_guard<std::mutex> lock(mutex_);
    wake();
}

void UpdateCheckWorker::downloadsFinished(int code)
{
    std::lock_guard<std::mutex> lock(mutex_);
    done_ = true;
    result_ = code;
    wake();
}

void UpdateCheckWorker::updateAvailable(bool languages)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (languages) {
        languagesRequested_ = true;
    } else {
        installerRequested_ = true;
        installerOffered_ = true;
    }
    wake();
}
