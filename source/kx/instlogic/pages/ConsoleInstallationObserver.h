// Shows a run without a page: each new progress text as a line on the standard output, and the
// caller waits until the run (or a backup-only run) has ended.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "platform/base/CString.h"
#include "source/kx/instlogic/pages/InstallationObserver.h"

class PageInstallationLogic;

class ConsoleInstallationObserver : public InstallationObserver {
public:
    // Registers itself with the page logic (not owned, outlives it) and unregisters when it goes.
    explicit ConsoleInstallationObserver(PageInstallationLogic& logic);
    ~ConsoleInstallationObserver() override;
    ConsoleInstallationObserver(const ConsoleInstallationObserver&) = delete;
    ConsoleInstallationObserver& operator=(const ConsoleInstallationObserver&) = delete;

    // Starts the installation and waits for its end, at most `limitMs`: whether it succeeded
    // (false when no end came in time).
    bool run(std::uint64_t limitMs = kWaitLimitMs);
    static constexpr std::uint64_t kWaitLimitMs = 3000000;

    void setInstallRange(std::uint64_t total) override;
    void setInstallProgress(const CString& text, std::uint64_t done) override;
    void installEnded(bool succeeded, bool madeChanges, bool leaveWizard) override;
    void backupEnded(bool succeeded) override;

    void confirmAbort() override { }
    void setWaitingForDownload(bool) override { }
    void setDownloadProgress(const CString&, std::uint32_t) override { }
    void setDownloadSize(std::uint32_t) override { }
    void downloadEnded(bool) override { }
    void setSecondsRemaining(std::uint32_t, std::uint32_t) override { }
    void beginValidation() override { }
    void beginRedistributables(int) override { }
    void redistributableStarted(const CString&) override { }
    void redistributableEnded() override { }
    void refreshInstallProgress() override { }
    void endValidation() override { }
    void setStatusKind(int) override { }
    void restoreOnTop() override { }
    void setInstallPosition(const CString&, std::uint64_t) override { }
    void setBackupRange(std::uint64_t) override { }
    void setBackupPosition(const CString&, std::uint64_t) override { }

private:
    void finish(bool succeeded);

    PageInstallationLogic& logic_;
    std::mutex lock_;
    std::condition_variable ended_;
    bool done_ = false;
    bool result_ = false;
    CString lastText_;
};
