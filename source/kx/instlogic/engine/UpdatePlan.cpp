/*
 * Works out how each feature that an update removes could come back, and keeps what that takes.
 * build() comes first: it fills entries_ and settles rollbackPossible_. The removal then asks
 * policyFor() for a policy, which calls back into the plan to journal a feature and to move or
 * delete its files. movedItems_ carries those moves to restoreMovedItems(), while the journal on
 * disk tells the next run of them if this one is killed. At the end the destructor discards or
 * keeps the leftovers, depending on whether setOutcomeRecorded() was called.
 */
#include "source/kx/instlogic/engine/UpdatePlan.h"

#include <string>

#include "source/kx/core/hal/HalFile.h"
#include "source/kx/core/hal/HalFileHelpers.h"
#include "source/kx/core/hal/HalInterface.h"
#include "source/kx/core/hal/HalPaths.h"
#include "source/kx/core/model/VersionNumber.h"
#include "source/kx/core/model/content/FileList.h"
#include "source/kx/core/model/entries/Feature.h"
#include "source/kx/instlogic/archive/ItemMap.h"
#include "source/kx/instlogic/archive/ItemRecord.h"
#include "source/kx/instlogic/controller/HalPathContext.h"
#include "source/kx/instlogic/controller/WizardPages.h"
#include "source/kx/instlogic/download/PackageCache.h"
#include "source/kx/instlogic/engine/InstallTrace.h"
#include "source/kx/instlogic/engine/InstalledLog.h"
#include "source/kx/instlogic/engine/RollbackJournal.h"
#include "source/kx/instlogic/registration/FileRegistrar.h"
#include "source/kx/instlogic/services/InstallerServices.h"
#include "zellibs/zelutils/fs/PlatformFile.h"
#include "zellibs/zelutils/log/Log.h"
#include "zellibs/zelutils/text/TextEncoding.h"

namespace {

const char16_t* const kSetupFiles[] = {u"setup.exe", u"setup.kxres"};
// Opening keeps the lines already in the journal, so appendJournalLine() has to seek to the end
// before it writes.
constexpr DWORD kAppendFlags = PF_OPEN_ALWAYS | PF_WRITE;

// The part of a path after its last separator.
CString fileNameOf(const CString& path)
{
    // Starting at -1 makes a path without a separator come back whole, as Mid(0).
    int cut = -1;
    for (int i = 0; i < path.GetLength(); ++i)
        if (path[i] == u'\\' || path[i] == u'/')
            cut = i;
    return path.Mid(cut + 1);
}

// Moves the files of a feature aside, after marking the children of marked folders. The journal
// names the feature before its first file goes.
class MoveAsideRemovalPolicy : public RemovalPolicy {
public:
    MoveAsideRemovalPolicy(UpdatePlan& plan, std::shared_ptr<Feature> feature)
        : plan_(plan), feature_(std::move(feature))
    {
    }
    // A failed write may be ignored here: the feature counts as journalled only after a successful
    // one, so removeFile() tries again and refuses the move if that fails too.
    void begin() override { plan_.journalFeature(*feature_); }
    void onFolder(const std::shared_ptr<FileEntryBase>& folder, const CString& path) override
    {
        if ((folder->getFlags() & 1) != 0)
            for (int i = 0; i < folder->getChildCount(); ++i)
                folder->getChild(i)->setMarked(true);
        // Folders are recorded beside the files so that holdsMovedFolder() can find them and
        // restoreMovedItems() can make them again.
        plan_.addMovedFolder(folder, path);
    }
    bool removeFile(const std::shared_ptr<FileEntryBase>& file, const CString& path) override
    {
        return plan_.journalFeature(*feature_) && plan_.moveAside(file, path);
    }

private:
    UpdatePlan& plan_;
    std::shared_ptr<Feature> feature_;
};

// Deletes the files of a feature that the update replaces, after naming the feature in the journal:
// a run killed before the new version is whole finds the old one to put back from its package.
class JournalledDeleteRemovalPolicy : public DeleteRemovalPolicy {
public:
    JournalledDeleteRemovalPolicy(UpdatePlan& plan, std::shared_ptr<HalInterface> hal, std::shared_ptr<Feature> feature)
        : DeleteRemovalPolicy(std::move(hal)), plan_(plan), feature_(std::move(feature))
    {
    }
    void begin() override { plan_.journalDeletedFeature(*feature_); }
    bool removeFile(const std::shared_ptr<FileEntryBase>& file, const CString& path) override
    {
        // The order matters: without its line in the journal the feature's file is not deleted,
        // and the removal of that file reports failure.
        return plan_.journalDeletedFeature(*feature_) && DeleteRemovalPolicy::removeFile(file, path);
    }

private:
    UpdatePlan& plan_;
    std::shared_ptr<Feature> feature_;
};

// Walks the tree depth first and stops at the first file that is missing; a folder without
// children counts as complete.
bool allFilesExist(HalInterface& hal, const HalPathContext& context, const FileEntryBase& folder)
{
    for (int i = 0; i < folder.getChildCount(); ++i) {
        const auto child = folder.getChild(i);
        if (!child->isFile()) {
            if (!allFilesExist(hal, context, *child))
                return false;
            continue;
        }
        CString path;
        bool isFolder = false;
        // resolveItemPath() fills path for the exists() call after it, so it has to stay first. A
        // path that does not resolve, or a folder standing where the file should be, counts as
        // missing.
        if (context.resolveItemPath(path, *child).IsEmpty() || !hal.exists(path, &isFolder) || isFolder) {
            LogPrintf(u"Rollback: installed file %s is missing", path.GetString());
            return false;
        }
    }
    return true;
}

}  // namespace

