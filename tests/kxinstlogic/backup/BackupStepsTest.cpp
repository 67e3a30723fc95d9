// The run's backup steps: a create_backup run writes the archive through the installation
// process, a successful installation in full-backup mode puts it back, and a cancel that comes
// before a step starts still stops it.
#include <gtest/gtest.h>

#include "kxinstlogic/backup/FullBackupTestSupport.h"
#include "kxinstlogic/engine/InstallationTestListener.h"
#include "source/kx/instlogic/archive/PayloadArchive.h"
#include "source/kx/instlogic/controller/WizardPages.h"
#include "source/kx/instlogic/engine/InstallationProcess.h"
#include "source/kx/instlogic/engine/InstallationSteps.h"

namespace {

const char* const kSettings = R"(<?xml version="1.0" encoding="utf-8"?>
<Backup><Groups>
  <Option name="Jobs"><ItemDesc folder-mobile="\Data\Jobs" include-filter="*.job"/></Option>
</Groups></Backup>
)";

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
        InstallationProcess process(*controller, archive, &listener, steps);
        process.start();
        process.join();
        EXPECT_EQ(process.getState(), InstallationProcess::Done);
    }
    EXPECT_EQ(listener.codes, std::vector<int> {FullBackupWriter::kDone});
    ASSERT_TRUE(device.exists(BackupDevice::kArchive));

    device.write(u"\\Data\\Jobs\\a.job", "changed by the user");
    auto restoring = device.controller();
    restoring->setFullBackupPath(BackupDevice::kArchive);
    device.questions->answer = AnsweringQuestions::kFileOverwrite;
    device.questions->applyAll = true;
    InstallationSteps restoreSteps;
    restoreSteps.setController(restoring.get());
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
    steps.setController(controller.get());
    steps.cancelBackups();
    EXPECT_EQ(steps.createFullBackup(nullptr), FullBackupWriter::kCancelled);
    EXPECT_EQ(device.read(BackupDevice::kArchive), "the previous backup");

    controller->setFullBackupPath(BackupDevice::kArchive);
    steps.restoreFullBackup(nullptr);
    EXPECT_EQ(controller->getRestoreResult(), InstallerController::kRestoreNone);
}
