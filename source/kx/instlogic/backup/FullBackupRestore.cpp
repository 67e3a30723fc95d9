/*
 * Restores a 7z backup in two calls: open checks the archive and loads its groups, then restore
 * prepares the lookup maps and lets the reader drive this object. For each file the reader calls
 * openEntry, writeData and closeEntry, which share output_, targetPath_ and temporaryPath_.
 * resolveRestorePath turns an entry name into a device path and has decideGroup settle each group
 * when its first entry arrives. A file that fails is dropped by failCurrent and marks the run as
 * failed, while a cancel is noticed through cancelled_.
 */
#include "source/kx/instlogic/backup/FullBackupRestore.h"

#include "source/kx/core/device/DeviceCode.h"
#include "source/kx/core/hal/HalFileHelpers.h"
#include "source/kx/core/hal/HalInterface.h"
#include "source/kx/core/hal/HalPaths.h"
#include "source/kx/core/model/PlatformId.h"
#include "source/kx/core/model/project/InstallData.h"
#include "source/kx/instlogic/backup/BackupSettings.h"
#include "source/kx/instlogic/backup/ReplaceFile.h"
#include "source/kx/instlogic/backup/RestoreConflict.h"
#include "source/kx/instlogic/controller/InstallerQuestions.h"
#include "source/kx/instlogic/engine/InstallTrace.h"
#include "source/kx/instlogic/engine/InstallationListener.h"
#include "zellibs/zelutils/fs/FilePathPieces.h"
#include "zellibs/zelutils/log/FailureReason.h"
#include "zellibs/zelutils/log/Log.h"

namespace {

// File times are kept to whole seconds, as the target's file system stores them.
constexpr std::uint64_t kTicksPerSecond = 10000000;

}  // namespace

// Removes a partial file that is still pending; device_ must therefore outlive this object.
FullBackupRestore::~FullBackupRestore()
{
    dropOutput();
}

// Call restore only after kReady: it tests no more than reader_, which is set here before the
// checks.
int FullBackupRestore::open(const CString& archivePath)
{
    reader_ = std::make_unique<SevenZipReader>();
    if (!reader_->open(device_.getHalIn(), archivePath))
        return kNotAnArchive;
    std::vector<std::uint8_t> bytes;
    if (!reader_->extractToMemory(u"settings.xml", bytes))
        return kPartMissing;
    if (!parseBackupSettings(bytes, groups_))
        return kPartInvalid;
    if (!reader_->extractToMemory(u"info.xml", bytes))
        return kPartMissing;
    if (!parseBackupInfo(bytes, info_))
        return kPartInvalid;
    // The program version is compared first, so a backup from a newer program is reported as such
    // even when its format differs too. An equal or older program passes, but the backup format
    // must match exactly.
    const VersionNumber ours = features_.getInstallData()->getProperties().getProgramVersion();
    if (compareVersions(info_.programVersion, ours) > 0)
        return kNewerProgram;
    if (info_.backupVersion != kBackupVersion)
        return kWrongBackupVersion;
    archivePath_ = archivePath;
    return kReady;
}

// The texts are clauses meant to complete a caller's sentence. kReady has no text of its own and
// gets the default one.
CString FullBackupRestore::describeOpenResult(int result)
{
    switch (result) {
    case kNotAnArchive:
        return u"it cannot be read as a 7z archive";
    case kPartMissing:
        return u"its settings.xml or info.xml is missing, damaged or empty";
    case kPartInvalid:
        return u"its settings.xml or info.xml cannot be read";
    case kWrongBackupVersion:
        return u"it was made in a backup format this installer does not take";
    case kNewerProgram:
        return u"it was made by a newer version of the program";
    default:
        return u"it cannot be opened";
    }
}

