// The questions of a run with a user interface: every yes/no question is a message box owned by
// the wizard's current page (or the wizard), the file questions are the installer's small dialogs,
// and messages are information, warning or error boxes. Where no box can take input (no view and
// no test shows them) every question gets the answer of a run without windows.
#pragma once

#include <mutex>

#include "platform/base/WinTypes.h"
#include "platform/ui/UiTypes.h"
#include "source/kx/instlogic/engine/SilentInstallerQuestions.h"

class CInstallerWizard;

class WizardQuestions : public SilentInstallerQuestions {
public:
    WizardQuestions() : SilentInstallerQuestions(nullptr) { }

    // The wizard that owns the boxes while it runs; null clears it. Not owned.
    void setParentDialog(CInstallerWizard* wizard);
    CInstallerWizard* getParentDialog() const;

    bool confirmExit() override;
    bool askDowngrade(const CString& version) override;
    bool askRemoveInstalled(const CString& programName) override;
    bool askUseProxy() override;
    bool askStopUpdateSearch() override;
    bool askProceedOffline() override;
    bool askDownloadRevision(const VersionNumber& revision) override;
    bool askRevertRevision(const VersionNumber& revision) override;
    bool askUpdateInstaller() override;
    int askFileExists(const CString& path, bool& applyToAll) override;
    bool askStopEulaDownload() override;
    bool askRetryFeatureDownload(const CString& feature) override;
    bool askResumeInstall() override;
    bool askSkipFeatureDownload(const CString& feature) override;
    bool askSkipFeatureInstall(const CString& feature) override;
    bool askRetryUninstall() override;
    bool askForceUninstall() override;
    bool askResumeUninstall() override;
    bool askRollback() override;
    int askFilesInUse(const std::vector<CString>& lockingProcesses, bool noExit) override;
    bool askReboot() override;
    void showMessage(const CString& text, int kind, bool shortCaption = true) override;
    bool askInstallPcVersion() override;

    // The box every question and message goes through: the caption, then the owner (the wizard's
    // page, the wizard, or before the wizard the foreground window made the message parent).
    int askUser(const CString& text, UINT style, bool shortCaption);

private:
    // A yes/no question with the question icon: true for Yes.
    bool askYesNo(const CString& text);
    // The page the wizard shows, else the wizard; null without a wizard. Read under the lock, the
    // window handle alone is kept.
    HWND wizardOwner() const;
    // The owner of a dialog: the wizard's page or the wizard (above); without a wizard, the installer's
    // window found by its class or else the foreground window, made the message parent too.
    HWND findOwner() const;

    mutable std::mutex mutex_;
    CInstallerWizard* parentDialog_ = nullptr;
};