void DeleteRemovalPolicy::onFolder(const std::shared_ptr<FileEntryBase>&, const CString&) { }

bool DeleteRemovalPolicy::removeFile(const std::shared_ptr<FileEntryBase>&, const CString& path)
{
    return hal_->deleteFile(path);
}

UpdatePlan::UpdatePlan(InstallerServices& services)
    : services_(services), registrar_(std::make_shared<FileRegistrar>())
{
    // Without install data the folder name stays empty, and build() then rules out a rollback.
    if (services_.getInstallData())
        rollbackFolder_ = joinPath(services_.getTargetInstallFolder(), u"Rollback");
}

// What a rollback did not need is discarded once the run's outcome is on record; an earlier run's
// journal and its files stay, and so do this run's when it ended with the installed log still
// naming the features it took away: the next run puts them back.
UpdatePlan::~UpdatePlan()
{
    const auto hal = services_.getHalOut();
    const bool keepJournal = journalWritten_ && !outcomeRecorded_;
    if (keepJournal)
        traceLogFramed(u"Rollback: the update ended unrecorded; " + getJournalPath() +
                       u" stays for the next run to put the earlier version back");
    // After restoreMovedItems() this list is empty, so files that could not be moved back are not
    // deleted here.
    for (const MovedItem& item : movedItems_)
        if (!keepJournal && item.node->isFile() && !hal->deleteFile(item.movedTo))
            LogPrintf(u"Rollback: %s not discarded", item.movedTo.GetString());
    // These copies go even when the journal stays, because no journal line names them and the next
    // run could not put them back from it.
    for (const CString& name : movedSetupFiles_)
        hal->deleteFile(joinPath(rollbackFolder_, name));
    if (!keepJournal)
        removeJournal();
    if (folderUsed_)
        hal->removeDirectory(rollbackFolder_);  // only when nothing is left in it
    // An earlier run's journal that this run's completed update made stale goes now, not at the
    // next run's start.
    if (outcomeRecorded_ && earlierJournal_ && !services_.areOtherRunsAtWork())
        finishInterruptedUpdate(services_);
}

void UpdatePlan::setRegistrar(std::shared_ptr<FileRegistrar> registrar)
{
    // A null argument is ignored, which keeps registrar_ set at all times; restoreMovedItems()
    // uses it without a check.
    if (registrar)
        registrar_ = std::move(registrar);
}

CString UpdatePlan::getJournalPath() const
{
    return joinPath(rollbackFolder_, kRollbackJournalName);
}

