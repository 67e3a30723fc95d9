#include "source/kx/installer/WizardQuestions.h"

void WizardQuestions::setParentDialog(CInstallerWizard* wizard)
{
    std::lock_guard lock(mutex_);
    parentDialog_ = wizard;
}

CInstallerWizard* WizardQuestions::getParentDialog() const
{
    std::lock_guard lock(mutex_);
    return parentDialog_;
}

bool WizardQuestions::confirmExit() { return SilentInstallerQuestions::confirmExit(); }
bool WizardQuestions::askDowngrade(const CString& v) { return SilentInstallerQuestions::askDowngrade(v); }
bool WizardQuestions::askRemoveInstalled(const CString& n) { return SilentInstallerQuestions::askRemoveInstalled(n); }
bool WizardQuestions::askUseProxy() { return SilentInstallerQuestions::askUseProxy(); }
bool WizardQuestions::askStopUpdateSearch() { return SilentInstallerQuestions::askStopUpdateSearch(); }
bool WizardQuestions::askProceedOffline() { return SilentInstallerQuestions::askProceedOffline(); }
bool WizardQuestions::askDownloadRevision(const VersionNumber& r) { return SilentInstallerQuestions::askDownloadRevision(r); }
bool WizardQuestions::askRevertRevision(const VersionNumber& r) { return SilentInstallerQuestions::askRevertRevision(r); }
bool WizardQuestions::askUpdateInstaller() { return SilentInstallerQuestions::askUpdateInstaller(); }
int WizardQuestions::askFileExists(const CString& p, bool& a) { return SilentInstallerQuestions::askFileExists(p, a); }
bool WizardQuestions::askStopEulaDownload() { return SilentInstallerQuestions::askStopEulaDownload(); }
bool WizardQuestions::askRetryFeatureDownload(const CString& f) { return SilentInstallerQuestions::askRetryFeatureDownload(f); }
bool WizardQuestions::askResumeInstall() { return SilentInstallerQuestions::askResumeInstall(); }
bool WizardQuestions::askSkipFeatureDownload(const CString& f) { return SilentInstallerQuestions::askSkipFeatureDownload(f); }
bool WizardQuestions::askSkipFeatureInstall(const CString& f) { return SilentInstallerQuestions::askSkipFeatureInstall(f); }
bool WizardQuestions::askRetryUninstall() { return SilentInstallerQuestions::askRetryUninstall(); }
bool WizardQuestions::askForceUninstall() { return SilentInstallerQuestions::askForceUninstall(); }
bool WizardQuestions::askResumeUninstall() { return SilentInstallerQuestions::askResumeUninstall(); }
bool WizardQuestions::askRollback() { return SilentInstallerQuestions::askRollback(); }
int WizardQuestions::askFilesInUse(const std::vector<CString>& p, bool n) { return SilentInstallerQuestions::askFilesInUse(p, n); }
bool WizardQuestions::askReboot() { return SilentInstallerQuestions::askReboot(); }
void WizardQuestions::showMessage(const CString& t, int k, bool s) { SilentInstallerQuestions::showMessage(t, k, s); }
bool WizardQuestions::askInstallPcVersion() { return SilentInstallerQuestions::askInstallPcVersion(); }
int WizardQuestions::askUser(const CString&, UINT, bool) { return 2; }
bool WizardQuestions::askYesNo(const CString&) { return false; }
HWND WizardQuestions::wizardOwner() const { return nullptr; }
HWND WizardQuestions::findOwner() const { return nullptr; }
