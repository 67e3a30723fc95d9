/*
 * Settles every question at once with a constant, so a run with nobody at the screen does not wait
 * on it. Apart from the existing-file answer, each method writes its log line first, since the log
 * is then the one trace of a question nobody saw. No method keeps state or calls another.
 */
#include "source/kx/instlogic/engine/SilentInstallerQuestions.h"

#include "source/kx/instlogic/engine/InstallTrace.h"

bool SilentInstallerQuestions::askRemoveInstalled(const CString& programName)
{
    traceLog(programName + u" has already been installed. Continuing with the installation will remove it.");
    return true;
}

bool SilentInstallerQuestions::askUseProxy()
{
    traceLog(u"Proxy settings set for this device. Ignored.");
    return false;
}

int SilentInstallerQuestions::askFileExists(const CString&, bool& applyToAll)
{
    // Nothing is logged here, and the unnamed path shows that the answer is the same for any file.
    applyToAll = true;
    return kFileSkip;
}

bool SilentInstallerQuestions::askRetryFeatureDownload(const CString& feature)
{
    traceFailureFramed(CString(u"An error occurred while trying to download the feature: ") + feature);
    // The answer is constant, so true could repeat a failing download without end.
    return false;
}

bool SilentInstallerQuestions::askResumeInstall()
{
    traceLogFramed(u"An error occurred while trying to installing program's features");
    return false;
}

bool SilentInstallerQuestions::askRetryUninstall()
{
    traceLogFramed(u"An error occurred while trying to uninstall program's features");
    return false;
}

bool SilentInstallerQuestions::askForceUninstall()
{
    traceLogFramed(u"An error occurred while trying to uninstall the program.");
    return false;
}

bool SilentInstallerQuestions::askResumeUninstall()
{
    traceLogFramed(u"An error occurred while trying to uninstall the program. Device not connected.");
    return false;
}

bool SilentInstallerQuestions::askRollback()
{
    traceLogFramed(u"An error occurred while upgrading the program. Rolling back...");
    // Among the failure questions this one alone is answered with true.
    return true;
}

int SilentInstallerQuestions::askFilesInUse(const std::vector<CString>&, bool)
{
    traceLog(u"System reboot is required to finalize the installation.");
    return kFilesInUseIgnore;
}

bool SilentInstallerQuestions::askReboot()
{
    traceLog(u"System reboot is required to finalize the installation");
    return false;
}
