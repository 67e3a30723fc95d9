// An installation listener for tests: records the reports it gets as lines and answers the
// questions from its fields.
#pragma once

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "source/kx/instlogic/engine/InstallationListener.h"

// Takes the reports of a run and keeps a chosen part of them for checks after it, while answering
// the run's questions at once and without a user. Reports that mark a stage go as names into a
// list guarded by a mutex; answers, question counters and the last byte count are atomics. The run
// may therefore call from its own thread while the test reads. A test sets the answers before
// start(), and a listener that is used for several runs goes on adding to the same list.
class InstallationTestListener : public InstallationListener {
public:
    // Returns a copy made under the lock, so the caller can compare it while a run still adds
    // lines.
    std::vector<std::string> lines() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return lines_;
    }
    // Searches for the whole line, not for a part of it, and works on a copy, so the lock is not
    // held during the search.
    bool saw(const std::string& line) const
    {
        const auto all = lines();
        return std::find(all.begin(), all.end(), line) != all.end();
    }

    // The answers start as no: without further settings a failed copy is neither resumed nor
    // skipped.
    std::atomic<bool> resumeAnswer {false};
    std::atomic<bool> skipAnswer {false};
    std::atomic<bool> rollbackAnswer {false};
    std::atomic<int> resumeAsked {0};
    std::atomic<int> skipAsked {0};
    std::atomic<std::uint64_t> lastBytes {0};

    // Reports with an empty body leave no line. This keeps the exact lists that tests compare free
    // of entries that depend on the number of files.
    void begin(std::uint64_t) override { }
    void onFile(const CString&, std::uint64_t) override { }
    void end() override { }
    void oldInstallationRemovalStarted() override { add("oldInstallationRemovalStarted"); }
    void oldInstallationRemovalFinished() override { add("oldInstallationRemovalFinished"); }
    void operationProgress(const CString&, std::uint32_t, std::uint32_t) override { }
    void packageCheckStarted() override { add("packageCheckStarted"); }
    void programRemovalStarted() override { add("programRemovalStarted"); }
    void wipeStarted() override { add("wipeStarted"); }
    void featureRemovalStarted() override { add("featureRemovalStarted"); }
    void installerDownloadStarted() override { add("installerDownloadStarted"); }
    void copyStarted() override { add("copyStarted"); }
    void installStarted() override { add("installStarted"); }
    void rollbackStarted() override { add("rollbackStarted"); }
    void featureRetryStarted() override { add("featureRetryStarted"); }
    void progressRewound(std::uint64_t) override { }
    void downloadsStarted(std::uint64_t) override { }
    void downloadMessage(const CString&, std::uint64_t) override { }
    void downloadsFinished(int, const PackageDownload*) override { }
    bool askRetryFeatureDownload(const CString&, int) override { return false; }
    bool askSkipFeatureDownload(const CString&) override { return false; }
    // Overwritten by each report, so after the run it holds the last value and not a sum.
    void bytesCopied(const CString&, std::uint64_t bytes) override { lastBytes = bytes; }
    void installSucceeded() override { add("installSucceeded"); }
    void installFailed(int) override { add("installFailed"); }
    void waitingForDownloads(bool) override { }
    // Counted whatever the answer is, so a test can tell a question answered no from one not
    // asked. It adds no line to the list.
    bool askResumeInstall() override
    {
        ++resumeAsked;
        return resumeAnswer;
    }
    bool askSkipFeatureInstall(const CString&) override
    {
        ++skipAsked;
        return skipAnswer;
    }
    bool askRetryUninstall() override { return false; }
    bool askForceUninstall() override { return false; }
    bool askResumeUninstall(std::uint32_t, std::uint32_t) override { return false; }
    // Unlike the resume and skip questions, this one is recorded as a line and has no counter.
    bool askRollback() override
    {
        add("askRollback");
        return rollbackAnswer;
    }
    void backupStarted(bool, std::uint32_t, std::uint32_t) override { }
    void backupProgress(const CString&, std::uint32_t, std::uint32_t) override { }
    void backupFinished(int, int) override { add("backupFinished"); }
    void redistributablesStarted(int) override { }
    void redistributableStarted(const CString&) override { }
    void redistributableSucceeded() override { }
    void redistributablesFinished() override { }
    void installError(const CString&) override { }
    void remainingTime(std::uint32_t, std::uint32_t) override { }
    void registrationFailed(const CString&, bool) override { }

private:
    void add(const std::string& line)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        lines_.push_back(line);
    }
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};
