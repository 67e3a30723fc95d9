// The run's backup steps: a create_backup run writes the archive through the installation
// process, a successful installation in full-backup mode puts it back (a backup that does not open
// is a failed restore), and a cancel that comes before a step starts still stops it.
#include <gtest/gtest.h>

#include "common/PeerProgram.h"
#include "kxinstlogic/backup/FullBackupTestSupport.h"
#include "kxinstlogic/engine/InstallationTestListener.h"
#include "platform/base/Utf8.h"
#include "source/kx/instlogic/archive/PayloadArchive.h"
#include "source/kx/instlogic/controller/WizardPages.h"
#include "source/kx/instlogic/engine/InstallationProcess.h"
#include "source/kx/instlogic/engine/InstallationSteps.h"
#include "zellibs/zelutils/log/FailureReason.h"

namespace {

// Runs the backup and restore steps against a scratch device. One test goes through a whole
// InstallationProcess to write the archive; the others call InstallationSteps directly, which
// needs setServices with a controller before a step is called. Results come back in two ways: a
// backup gives a FullBackupWriter code, while a restore leaves its result in the controller and,
// on failure, a text in the shared failure reason.
const char* const kSettings = R"(<?xml version="1.0" encoding="utf-8"?>
<Backup><Groups>
  <Option name="Jobs"><ItemDesc folder-mobile="\Data\Jobs" include-filter="*.job"/></Option>
</Groups></Backup>
)";

// Keeps the code of each backupFinished call in order, so a test can see both the result and how
// often it was reported.
class CodeListener : public InstallationTestListener {
public:
    void backupFinished(int code, int) override { codes.push_back(code); }
    std::vector<int> codes;
};

}  // namespace

TEST(BackupSteps, ABackupRunWritesTheArchiveAndAnInstallationRestoresIt)
{
    BackupDevice device;
    device.write(u"\\Data\\Jobs\\a.job", "first");
    auto controller = device.controller(kSettings);
    controller->setWizardMode(WIZARD_MODE_FULL_BACKUP);
    PayloadArchive archive(device.hal);
    InstallationSteps steps;
    CodeListener listener;
    {
        // The archive, the listener and the steps are declared outside this block, so they outlive
        // the process that uses them.
        InstallationProcess process(*controller, archive, &listener, steps);
        process.start();
        // The run works on its own after start(); its state and the listener's codes are read only
        // once join() has returned.
        process.join();
        EXPECT_EQ(process.getState(), InstallationProcess::Done);
    }
    // Comparing the whole vector also proves that the end of the backup was reported exactly once.
    EXPECT_EQ(listener.codes, std::vector<int> {FullBackupWriter::kDone});
    ASSERT_TRUE(device.exists(BackupDevice::kArchive));

    // The file now differs from the one in the archive, so the restore meets a conflict and has to
    // ask; the prepared answer is to overwrite, for all files.
    device.write(u"\\Data\\Jobs\\a.job", "changed by the user");
    auto restoring = device.controller();
    restoring->setFullBackupPath(BackupDevice::kArchive);
    device.questions->answer = AnsweringQuestions::kFileOverwrite;
    device.questions->applyAll = true;
    InstallationSteps restoreSteps;
    restoreSteps.setServices(restoring.get());
    restoreSteps.restoreFullBackup(nullptr);
    EXPECT_EQ(device.read(u"\\Data\\Jobs\\a.job"), "first");
    EXPECT_EQ(restoring->getRestoreResult(), InstallerController::kRestoreDone);
}

TEST(BackupSteps, ACancelBeforeTheStepStopsItAndKeepsThePreviousBackup)
{
    BackupDevice device;
    device.write(u"\\Data\\Jobs\\a.job", "data");
    device.write(BackupDevice::kArchive, "the previous backup");
    auto controller = device.controller(kSettings);
    InstallationSteps steps;
    steps.setServices(controller.get());
    // The cancel comes while no step is running, so it has to be remembered until one starts.
    steps.cancelBackups();
    EXPECT_EQ(steps.createFullBackup(nullptr), FullBackupWriter::kCancelled);
    EXPECT_EQ(device.read(BackupDevice::kArchive), "the previous backup");

    controller->setFullBackupPath(BackupDevice::kArchive);
    // The same steps object is still cancelled, so the restore does not begin: the result stays
    // kRestoreNone and does not become kRestoreFailed.
    steps.restoreFullBackup(nullptr);
    EXPECT_EQ(controller->getRestoreResult(), InstallerController::kRestoreNone);
}

// A backup that does not open restores nothing: the restore failed, and the reason names the
// archive and what is wrong with it.
TEST(BackupSteps, ABackupThatDoesNotOpenIsAFailedRestoreWithItsReason)
{
    BackupDevice device;
    device.write(u"\\Data\\Jobs\\a.job", "the user's");
    // This archive is intact; the last row gets it refused only through the controller's older
    // program version.
    ASSERT_EQ(device.backup(*device.controller(kSettings)), FullBackupWriter::kDone);
    device.write(u"\\Setup\\plain.txt", "no backup");
    const std::string peerArchive = device.host(u"\\Backups\\peer.7z").string();
    // 7zz makes a valid archive here, but in a form that our reader does not take, so it is
    // refused like a file that is no archive.
    ASSERT_EQ(runPeer({"7zz", "a", "-bd", peerArchive, device.host(u"\\Setup\\plain.txt").string()}).exitCode, 0);
    const struct {
        const char* what;
        const char16_t* archive;
        const char16_t* programVersion;
        const char* why;
    } cases[] = {
            {"not an archive", u"\\Setup\\plain.txt", u"2.1.0", "it cannot be read as a 7z archive"},
            {"no file there", u"\\Backups\\missing.7z", u"2.1.0", "it cannot be read as a 7z archive"},
            {"a 7z form the reader does not take", u"\\Backups\\peer.7z", u"2.1.0",
             "it cannot be read as a 7z archive"},
            {"made by a newer program", BackupDevice::kArchive, u"1.0",
             "it was made by a newer version of the program"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The failure reason outlives a restore, so without this a row could pass on the text left
        // by the row before it.
        clearFailureReason();
        auto controller = device.controller();
        controller->getInstallData()->getProperties().setProgramVersion(c.programVersion);
        controller->setFullBackupPath(c.archive);
        InstallationSteps steps;
        steps.setServices(controller.get());
        steps.restoreFullBackup(nullptr);
        EXPECT_EQ(controller->getRestoreResult(), InstallerController::kRestoreFailed);
        const std::string reason = platform::utf16ToUtf8Lossy(getFailureReason().GetString());
        // The reason has to hold both the archive's path and the cause, since either one alone
        // would not tell the user what to do.
        EXPECT_NE(reason.find(platform::utf16ToUtf8Lossy(c.archive)), std::string::npos) << reason;
        EXPECT_NE(reason.find(c.why), std::string::npos) << reason;
        EXPECT_EQ(device.read(u"\\Data\\Jobs\\a.job"), "the user's");
    }
    // Leaves no reason behind for tests that run later in this process.
    clearFailureReason();
}
