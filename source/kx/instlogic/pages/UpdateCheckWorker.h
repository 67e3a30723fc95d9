// The online part of the prerequisite checks without a page on screen (the silent run and the
// check for updates): it stands in for the page as the logic's observer, starts the bulletin
// download and waits on the caller's thread for the downloads to end, starting the installer or
// language downloads the logic offers on the way.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "source/kx/instlogic/pages/PrerequisiteObserver.h"

class PagePrerequisitesLogic;

class UpdateCheckWorker : public PrerequisiteObserver {
public:
    // How long a wait for the next report may last before the run gives up.
    static constexpr int kWaitMs = 8000;
    // The download result before any report.
    static constexpr std::int32_t kNoResult = 5;

    // Becomes the logic's observer; the logic is not owned and outlives the worker.
    explicit UpdateCheckWorker(PagePrerequisitesLogic& logic);
    // Stops observing the logic.
    ~UpdateCheckWorker() override;
    UpdateCheckWorker(const UpdateCheckWorker&) = delete;
    UpdateCheckWorker& operator=(const UpdateCheckWorker&) = delete;

    // True when the downloads ended with code 0. Each report wakes the wait once; a wait of
    // `waitMs` without a report ends the run with the result reported so far.
    bool run(int waitMs = kWaitMs);
    bool isInstallerUpdateOffered() const;
    // The code of a failed run that the check for updates exits with; never changed here.
    std::int32_t getSecondCode() const { return 0; }
    std::int32_t getResultCode() const;

    void downloadAdvanced(std::uint64_t kb) override;
    void downloadsFinished(int code) override;
    void updateAvailable(bool languages) override;

private:
    void wake();

    PagePrerequisitesLogic& logic_;
    mutable std::mutex mutex_;
    std::condition_variable wakeUp_;
    bool woken_ = false;
    bool done_ = false;
    bool installerRequested_ = false;
    bool languagesRequested_ = false;
    bool installerOffered_ = false;
    std::int32_t result_ = kNoResult;
};