bool UpdatePlan::isUpdateMode() const
{
    const int mode = services_.getWizardMode();
    return mode == WIZARD_MODE_UPDATE || mode == WIZARD_MODE_ADD_REMOVE || mode == WIZARD_MODE_CHANGE;
}

// Only reports what build() found and stored in earlierJournal_; it does not look at the disk
// itself.
bool UpdatePlan::findEarlierJournal()
{
    if (!earlierJournal_)
        return false;
    traceLogFramed(u"Rollback: files of an interrupted update are kept in " + rollbackFolder_ +
                   u"; this update runs without rollback");
    return true;
}

void UpdatePlan::build(const FeatureSet& toInstall, const FeatureSet& toUninstall, std::uint64_t& keepSum,
                       std::uint64_t& moveSum)
{
    // Cleared before the first return, so a mode without a plan leaves both sums at 0.
    keepSum = 0;
    moveSum = 0;
    if (!isUpdateMode())
        return;
    // A refused journal's files stay in "Rollback" as well: this run's names must not meet them.
    const auto hal = services_.getHalOut();
    earlierJournal_ = !rollbackFolder_.IsEmpty() &&
                      (hal->exists(getJournalPath(), nullptr) ||
                       hal->exists(joinPath(rollbackFolder_, kRefusedRollbackJournalName), nullptr));
    // Filled before the rollback is decided, because policyFor() journals the deletion of replaced
    // features even when no rollback is possible. Features are matched by entry path without
    // regard to case.
    for (const auto& feature : toUninstall)
        for (const auto& candidate : toInstall)
            if (candidate->getEntryPath().CompareNoCase(feature->getEntryPath().GetString()) == 0)
                replaced_.insert(feature.get());
    const auto& log = services_.getInstalledLog();
    rollbackPossible_ = log && log->getFeatureCount() > 0 && !rollbackFolder_.IsEmpty() &&
                        compareVersions(log->getInstallerVersion(), VersionNumber(CString(u"5.1"))) >= 0;
    // The test order keeps the log quiet about an earlier journal when the rollback was already
    // ruled out for another reason.
    if (rollbackPossible_ && findEarlierJournal())
        rollbackPossible_ = false;
    if (!rollbackPossible_)
        return;
    std::uint64_t uninstallSum = 0;
    bool moving = false;
    for (const auto& feature : toUninstall) {
        uninstallSum += feature->getRequiredSpace();
        planFeature(feature, toInstall, keepSum, moveSum, moving);
    }
    // With nothing to move, neither the extra space nor the presence of the installed files
    // matters, so both checks are skipped. The space check needs one query and goes before the
    // walk over all the files.
    if (rollbackPossible_ && moveSum != 0)
        rollbackPossible_ = spaceAllows(toInstall, uninstallSum, moveSum) && movedFilesInPlace();
    // The flag moving is separate from moveSum because a feature with a required space of 0 still
    // needs the folder for its files.
    folderUsed_ = rollbackPossible_ && moving;
    if (folderUsed_ && !createDirectoryRec(services_.getHalOut(), rollbackFolder_)) {
        LogPrintf(u"Rollback: folder %s cannot be created", rollbackFolder_.GetString());
        rollbackPossible_ = false;
    }
    if (!rollbackPossible_) {
        keepSum = 0;
        moveSum = 0;
    }
}

