// Listeners for the package stage's tests: the stage's owner and the installation page, both
// recording what they hear as short texts in one list, with the page's answers scripted.
#pragma once

#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "platform/base/Utf8.h"
#include "source/kx/core/model/entries/PayloadEntry.h"
#include "source/kx/instlogic/engine/InstallationListener.h"
#include "source/kx/instlogic/engine/PackageStageListener.h"

// One object plays both listeners so that a single list shows the order of events across them.
// What is recorded is guarded by mutex_, so a test can poll events() while callbacks arrive from
// other threads.
class PackageStageRecorder : public PackageStageListener, public InstallationListener {
public:
    // Answers of the retry and skip questions, taken in order; no when none is left.
    std::deque<bool> retryAnswers;
    // Fill both queues before the downloads start: take() locks around them, but a test that
    // writes to them directly does not.
    std::deque<bool> skipAnswers;

    // Returns a copy made under the lock, which stays valid while further events are added. A
    // polling test has to call it again to see them.
    std::vector<std::string> events() const
    {
        std::lock_guard lock(mutex_);
        return events_;
    }
    std::vector<std::string> readyPaths() const
    {
        std::lock_guard lock(mutex_);
        return readyPaths_;
    }
    // The figure from the latest downloadMessage(), not a sum; 0 before the first one.
    std::uint64_t lastBytesDone() const
    {
        std::lock_guard lock(mutex_);
        return bytesDone_;
    }

    void onDownloadStarted(const std::shared_ptr<PayloadEntry>& entry, const PackageDownload&) override
    {
        add("started " + name(entry));
    }
    // Leaves no event, so the list does not depend on how many progress calls a transfer makes.
    void onDownloadProgress(std::uint64_t, std::uint64_t) override { }
    void onPackageReady(const std::shared_ptr<PayloadEntry>& entry, const CString& path) override
    {
        // add() locks mutex_ itself, so the lock for the path may only be taken afterwards;
        // std::mutex is not recursive and would deadlock.
        add("ready " + name(entry));
        std::lock_guard lock(mutex_);
        readyPaths_.push_back(platform::utf16ToUtf8Lossy(path.str()));
    }
    void onPackageSkipped(const std::shared_ptr<PayloadEntry>& entry) override { add("skipped " + name(entry)); }
    void onAllPackagesDone() override { add("all done"); }
    void onPackagesFailed() override { add("failed"); }

    void downloadsStarted(std::uint64_t total) override { add("total " + std::to_string(total)); }
    void downloadMessage(const CString&, std::uint64_t bytesDone) override
    {
        std::lock_guard lock(mutex_);
        bytesDone_ = bytesDone;
    }
    // Only the code enters the text, so code 3 gives "finished 3" whichever package it concerns.
    void downloadsFinished(int code, const PackageDownload*) override { add("finished " + std::to_string(code)); }
    bool askRetryFeatureDownload(const CString& name, int code) override
    {
        // The question is recorded before its answer is taken, so an unscripted one shows in the
        // list as well. For a feature P and code 3 the text is "retry? P 3".
        add("retry? " + platform::utf16ToUtf8Lossy(name.str()) + " " + std::to_string(code));
        return take(retryAnswers);
    }
    bool askSkipFeatureDownload(const CString& name) override
    {
        add("skip? " + platform::utf16ToUtf8Lossy(name.str()));
        return take(skipAnswers);
    }

    // The rest of the installation page is silent: notices leave no event, and the yes-or-no
    // questions are answered with no. A test that needs one of them recorded has to give it a body
    // here.
    void begin(std::uint64_t) override { }
    void onFile(const CString&, std::uint64_t) override { }
    void end() override { }
    void oldInstallationRemovalStarted() override { }
    void oldInstallationRemovalFinished() override { }
    void operationProgress(const CString&, std::uint32_t, std::uint32_t) override { }
    void packageCheckStarted() override { }
    void programRemovalStarted() override { }
    void wipeStarted() override { }
    void featureRemovalStarted() override { }
    void installerDownloadStarted() override { }
    void copyStarted() override { }
    void installStarted() override { }
    void rollbackStarted() override { }
    void featureRetryStarted() override { }
    void progressRewound(std::uint64_t) override { }
    void bytesCopied(const CString&, std::uint64_t) override { }
    void installSucceeded() override { }
    void installFailed(int) override { }
    void waitingForDownloads(bool) override { }
    bool askResumeInstall() override { return false; }
    bool askSkipFeatureInstall(const CString&) override { return false; }
    bool askRetryUninstall() override { return false; }
    bool askForceUninstall() override { return false; }
    bool askResumeUninstall(std::uint32_t, std::uint32_t) override { return false; }
    bool askRollback() override { return false; }
    void backupStarted(bool, std::uint32_t, std::uint32_t) override { }
    void backupProgress(const CString&, std::uint32_t, std::uint32_t) override { }
    void backupFinished(int, int) override { }
    void redistributablesStarted(int) override { }
    void redistributableStarted(const CString&) override { }
    void redistributableSucceeded() override { }
    void redistributablesFinished() override { }
    void installError(const CString&) override { }
    void remainingTime(std::uint32_t, std::uint32_t) override { }
    void registrationFailed(const CString&, bool) override { }

private:
    static std::string name(const std::shared_ptr<PayloadEntry>& entry)
    {
        return platform::utf16ToUtf8Lossy(entry->getName().str());
    }
    // Takes the lock itself, so callers must not hold it.
    void add(std::string event)
    {
        std::lock_guard lock(mutex_);
        events_.push_back(std::move(event));
    }
    // An empty queue means no, so a retry question that keeps coming back ends once the scripted
    // answers are used up.
    bool take(std::deque<bool>& answers)
    {
        std::lock_guard lock(mutex_);
        if (answers.empty())
            return false;
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }

    // Mutable because the const getters lock it too.
    mutable std::mutex mutex_;
    std::vector<std::string> events_;
    std::vector<std::string> readyPaths_;
    std::uint64_t bytesDone_ = 0;
};
