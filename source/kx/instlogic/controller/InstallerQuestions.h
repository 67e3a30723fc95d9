// How the installer logic asks the user and tells the user something. The wizard answers through
// dialogs; silent runs answer every question with a fixed choice. Yes/no questions answer true for
// yes.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/base/CString.h"
#include "source/kx/core/model/VersionNumber.h"

class InstallerController;

// The narrow template translated, then "{1}", "{2}" and "{3}" filled.
CString translateAndFormat3(const char* pattern, const CString& a, const CString& b, const CString& c);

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
    // Errors go to the log framed, other kinds as a plain line. The short caption names the
    // program by its short name on small screens.
    virtual void showMessage(const CString& text, int kind, bool shortCaption = true);
    virtual bool askInstallPcVersion() = 0;

    // The caption of the installer's messages: "<program> Installer".
    CString getCaption(bool shortName) const;
    // The program's name; "Program" without a controller.
    CString getProgramNameText() const;

    // The fixed messages: each shows its translated text with the short caption.
    void showError(const CString& text);
    void showMustUninstallProgram();
    void showUpdateServerFailed();
    void showBackupInvalid();
    void showBackupMissingConfiguration();
    void showBackupInvalidConfiguration();
    void showBackupIncompatible();
    void showBackupForFutureVersion();
    void showPostInstallFailed();
    void showCustomActionError(const CString& action, int code, const CString& errorText);
    void showUninstallFailed(const CString& item);
    void showMustUninstall(const CString& item);
    void showInstallFailed(const CString& name, const CString& errorText);
    void showNoWriteRights();
    // Registering shows a warning; an unregistration error is only logged.
    void showRegistrationError(const CString& name, bool registering);
    void showNotEnoughSpace(std::uint64_t bytes, const CString& storageName);

private:
    InstallerController* owner_ = nullptr;
};
