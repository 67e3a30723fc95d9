// The run's backup steps: the full backup of a create_backup run and the restore of a backup
// after a successful installation. Both objects live only for their step; a cancel from another
// thread reaches the one that runs, or stops the next one before it starts.
#include "source/kx/instlogic/backup/FullBackupRestore.h"
#include "source/kx/instlogic/backup/FullBackupWriter.h"
#include "source/kx/instlogic/engine/InstallationSteps.h"
#include "source/kx/instlogic/services/InstallerServices.h"
#include "zellibs/zelutils/log/FailureReason.h"

int InstallationSteps::createFullBackup(InstallationListener* listener)
{
    if (services_ == nullptr)
        return FullBackupWriter::kSettingsInvalid;
    auto writer = std::make_shared<FullBackupWriter>(*services_);
    {
        std::lock_guard<std::mutex> lock(backupLock_);
        if (backupsCancelled_)
            return FullBackupWriter::kCancelled;
        backupWriter_ = writer;
    }
    const int code = writer->run(listener);
    std::lock_guard<std::mutex> lock(backupLock_);
    backupWriter_.reset();
    return code;
}

void InstallationSteps::restoreFullBackup(InstallationListener* listener)
{
    if (services_ == nullptr)
        return;
    auto restore = std::make_shared<FullBackupRestore>(*services_);
    {
        std::lock_guard<std::mutex> lock(backupLock_);
        if (backupsCancelled_)
            return;
        backupRestore_ = restore;
    }
    // A backup that does not open restores nothing, which is a failed restore as much as a file
    // that could not be written.
    const CString& path = services_->getFullBackupPath();
    const int opened = restore->open(path);
    if (opened == FullBackupRestore::kReady) {
        restore->restore(listener);
    } else {
        LogFailureReason(u"The full backup %s was not restored: %s", path.GetString(),
                         FullBackupRestore::describeOpenResult(opened).GetString());
        services_->markRestoreFailed();
    }
    std::lock_guard<std::mutex> lock(backupLock_);
    backupRestore_.reset();
}

void InstallationSteps::cancelBackups()
{
    std::lock_guard<std::mutex> lock(backupLock_);
    backupsCancelled_ = true;
    if (backupWriter_)
        backupWriter_->cancel();
    if (backupRestore_)
        backupRestore_->cancel();
}
