// Saves the data files named by a backup settings file into one 7z archive: the settings file,
// "info.xml" and every file the rules select on the target, the installation's own files left
// out. The archive is written beside its final name and takes the previous backup's place only
// when it is complete.
#pragma once

#include <atomic>
#include <cstdint>
#include <set>
#include <vector>

#include "platform/base/CString.h"
#include "source/kx/instlogic/backup/BackupGroup.h"
#include "source/kx/instlogic/services/DeviceServices.h"
#include "source/kx/instlogic/services/FeatureServices.h"
#include "source/kx/instlogic/services/FolderServices.h"
#include "source/kx/instlogic/services/Offers.h"
#include "source/kx/instlogic/services/RunServices.h"
#include "source/kx/instlogic/sevenzip/ArchiveProgress.h"

class InstallationListener;
class SevenZipWriter;

class FullBackupWriter : public ArchiveProgress {
public:
    // Results of run.
    static constexpr int kDone = 0;
    static constexpr int kSettingsInvalid = 1;
    static constexpr int kInfoFailed = 2;
    static constexpr int kSelectionFailed = 3;
    static constexpr int kArchiveFailed = 4;
    static constexpr int kCancelled = 5;

    // The run's device accesses, folders, project and state.
    FullBackupWriter(DeviceServices& device, FolderServices& folders, FeatureServices& features, RunServices& run)
        : device_(device), folders_(folders), features_(features), run_(run)
    {
    }
    template <Offers<DeviceServices, FolderServices, FeatureServices, RunServices> Run>
    explicit FullBackupWriter(Run& run) : FullBackupWriter(run, run, run, run)
    {
    }
    // Deletes the temporary "info.xml" when one was written.
    ~FullBackupWriter() override;
    FullBackupWriter(const FullBackupWriter&) = delete;
    FullBackupWriter& operator=(const FullBackupWriter&) = delete;

    // Backs up with the run's settings file into its backup archive. The listener may be
    // null. A failed or cancelled run leaves the previous archive as it was.
    int run(InstallationListener* listener);
    // May be called from another thread; takes effect at the next check of the run.
    void cancel() { cancelled_ = true; }
    void onProgress(std::uint64_t percent) override;

private:
    bool writeInfo();
    bool selectFiles(std::vector<BackupGroup>& groups);
    std::set<CString> installedPaths() const;
    bool writeArchive(const std::vector<BackupGroup>& groups);
    bool addTree(SevenZipWriter& writer, const FileList& folder, const CString& prefix);

    DeviceServices& device_;
    FolderServices& folders_;
    FeatureServices& features_;
    RunServices& run_;
    InstallationListener* listener_ = nullptr;
    std::atomic<bool> cancelled_ {false};
    CString infoPath_;  // empty until written
};
