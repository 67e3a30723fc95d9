// Puts a full backup back onto the target: validates the archive, then extracts its files into
// the folders its own settings file names for the target, deciding per group of files whether to
// write, skip or rename when the data is already there. Each file is written beside its target
// and replaces it only once its CRC is checked, so a damaged backup never destroys a current file.
// Each group is recorded on the target before its first file is written and the record goes when
// the restore ends, so a rerun after a kill restores the groups it finds half done again instead
// of taking them for the user's data.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "source/kx/core/hal/HalFile.h"
#include "source/kx/instlogic/backup/BackupGroup.h"
#include "source/kx/instlogic/backup/BackupInfo.h"
#include "source/kx/instlogic/backup/RestoreRecord.h"
#include "source/kx/instlogic/backup/RestoreTree.h"
#include "source/kx/instlogic/services/DeviceServices.h"
#include "source/kx/instlogic/services/FeatureServices.h"
#include "source/kx/instlogic/services/FolderServices.h"
#include "source/kx/instlogic/services/Offers.h"
#include "source/kx/instlogic/services/RunServices.h"
#include "source/kx/instlogic/sevenzip/SevenZipExtractCallback.h"
#include "source/kx/instlogic/sevenzip/SevenZipReader.h"

class InstallationListener;

class FullBackupRestore : public SevenZipExtractCallback {
public:
    // Results of open.
    static constexpr int kReady = 0;
    static constexpr int kNotAnArchive = 1;
    static constexpr int kPartMissing = 2;  // "settings.xml" or "info.xml" missing, damaged or empty
    static constexpr int kPartInvalid = 3;
    static constexpr int kWrongBackupVersion = 4;
    static constexpr int kNewerProgram = 5;

    // The run's device accesses, folders, project and state.
    FullBackupRestore(DeviceServices& device, FolderServices& folders, FeatureServices& features, RunServices& run)
        : device_(device), folders_(folders), features_(features), run_(run)
    {
    }
    template <Offers<DeviceServices, FolderServices, FeatureServices, RunServices> Run>
    explicit FullBackupRestore(Run& run) : FullBackupRestore(run, run, run, run)
    {
    }
    ~FullBackupRestore() override;
    FullBackupRestore(const FullBackupRestore&) = delete;
    FullBackupRestore& operator=(const FullBackupRestore&) = delete;

    // Reads the archive through the input device access and checks its two description files.
    int open(const CString& archivePath);
    // Why open refused an archive, in words, for a result other than kReady.
    static CString describeOpenResult(int result);
    // Extracts the opened archive through the output device access. True only when every file
    // was decoded and checked without a stop; the run's restore result says 1 otherwise.
    bool restore(InstallationListener* listener);
    // May be called from another thread; takes effect at the next entry or piece of data.
    void cancel() { cancelled_ = true; }

    int openEntry(const CString& name, std::uint64_t size) override;
    int writeData(DWORD count, const std::uint8_t* bytes) override;
    void closeEntry(const std::uint64_t* modifiedTime, bool crcMatches) override;
    int onFolder(const CString&, const SevenZipEntry&) override { return 0; }
    void onProgress(std::uint64_t percent) override;

    // Where an archive entry goes: SEVENZIP_ENTRY_WRITE with the device path, SEVENZIP_ENTRY_SKIP
    // (not ours to restore, a group the user skips, or a name that would leave its destination)
    // or SEVENZIP_ENTRY_STOP after a cancel.
    int resolveRestorePath(const CString& name, CString& path);

private:
    void computeDestinations();
    CString getRecordPath() const;
    void decideGroup(RestoreGroup& group, const CString& destination);
    bool wasBegun(const RestoreGroup& group, const CString& destination);
    int askExistingFile(const CString& name);
    void failCurrent();
    void dropOutput();

    DeviceServices& device_;
    FolderServices& folders_;
    FeatureServices& features_;
    RunServices& run_;
    CString archivePath_;
    std::unique_ptr<SevenZipReader> reader_;
    std::vector<BackupGroup> groups_;
    BackupInfo info_;
    std::shared_ptr<FileList> tree_;
    RestoreGroupMap groupsByStem_;
    RestoreGroupMap groupsByEntry_;
    std::map<CString, CString> destinations_;  // rule prefix -> folder on the target
    std::set<CString> createdFolders_;
    InstallationListener* listener_ = nullptr;
    std::atomic<bool> cancelled_ {false};
    HalFile output_;
    CString currentName_;
    CString targetPath_;                      // the file being restored
    CString temporaryPath_;                   // where it is written until its CRC is checked
    CString currentGroupStem_;                // device stem of the current entry's group, if any
    RestoreRecord record_;
    int storedDecision_ = RESTORE_UNDECIDED;  // kept for all further groups after "Apply to all"
};