bool FullBackupRestore::restore(InstallationListener* listener)
{
    traceRestoreStart(archivePath_);
    listener_ = listener;
    if (!reader_) {
        run_.markRestoreFailed();
        return false;
    }
    std::vector<SevenZipEntry> entries;
    // The groups and destinations must be complete before extractAll, because the callbacks look
    // every entry up in them.
    reader_->listEntries(entries);
    tree_ = buildRestoreTree(entries);
    buildRestoreGroups(groups_, *tree_, groupsByStem_, groupsByEntry_);
    computeDestinations();
    // The total is 100 because onProgress reports percentages. The first argument is false for a
    // restore; FullBackupWriter passes true.
    if (listener_ != nullptr)
        listener_->backupStarted(false, 100, 0);
    // Loaded before extraction so that wasBegun can see what an interrupted restore left on
    // record.
    record_.load(device_.getHalOut(), getRecordPath());
    const bool extracted = reader_->extractAll(*this);
    // A stop in the middle of a file leaves the target as it was.
    dropOutput();
    // Cleared after a cancel or a failure as well, so only a restore that was killed before this
    // point leaves its record to the next one.
    record_.clear();
    if (!extracted) {
        LogFailureReason(u"The full backup %s was not restored to its end", archivePath_.GetString());
        run_.markRestoreFailed();
    }
    run_.markRestoreDone();
    return extracted;
}

// Kept in the installation folder, which the restore follows.
CString FullBackupRestore::getRecordPath() const
{
    return joinPath(folders_.getTargetInstallFolder(), u"restoring.lst");
}

void FullBackupRestore::computeDestinations()
{
    HalInterface& hal = *device_.getHalOut();
    DeviceCode code {};
    // Returning here leaves destinations_ empty, and resolveRestorePath then skips each entry.
    if (hal.getDeviceType(code, false) != DetectionResult::DeviceConnected) {
        LogPrintf(u"Restore: the kind of target is not known, nothing is restored");
        return;
    }
    const bool desktop = isDesktopDeviceCode(code);
    for (const BackupGroup& group : groups_) {
        for (size_t r = 0; r < group.rules.size(); ++r) {
            const BackupRule& rule = group.rules[r];
            // A rule's origin plays no part here: files saved from an origin folder go back to the
            // Windows or mobile folder.
            const CString folder = backupFolderText(desktop ? rule.folderWindows : rule.folderMobile);
            // The key has to be the prefix FullBackupWriter puts before the rule's files, built
            // from the group name and the rule's index. Reordering the rules of a group would
            // break the match.
            destinations_[backupRulePrefix(group.name, r)] = folders_.solveHalFolder(false, folder);
        }
    }
}

// Example: with "P" as a rule prefix mapped to "/card/data", "P/maps/a.map" gives
// "/card/data/maps/a.map". If its group has the stem "P/maps/a" and was renamed to "P/maps/b", the
// first pass turns the name into "P/maps/b.map" and the second resolves that without looking at
// the group again.
int FullBackupRestore::resolveRestorePath(const CString& name, CString& path)
{
    if (cancelled_)
        return SEVENZIP_ENTRY_STOP;
    // Emptied first, or an entry without a group would make openEntry record the previous entry's
    // group.
    currentGroupStem_.Empty();
    CString current = name;
    const auto group = groupsByEntry_.find(name);
    for (int split = 0; split < 2; ++split) {
        const int slash = current.Find(u'/');
        // "settings.xml" and "info.xml" lie at the archive's root without a slash and end here.
        if (slash < 0)
            return SEVENZIP_ENTRY_SKIP;
        const auto destination = destinations_.find(current.Left(slash));
        if (destination == destinations_.end() || destination->second.IsEmpty())
            return SEVENZIP_ENTRY_SKIP;
        if (split == 0 && group != groupsByEntry_.end()) {
            RestoreGroup& restoreGroup = *group->second;
            // The decision is kept in the group, so its later entries follow it and the user is
            // not asked again.
            if (restoreGroup.decision == RESTORE_UNDECIDED)
                decideGroup(restoreGroup, destination->second);
            if (restoreGroup.decision == RESTORE_SKIP)
                return SEVENZIP_ENTRY_SKIP;
            // Must come after decideGroup, which may have set the group's new stem.
            currentGroupStem_ = groupDeviceStem(restoreGroup, destination->second);
            const CString& stem = restoreGroup.stemPath;
            if (restoreGroup.decision == RESTORE_RENAME && current.Left(stem.GetLength()) == stem) {
                current = restoreGroup.newStemPath + current.Mid(stem.GetLength());
                continue;
            }
        }
        const CString rest = current.Mid(slash + 1);
        // Tested on the name after a rename, right before it is joined to the folder.
        if (!isContainedRestoreName(rest)) {
            LogPrintf(u"Restore: %s would leave its folder, skipped", name.GetString());
            return SEVENZIP_ENTRY_SKIP;
        }
        path = joinPath(destination->second, rest);
        return SEVENZIP_ENTRY_WRITE;
    }
    return SEVENZIP_ENTRY_SKIP;
}

