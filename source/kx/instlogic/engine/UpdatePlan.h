// Decides before an update changes anything whether it can be rolled back, and keeps what the
// rollback needs: the removed features' package records, the files of features that could only be
// downloaded again or have no known package (moved aside instead of deleted) and copies of the
// installer files. A killed run loses nothing: every move aside is first journalled in
// "Rollback\moved.lst" (RollbackJournal.h), which the next run uses to put the files back unless
// the update was completed; a plan that still finds that list, or one a run refused, leaves its
// names alone and runs without rollback. Released without a rollback, the plan discards what it kept.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "platform/base/CString.h"
#include "source/kx/instlogic/engine/PlanEntry.h"
#include "source/kx/instlogic/engine/RemovalPolicy.h"

class Feature;
class FileEntryBase;
class FileRegistrar;
class InstallerServices;

class UpdatePlan {
public:
    using FeatureSet = std::set<std::shared_ptr<Feature>>;
    using FeatureList = std::vector<std::shared_ptr<Feature>>;
    static constexpr std::uint64_t kSpaceReserve = 15728640;  // 15 MiB kept free beyond the update

    // The run's services are not owned and outlive the plan; its destructor may settle an earlier
    // run's journal through them (RollbackJournal.h).
    explicit UpdatePlan(InstallerServices& services);
    ~UpdatePlan();
    UpdatePlan(const UpdatePlan&) = delete;
    UpdatePlan& operator=(const UpdatePlan&) = delete;

    // Only in the update modes: records each removed feature's package source and sums the bytes
    // of kept package files (keepSum) and of files to move aside (moveSum); both are 0 when the
    // update cannot be rolled back.
    void build(const FeatureSet& toInstall, const FeatureSet& toUninstall, std::uint64_t& keepSum,
               std::uint64_t& moveSum);
    void disableRollback() { rollbackPossible_ = false; }
    bool isRollbackPossible() const { return rollbackPossible_; }
    // The rollback has begun: the removal then keeps the features in the installed log.
    bool isRollbackRunning() const { return rollbackRunning_; }
    // Tells the package cache about each changed feature whose package file is kept.
    void announceKeptPackages();
    // Move aside for a feature that would have to be downloaded again, delete otherwise, and
    // delete for everything once the rollback has begun.
    std::shared_ptr<RemovalPolicy> policyFor(const std::shared_ptr<Feature>& feature);

    // Copies "setup.exe" and "setup.kxres" of the target installation folder into its "Rollback".
    void keepSetupFiles();
    // Puts the kept installer files back (a copy stays in "Rollback" until its move succeeded),
    // then the moved-aside items; false when anything failed to come back.
    bool restoreSetupFiles();
    bool restoreMovedItems();
    // Starts the rollback: features to copy again and features to move back, with their bytes.
    void splitForRollback(FeatureList& toCopy, FeatureList& toMoveBack, std::uint64_t& copySum,
                          std::uint64_t& moveBackSum);

    const std::map<std::shared_ptr<Feature>, PlanEntry>& getEntries() const { return entries_; }
    // The target installation folder's "Rollback" and the journal of moves in it.
    const CString& getRollbackFolder() const { return rollbackFolder_; }
    CString getJournalPath() const;
    // Told of each folder made again and each file moved back; a plain registrar unless set.
    void setRegistrar(std::shared_ptr<FileRegistrar> registrar);
    // Tests: called after each move aside and each move back.
    void setMoveObserver(std::function<void()> observer) { moveObserver_ = std::move(observer); }

    // Files were moved aside from the folder at this path: it stays until they are back.
    bool holdsMovedFolder(const CString& path) const;
    // The move-aside policy's services.
    void addMovedFolder(const std::shared_ptr<FileEntryBase>& folder, const CString& path);
    bool moveAside(const std::shared_ptr<FileEntryBase>& file, const CString& path);
    // Names the feature in the journal once, before its first file is moved aside.
    bool journalFeature(const Feature& feature);
    // Names a feature the update replaces in the journal once, before its first file is deleted.
    bool journalDeletedFeature(const Feature& feature);
    // The run's outcome is on record (its installed log written, or the earlier version back): what
    // the plan kept may go when it is released. Until then a journal of this run stays.
    void setOutcomeRecorded() { outcomeRecorded_ = true; }

private:
    struct MovedItem {
        std::shared_ptr<FileEntryBase> node;
        CString path;     // where it was
        CString movedTo;  // files: its name in "Rollback"
    };

    bool isUpdateMode() const;
    bool findEarlierJournal();
    void planFeature(const std::shared_ptr<Feature>& feature, const FeatureSet& toInstall, std::uint64_t& keepSum,
                     std::uint64_t& moveSum, bool& moving);
    bool spaceAllows(const FeatureSet& toInstall, std::uint64_t uninstallSum, std::uint64_t moveSum);
    bool movedFilesInPlace();
    bool appendJournal(const CString& movedTo, const CString& path);
    bool appendJournalLine(const CString& text, const CString& what);
    void removeJournal();
    void notifyMove();

    InstallerServices& services_;
    bool rollbackPossible_ = false;
    std::map<std::shared_ptr<Feature>, PlanEntry> entries_;
    CString rollbackFolder_;
    std::vector<MovedItem> movedItems_;
    bool rollbackRunning_ = false;
    std::vector<CString> movedSetupFiles_;
    bool journalWritten_ = false;
    std::set<const Feature*> journalledFeatures_;
    std::set<const Feature*> replaced_;  // removed features that the update installs anew
    bool earlierJournal_ = false;        // a killed run's journal stood when the plan was built
    bool outcomeRecorded_ = false;
    bool deletedJournalled_ = false;
    bool folderUsed_ = false;  // the plan made or filled "Rollback"
    std::function<void()> moveObserver_;
    std::shared_ptr<FileRegistrar> registrar_;
};
