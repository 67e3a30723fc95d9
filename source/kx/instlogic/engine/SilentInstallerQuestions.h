// The answers of a run without a user interface: every question gets a fixed choice, and the
// failures behind the questions are written to the log. The controller starts with these until
// the wizard puts its own in their place.
#pragma once

#include "source/kx/instlogic/controller/InstallerQuestions.h"

class SilentInstallerQuestions : public InstallerQuestions {
public:
    explicit SilentInstallerQuestions(InstallerController* owner) { setOwner(owner); }

    bool confirmExit() override { return true; }
    bool askDowngrade(const CString&) override { return true; }
    bool askRemoveInstalled(const CString& programName) override;
    bool askUseProxy() override;
    bool askStopUpdateSearch() override { return true; }
    bool askProceedOffline() override { return true; }
    bool askDownloadRevision(const VersionNumber&) override { return false; }
    bool askRevertRevision(const VersionNumber&) override { return false; }
    bool askUpdateInstaller() override { return true; }
    // Skip, for this file and every later one.
    int askFileExists(const CString& path, bool& applyToAll) override;
    bool askStopEulaDownload() override { return true; }
    bool askRetryFeatureDownload(const CString& feature) override;
    bool askResumeInstall() override;
    bool askSkipFeatureDownload(const CString&) override { return false; }
    bool askSkipFeatureInstall(const CString&) override { return false; }
    bool askRetryUninstall() override;
    bool askForceUninstall() override;
    bool askResumeUninstall() override;
    bool askRollback() override;
    // Locked files are left as they are; a reboot finishes the installation.
    int askFilesInUse(const std::vector<CString>& lockingProcesses, bool noExit) override;
    bool askReboot() override;
    bool askInstallPcVersion() override { return true; }
};