int FullBackupRestore::openEntry(const CString& name, std::uint64_t)
{
    CString path;
    const int answer = resolveRestorePath(name, path);
    if (answer != SEVENZIP_ENTRY_WRITE)
        return answer;
    traceRestoreFile(name);
    currentName_ = name;
    const auto hal = device_.getHalOut();
    const CString folder = getFolderPath(path);
    // insert reports true only for a folder not seen before, which saves repeated calls to the
    // device. A folder that cannot be created shows up as a failed open below.
    if (!folder.IsEmpty() && createdFolders_.insert(folder).second)
        createDirectoryRec(hal, folder);
    // Recorded before the file is opened, so a kill at any later point finds the group on record.
    if (!currentGroupStem_.IsEmpty())
        record_.add(currentGroupStem_);
    targetPath_ = path;
    // Set before the open, so that failCurrent can delete whatever a failed open left behind.
    temporaryPath_ = path + kRestoringSuffix;
    if (!output_.openForWrite(hal, temporaryPath_)) {
        failCurrent();
        return SEVENZIP_ENTRY_SKIP;
    }
    return SEVENZIP_ENTRY_WRITE;
}

int FullBackupRestore::writeData(DWORD count, const std::uint8_t* bytes)
{
    // After failCurrent the output is closed, so further data of the same entry is refused here
    // and closeEntry returns early.
    if (!output_.isOpen())
        return 1;
    if (cancelled_)
        return 2;
    // A short write is a failure too: 1000 bytes written out of 4096 drops the file.
    if (output_.write(bytes, count) != static_cast<std::int32_t>(count)) {
        failCurrent();
        return 1;
    }
    return 0;
}

void FullBackupRestore::closeEntry(const std::uint64_t* modifiedTime, bool crcMatches)
{
    if (!output_.isOpen())
        return;
    const auto hal = device_.getHalOut();
    const bool closed = output_.close();
    // The close result counts as much as the CRC, since data may fail to reach the device only at
    // that moment.
    if (!closed || !crcMatches) {
        failCurrent();
        return;
    }
    if (modifiedTime != nullptr && *modifiedTime != 0) {
        // Example: 25000007 % 10000000 is 5000007, so the time becomes 20000000, two whole
        // seconds.
        const std::uint64_t time = *modifiedTime - *modifiedTime % kTicksPerSecond;
        hal->setFileTimes(temporaryPath_, nullptr, &time, &time);
    }
    // Comes last, so the target changes only when the new file is closed, checked and dated.
    if (!replaceFile(*hal, temporaryPath_, targetPath_)) {
        failCurrent();
        return;
    }
    // From here on there is no partial file, and dropOutput must not try to delete one.
    temporaryPath_.Empty();
    traceRestoreResult(currentName_, true);
}

void FullBackupRestore::onProgress(std::uint64_t percent)
{
    if (listener_ != nullptr)
        listener_->backupProgress(CString(), static_cast<std::uint32_t>(percent), 0);
}