// A feature that no package brings back, because its package would have to be downloaded again or
// no source of it is known, has its files moved aside (on the device too).
void UpdatePlan::planFeature(const std::shared_ptr<Feature>& feature, const FeatureSet& toInstall,
                             std::uint64_t& keepSum, std::uint64_t& moveSum, bool& moving)
{
    // Stays false when no feature to install has the same path; otherwise both digest and version
    // have to agree.
    bool unchanged = false;
    for (const auto& candidate : toInstall) {
        if (candidate->getEntryPath().CompareNoCase(feature->getEntryPath().GetString()) == 0) {
            unchanged =
                    candidate->getDigest() == feature->getDigest() && candidate->getVersion() == feature->getVersion();
            break;
        }
    }
    std::vector<ItemRecord> records;
    // The entry is made before the record lookup, so a feature without a record gets one too and
    // is not lost to the rollback.
    PlanEntry& entry = entries_[feature];
    if (!services_.getItemMap().findAll(*feature, records) || records.empty()) {
        LogPrintf(u"Rollback: no package record for %s: only its files moved aside bring it back",
                  feature->getEntryPath().GetString());
        entry.kind = ITEM_DOWNLOAD;
    } else {
        entry.kind = records.front().kind;
        entry.text = records.front().text;
        entry.value = records.front().value;
    }
    entry.unchanged = unchanged;
    if (entry.kind == ITEM_PACKAGE_FILE)
        entry.packagePath = entry.text;
    if (entry.kind == ITEM_DOWNLOAD) {
        entry.kind = PlanEntry::kMovedAside;
        // What counts now is the room the installed files take, as spaceAllows() and moveSum deal
        // with those. A feature to be downloaded again that requires 100 MiB adds 100 MiB to
        // moveSum and nothing to keepSum.
        entry.value = feature->getRequiredSpace();
    }
    if (entry.kind == PlanEntry::kMovedAside) {
        moveSum += entry.value;
        moving = true;
    } else if (entry.kind == ITEM_PACKAGE_FILE && !unchanged) {
        keepSum += entry.value;
    }
}

bool UpdatePlan::spaceAllows(const FeatureSet& toInstall, std::uint64_t uninstallSum, std::uint64_t moveSum)
{
    std::uint64_t total = 0, freeBytes = 0;
    const CString destination = services_.getPathContext().getBaseFolder();
    if (!services_.getHalOut()->getStoreInformation(destination, total, freeBytes)) {
        LogPrintf(u"Rollback: free space of %s unknown", destination.GetString());
        return false;
    }
    // uninstallSum covers all removed features, also those moved aside, which free nothing;
    // moveSum takes their share back. Removing 300 MiB, 100 of them moved aside, and installing
    // 350 needs 100 + 15 + 350 = 465 MiB, so at least 165 MiB have to be free.
    std::uint64_t needed = moveSum + kSpaceReserve;
    for (const auto& feature : toInstall)
        needed += feature->getRequiredSpace();
    if (freeBytes + uninstallSum >= needed)
        return true;
    // The shortfall cannot wrap below zero, since the test above has just found needed to be the
    // larger side.
    LogPrintf(u"Rollback: %I64u bytes free at %s and %I64u removed, %I64u needed: %I64u bytes short, the update "
              u"cannot be rolled back; it goes on without rollback and the removed features' files are deleted",
              freeBytes, destination.GetString(), uninstallSum, needed, needed - freeBytes - uninstallSum);
    return false;
}

// Runs before anything is changed: a file that is already gone could not be moved aside, and its
// feature would come back incomplete. Features without a content tree are passed over.
bool UpdatePlan::movedFilesInPlace()
{
    const auto hal = services_.getHalOut();
    for (const auto& [feature, entry] : entries_) {
        if (entry.kind != PlanEntry::kMovedAside || !feature->getContentTree())
            continue;
        if (!allFilesExist(*hal, services_.getPathContext(), *feature->getContentTree()))
            return false;
    }
    return true;
}

void UpdatePlan::announceKeptPackages()
{
    // This is the condition under which planFeature() adds to keepSum, so the announced packages
    // and the counted bytes belong together; change both or neither.
    for (const auto& [feature, entry] : entries_)
        if (entry.kind == ITEM_PACKAGE_FILE && !entry.unchanged)
            services_.getPackageCache().onKeptPackage(feature, entry.packagePath);
}

