// How the installer logic asks the user and tells the user something. The wizard answers through
// dialogs; silent runs answer every question with a fixed choice. Yes/no questions answer true for
// yes.
#pragma once

#include <vector>

#include "platform/base/CString.h"
#include "source/kx/core/model/VersionNumber.h"

class InstallerController;

class InstallerQuestions {
public:
    // Answers of askFileExists.
    static constexpr int kFileSkip = 0;
    static constexpr int kFileOverwrite = 1;
    static constexpr int kFileRename = 2;
    // Answers of askFilesInUse.
    static constexpr int kFilesInUseIgnore = 0;
    static constexpr int kFilesInUseRetry = 1;
    static constexpr int kFilesInUseExit = 2;
    // Kinds of showMessage.
    static constexpr int kInformation = 0;
    static constexpr int kWarning = 1;
    static constexpr int kError = 2;

    InstallerQuestions() = default;
    virtual ~InstallerQuestions() = default;
    InstallerQuestions(const InstallerQuestions&) = delete;
    InstallerQuestions& operator=(const InstallerQuestions&) = delete;

    // The controller the questions speak for; not owned, empty until set.
    void setOwner(InstallerController* owner) { owner_ = owner; }
    InstallerController* getOwner() const { return owner_; }

    virtual bool confirmExit() = 0;
    virtual bool askDowngrade(const CString& version) = 0;
    virtual bool askRemoveInstalled(const CString& programName) = 0;
    virtual bool askUseProxy() = 0;
    virtual bool askStopUpdateSearch() = 0;
    virtual bool askProceedOffline() = 0;
    virtual bool askDownloadRevision(const VersionNumber& revision) = 0;
    virtual bool askRevertRevision(const VersionNumber& revision) = 0;
    virtual bool askUpdateInstaller() = 0;
    // kFileOverwrite, kFileSkip or kFileRename; applyToAll asks the same answer for later files.
    virtual int askFileExists(const CString& path, bool& applyToAll) = 0;
    virtual bool askStopEulaDownload() = 0;
    // false aborts the installation.
    virtual bool askRetryFeatureDownload(const CString& feature) = 0;
    // false aborts the installation.
    virtual bool askResumeInstall() = 0;
    virtual bool askSkipFeatureDownload(const CString& feature) = 0;
    virtual bool askSkipFeatureInstall(const CString& feature) = 0;
    virtual bool askRetryUninstall() = 0;
    virtual bool askForceUninstall() = 0;
    virtual bool askResumeUninstall() = 0;
    virtual bool askRollback() = 0;
    // kFilesInUseIgnore, kFilesInUseRetry or kFilesInUseExit.
    virtual int askFilesInUse(const std::vector<CString>& lockingProcesses, bool noExit) = 0;
    virtual bool askReboot() = 0;
    // Errors go to the log framed, other kinds as a plain line.
    virtual void showMessage(const CString& text, int kind);
    virtual bool askInstallPcVersion() = 0;

private:
    InstallerController* owner_ = nullptr;
};