// The current file is not restored: its partial copy goes, the target keeps what it had.
void FullBackupRestore::failCurrent()
{
    traceRestoreResult(currentName_, false);
    keepFailureReason(u"The file " + currentName_ + u" of the full backup was not restored");
    run_.markRestoreFailed();
    dropOutput();
}

// May be called repeatedly, as restore and the destructor do: an empty temporaryPath_ means
// nothing is left to delete. The file is closed first because an open file may refuse deletion.
void FullBackupRestore::dropOutput()
{
    output_.close();
    if (!temporaryPath_.IsEmpty())
        device_.getHalOut()->deleteFile(temporaryPath_);
    temporaryPath_.Empty();
}

// Settles a group in a fixed order: work of an interrupted restore is rewritten, data without a
// conflict is written or skipped, and only a real conflict reaches the user. Every path leaves a
// decision other than RESTORE_UNDECIDED.
void FullBackupRestore::decideGroup(RestoreGroup& group, const CString& destination)
{
    const auto hal = device_.getHalOut();
    if (wasBegun(group, destination)) {
        group.decision = RESTORE_WRITE;
        return;
    }
    const int conflict = checkGroupConflict(hal, group, destination);
    if (conflict != RESTORE_CONFLICT) {
        // The remaining results, such as identical content, need no writing.
        group.decision = conflict == RESTORE_NO_CONFLICT ? RESTORE_WRITE : RESTORE_SKIP;
        return;
    }
    const CString leaf = group.files.empty() ? getFileName(group.stemPath) : group.files.front()->getName();
    group.decision = askExistingFile(leaf);
    if (group.decision == RESTORE_SKIP)
        LogPrintf(u"Restore: %s differs from the data on the target, skipped", group.stemPath.GetString());
    if (group.decision != RESTORE_RENAME)
        return;
    for (unsigned step = 1; step <= kRestoreRenameTries; ++step) {
        // Stored in the group before the checks, because they receive the group and have to test
        // the new name. A return from this loop keeps RESTORE_RENAME unless it is changed below.
        group.newStemPath = renamedStem(group.stemPath, step);
        if (wasBegun(group, destination))
            return;  // the interrupted restore had chosen this name
        const int result = checkGroupConflict(hal, group, destination);
        if (result == RESTORE_NO_CONFLICT)
            return;
        if (result == RESTORE_SAME_CONTENT) {
            group.decision = RESTORE_SKIP;  // an identical copy is already there under that name
            return;
        }
    }
    LogPrintf(u"Restore: no free name for %s after %u tries, skipped", group.stemPath.GetString(), kRestoreRenameTries);
    group.decision = RESTORE_SKIP;
}

// A group an interrupted restore had begun is its own work, not the user's data: it is written
// again. Its half-written files go first.
bool FullBackupRestore::wasBegun(const RestoreGroup& group, const CString& destination)
{
    // Run before the record is consulted, so leftovers are removed even when the record alone
    // would settle the answer.
    const bool leftovers = removeRestoringLeftovers(device_.getHalOut(), group, destination);
    const CString deviceStem = groupDeviceStem(group, destination);
    // Either sign is enough: a leftover partial file or the group's stem in the record.
    if (!leftovers && !record_.contains(deviceStem))
        return false;
    LogPrintf(u"Restore: %s was begun by an interrupted restore and is restored again", deviceStem.GetString());
    return true;
}

int FullBackupRestore::askExistingFile(const CString& name)
{
    if (storedDecision_ != RESTORE_UNDECIDED)
        return storedDecision_;
    bool applyToAll = false;
    const int answer = run_.getQuestions()->askFileExists(name, applyToAll);
    // Any answer other than overwrite or rename counts as skip, which leaves the existing data
    // alone.
    const int decision = answer == InstallerQuestions::kFileOverwrite ? RESTORE_WRITE
                         : answer == InstallerQuestions::kFileRename  ? RESTORE_RENAME
                                                                      : RESTORE_SKIP;
    // A stored rename still gives each later group its own free name, as decideGroup runs its
    // search for each of them.
    if (applyToAll)
        storedDecision_ = decision;
    return decision;
}
