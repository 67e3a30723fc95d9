// What the page-logic tests share: questions that record what was asked and shown and answer
// from their fields, and a journal of lines that fakes of the page dialogs write to.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "platform/base/Utf8.h"
#include "source/kx/instlogic/engine/SilentInstallerQuestions.h"

// Records what the code under test asks and shows as lines of text, and answers its questions from
// one flag. Each question appends a line to the journal, with the feature name turned into UTF-8
// by pageText, and returns the answer field. Messages go to the same journal, so their order among
// the questions is kept. The journal locks on each call and the answer is atomic, so a test may
// read or change them while a run asks on another thread.
inline std::string pageText(const CString& text)
{
    return platform::utf16ToUtf8Lossy(text.GetString());
}

// Lines written from any thread.
class ReportJournal {
public:
    void add(const std::string& line)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        lines_.push_back(line);
    }
    // Returns a copy made under the lock, so the caller can walk it while other threads add lines.
    std::vector<std::string> lines() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return lines_;
    }
    void clear()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        lines_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

class PageQuestions : public SilentInstallerQuestions {
public:
    explicit PageQuestions(InstallerController* owner) : SilentInstallerQuestions(owner) { }

    bool askRetryFeatureDownload(const CString& feature) override
    {
        return record("retryDownload " + pageText(feature));
    }
    bool askSkipFeatureDownload(const CString& feature) override { return record("skipDownload " + pageText(feature)); }
    bool askResumeInstall() override { return record("resumeInstall"); }
    bool askSkipFeatureInstall(const CString& feature) override { return record("skipInstall " + pageText(feature)); }
    bool askRetryUninstall() override { return record("retryUninstall"); }
    bool askForceUninstall() override { return record("forceUninstall"); }
    bool askResumeUninstall() override { return record("resumeUninstall"); }
    bool askRollback() override { return record("rollback"); }
    bool askReboot() override { return record("reboot"); }
    // The flag is dropped: text "Done" of kind 2 becomes "message 2 Done".
    void showMessage(const CString& text, int kind, bool) override
    {
        journal.add("message " + std::to_string(kind) + " " + pageText(text));
    }

    ReportJournal journal;
    std::atomic<bool> answer {true};

private:
    bool record(const std::string& question)
    {
        journal.add(question);
        return answer;
    }
};