std::shared_ptr<RemovalPolicy> UpdatePlan::policyFor(const std::shared_ptr<Feature>& feature)
{
    // The move aside is tested first, so a replaced feature that no package brings back is moved
    // and not deleted.
    const auto found = entries_.find(feature);
    if (!rollbackRunning_ && rollbackPossible_ && found != entries_.end() &&
        found->second.kind == PlanEntry::kMovedAside)
        return std::make_shared<MoveAsideRemovalPolicy>(*this, feature);
    // Does not ask for rollbackPossible_: when space is short, a replaced feature is still
    // journalled for the next run. With an earlier journal in place the plain deletion is used, so
    // that no line of this run gets into it.
    if (!rollbackRunning_ && !earlierJournal_ && replaced_.count(feature.get()) != 0)
        return std::make_shared<JournalledDeleteRemovalPolicy>(*this, services_.getHalOut(), feature);
    return std::make_shared<DeleteRemovalPolicy>(services_.getHalOut());
}

bool UpdatePlan::holdsMovedFolder(const CString& path) const
{
    // restoreMovedItems() empties the list, so from then on no folder is held.
    for (const MovedItem& item : movedItems_)
        if (!item.node->isFile() && item.path.CompareNoCase(path.GetString()) == 0)
            return true;
    return false;
}

void UpdatePlan::addMovedFolder(const std::shared_ptr<FileEntryBase>& folder, const CString& path)
{
    movedItems_.push_back({folder, path, CString()});
}

// The journal line goes first, so that a kill right after the move still names the file.
bool UpdatePlan::moveAside(const std::shared_ptr<FileEntryBase>& file, const CString& path)
{
    CString name;
    // The count includes folders, so numbers can skip: after one folder the first file a.dll
    // becomes 1-a.dll. Each journalled file adds an item, which keeps two files of the same name
    // apart.
    name.Format(u"%u-%s", static_cast<unsigned>(movedItems_.size()), fileNameOf(path).GetString());
    const CString movedTo = joinPath(rollbackFolder_, name);
    if (!appendJournal(name, path))
        return false;
    const bool moved = services_.getHalOut()->moveFile(path, movedTo);
    if (!moved)
        LogPrintf(u"Rollback: %s not moved aside", path.GetString());
    // A failed move is recorded as well, because its number is already used in the journal;
    // restoreMovedItems() recognises it by the absent file in the rollback folder.
    movedItems_.push_back({file, path, movedTo});
    notifyMove();
    return moved;
}

bool UpdatePlan::journalFeature(const Feature& feature)
{
    if (journalledFeatures_.count(&feature) != 0)
        return true;
    if (!appendJournalLine(rollbackJournalFeatureLine(feature), feature.getEntryPath()))
        return false;
    journalledFeatures_.insert(&feature);
    return true;
}

bool UpdatePlan::journalDeletedFeature(const Feature& feature)
{
    if (journalledFeatures_.count(&feature) != 0)
        return true;
    // build() makes the folder only when files are to be moved aside, so a deletion may be the
    // first to need it.
    if (!services_.getHalOut()->exists(rollbackFolder_, nullptr)) {
        folderUsed_ = true;
        createDirectoryRec(services_.getHalOut(), rollbackFolder_);
    }
    if (!appendJournalLine(rollbackJournalDeletedLine(feature), feature.getEntryPath()))
        return false;
    journalledFeatures_.insert(&feature);
    // Makes restoreMovedItems() leave the journal in place even when every moved file came back.
    deletedJournalled_ = true;
    return true;
}

bool UpdatePlan::appendJournal(const CString& movedTo, const CString& path)
{
    // With the name 3-a.bin, the path data/x/a.bin is written as 3-a.bin, a tab and data\x\a.bin.
    // The log message keeps the path as it was passed.
    CString devicePath = path;
    devicePath.Replace(u'/', u'\\');
    return appendJournalLine(movedTo + u"\t" + devicePath, path);
}

bool UpdatePlan::appendJournalLine(const CString& text, const CString& what)
{
    const std::string line = toUtf8(text + u"\r\n");
    HalFile journal;
    // The journal is opened and closed for each line, so it is closed again before the caller
    // touches the file. A short write or a failed close counts as a failure too.
    if (!journal.open(services_.getHalOut(), getJournalPath(), kAppendFlags, nullptr) ||
        !journal.seekToEnd(nullptr) ||
        journal.write(line.data(), static_cast<DWORD>(line.size())) != static_cast<std::int32_t>(line.size()) ||
        !journal.close()) {
        traceLogFramed(u"Rollback: journal " + getJournalPath() + u" cannot be written; " + what + u" stays");
        return false;
    }
    journalWritten_ = true;
    return true;
}

