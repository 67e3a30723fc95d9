/*
 * Passes an operation's reports and questions on to the run's cancel test and listener. An empty
 * cancel function counts as not cancelled, and a null listener drops reports and lets the
 * operation keep trying.
 */
#include "source/kx/instlogic/maintenance/RemovalProgress.h"

#include "source/kx/instlogic/engine/InstallationListener.h"

RemovalProgress::RemovalProgress(std::function<bool()> cancelled, InstallationListener* listener)
    : cancelled_(std::move(cancelled)), listener_(listener)
{
}

bool RemovalProgress::isCancelled()
{
    return cancelled_ && cancelled_();
}

void RemovalProgress::reportProgress(const CString& text, DWORD percent, DWORD detail)
{
    if (listener_ != nullptr)
        listener_->operationProgress(text, percent, detail);
}

bool RemovalProgress::askResume()
{
    return listener_ == nullptr || listener_->askResumeUninstall(0, 0);
}
