// The fixed answers of a run without a user interface and the log line behind each, to the byte.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kxinstlogic/LogCapture.h"
#include "source/kx/instlogic/engine/SilentInstallerQuestions.h"

// Puts a table of questions to the silent implementation and compares the returned number and the
// exact log lines of each. Every row wraps its call in a lambda, so questions with different
// parameters run through one loop. The file-exists question has a test of its own, because it also
// answers through a reference parameter that the table has no column for.
TEST(SilentInstallerQuestions, AnswersEachQuestionAndLogsItsFailure)
{
    SilentInstallerQuestions questions(nullptr);
    // Asking through the base reference means a row compiles only against what the interface
    // itself declares.
    InstallerQuestions& asked = questions;
    // Holds the leading stars only; each framed row adds the closing ones itself, so the error row
    // expects "********** Disk 100% full **********".
    const std::string framed = "********** ";
    struct Case {
        const char* what;
        // Converts what the lambda returns to int, so a question answered with true compares equal
        // to 1.
        std::function<int()> ask;
        int answer;
        // An empty list demands that nothing was logged. Lines are compared whole, so the full
        // stop that ends the files-in-use line and is missing from the reboot line counts.
        std::vector<std::string> lines;
    } cases[] = {
            {"exit", [&] { return asked.confirmExit(); }, 1, {}},
            {"downgrade", [&] { return asked.askDowngrade(u"1.0"); }, 1, {}},
            {"remove installed",
             [&] { return asked.askRemoveInstalled(u"App"); },
             1,
             {"App has already been installed. Continuing with the installation will remove it."}},
            {"proxy", [&] { return asked.askUseProxy(); }, 0, {"Proxy settings set for this device. Ignored."}},
            {"stop update search", [&] { return asked.askStopUpdateSearch(); }, 1, {}},
            {"offline", [&] { return asked.askProceedOffline(); }, 1, {}},
            {"download revision",
             [&] { return asked.askDownloadRevision(VersionNumber(std::vector<std::int32_t> {2})); },
             0,
             {}},
            {"revert revision",
             [&] { return asked.askRevertRevision(VersionNumber(std::vector<std::int32_t> {1})); },
             0,
             {}},
            {"update installer", [&] { return asked.askUpdateInstaller(); }, 1, {}},
            {"stop licence download", [&] { return asked.askStopEulaDownload(); }, 1, {}},
            {"retry download",
             [&] { return asked.askRetryFeatureDownload(u"Maps"); },
             0,
             {framed + "An error occurred while trying to download the feature: Maps **********"}},
            {"resume install",
             [&] { return asked.askResumeInstall(); },
             0,
             {framed + "An error occurred while trying to installing program's features **********"}},
            {"skip download", [&] { return asked.askSkipFeatureDownload(u"Maps"); }, 0, {}},
            {"skip install", [&] { return asked.askSkipFeatureInstall(u"Maps"); }, 0, {}},
            {"retry uninstall",
             [&] { return asked.askRetryUninstall(); },
             0,
             {framed + "An error occurred while trying to uninstall program's features **********"}},
            {"force uninstall",
             [&] { return asked.askForceUninstall(); },
             0,
             {framed + "An error occurred while trying to uninstall the program. **********"}},
            {"resume uninstall",
             [&] { return asked.askResumeUninstall(); },
             0,
             {framed + "An error occurred while trying to uninstall the program. Device not connected. **********"}},
            {"rollback",
             [&] { return asked.askRollback(); },
             1,
             {framed + "An error occurred while upgrading the program. Rolling back... **********"}},
            {"files in use",
             [&] { return asked.askFilesInUse({u"app.exe"}, false); },
             InstallerQuestions::kFilesInUseIgnore,
             {"System reboot is required to finalize the installation."}},
            {"reboot",
             [&] { return asked.askReboot(); },
             0,
             {"System reboot is required to finalize the installation"}},
            {"pc version", [&] { return asked.askInstallPcVersion(); }, 1, {}},
            {"error message",
             [&] {
                 // The percent sign shows that the text is not used as a printf format, where "%
                 // f" would be read as a conversion. The -1 comes from the lambda, not from
                 // showMessage, so this row really tests the log line.
                 asked.showMessage(u"Disk 100% full", InstallerQuestions::kError);
                 return -1;
             },
             -1,
             {framed + "Disk 100% full **********"}},
            {"warning message",
             [&] {
                 // The same call with kWarning expects the bare text: the stars depend on the kind
                 // of message.
                 asked.showMessage(u"Careful", InstallerQuestions::kWarning);
                 return -1;
             },
             -1,
             {"Careful"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Created anew for each row and before the question is asked, so the lines compared below
        // belong to this question alone.
        LogCapture log;
        // EXPECT rather than ASSERT lets a wrong answer still show its log lines and the remaining
        // rows still run.
        EXPECT_EQ(c.ask(), c.answer);
        EXPECT_EQ(log.lines(), c.lines);
    }
}

// The flag starts as false, so the true found at the end can only have been set by the call. The
// returned kFileSkip settles this one file; the flag extends that answer to the later ones.
TEST(SilentInstallerQuestions, SkipsAnExistingFileForEveryLaterOne)
{
    SilentInstallerQuestions questions(nullptr);
    bool applyToAll = false;
    EXPECT_EQ(questions.askFileExists(u"\\App\\a.dll", applyToAll), InstallerQuestions::kFileSkip);
    EXPECT_TRUE(applyToAll);
}