void UpdatePlan::removeJournal()
{
    // The flag is set only by this run's own writes, so an earlier run's journal is not deleted
    // here. If the deletion fails the flag stays set.
    if (journalWritten_ && services_.getHalOut()->deleteFile(getJournalPath()))
        journalWritten_ = false;
}

void UpdatePlan::notifyMove()
{
    if (moveObserver_)
        moveObserver_();
}

void UpdatePlan::keepSetupFiles()
{
    const auto hal = services_.getHalOut();
    folderUsed_ = true;
    if (!createDirectoryRec(hal, rollbackFolder_))
        return;
    const CString folder = services_.getTargetInstallFolder();
    for (const char16_t* name : kSetupFiles) {
        const CString path = joinPath(folder, name);
        // Only a copy that succeeded is listed, because restoreSetupFiles() deletes the installed
        // file before it moves the copy into place.
        if (hal->exists(path, nullptr) && hal->copyFile(path, joinPath(rollbackFolder_, name), false))
            movedSetupFiles_.push_back(name);
    }
}

// A copy leaves "Rollback" only by its move back, so a failed move keeps it for the next try.
bool UpdatePlan::restoreSetupFiles()
{
    const auto hal = services_.getHalOut();
    const CString folder = services_.getTargetInstallFolder();
    bool restored = true;
    for (const CString& name : movedSetupFiles_) {
        const CString path = joinPath(folder, name);
        // Clears the place for the move. The result is not checked, as the move below decides
        // whether the file is back.
        hal->deleteFile(path);
        if (!hal->moveFile(joinPath(rollbackFolder_, name), path)) {
            traceLogFramed(u"Rollback: installer file " + name + u" not restored");
            restored = false;
        }
    }
    movedSetupFiles_.clear();  // what did not come back stays in "Rollback"
    // Called in a statement of its own, not behind the &&, so the moved files go back even when an
    // installer file did not.
    const bool items = restoreMovedItems();
    return restored && items;
}

bool UpdatePlan::restoreMovedItems()
{
    const auto hal = services_.getHalOut();
    bool restored = true;
    std::vector<MovedItem> left;
    for (const MovedItem& item : movedItems_) {
        if (!item.node->isFile()) {
            createDirectoryRec(hal, item.path);
            registrar_->onFolder(*item.node);
            continue;
        }
        if (!hal->exists(item.movedTo, nullptr))
            continue;  // its move aside had failed: the file never left its place
        if (!hal->moveFile(item.movedTo, item.path)) {
            traceLogFramed(u"Rollback: " + item.path + u" not moved back from " + item.movedTo);
            left.push_back(item);
            restored = false;
        } else {
            registrar_->onFileRestored(*item.node, item.path);
        }
        notifyMove();
    }
    // Cleared with the failed items included: the destructor deletes every file still listed, and
    // those have to stay in the rollback folder. A second call finds nothing to do and returns
    // true.
    movedItems_.clear();
    // Deleted features come back by the rollback's copy, after this: the journal names them until
    // the run's outcome is on record.
    if (left.empty() && !deletedJournalled_)
        removeJournal();
    else
        journalWritten_ = false;  // the journal names the files left in "Rollback": it stays
    return restored;
}

void UpdatePlan::splitForRollback(FeatureList& toCopy, FeatureList& toMoveBack, std::uint64_t& copySum,
                                  std::uint64_t& moveBackSum)
{
    // From here on policyFor() gives plain deletion for every feature, and nothing sets the flag
    // back. Both sums are added to, not cleared, so the caller has to pass them in with their
    // starting values.
    rollbackRunning_ = true;
    for (const auto& [feature, entry] : entries_) {
        if (entry.kind == PlanEntry::kMovedAside) {
            toMoveBack.push_back(feature);
            moveBackSum += feature->getRequiredSpace();
        } else {
            toCopy.push_back(feature);
            copySum += feature->getRequiredSpace();
        }
    }
}
