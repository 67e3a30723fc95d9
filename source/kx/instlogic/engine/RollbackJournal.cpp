#include "source/kx/instlogic/engine/RollbackJournal.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "source/kx/core/hal/HalFileHelpers.h"
#include "source/kx/core/hal/HalInterface.h"
#include "source/kx/core/hal/HalPaths.h"
#include "source/kx/core/model/entries/Feature.h"
#include "source/kx/instlogic/controller/HalPathContext.h"
#include "source/kx/instlogic/controller/InstallerController.h"
#include "source/kx/instlogic/engine/DeviceFileTarget.h"
#include "source/kx/instlogic/engine/FeaturePackageRestore.h"
#include "source/kx/instlogic/engine/InstalledLog.h"
#include "source/kx/instlogic/registration/FileRegistrar.h"
#include "source/kx/instlogic/registration/InstallationRegistrar.h"
#include "zellibs/zelutils/fs/FilePathPieces.h"
#include "zellibs/zelutils/log/Log.h"
#include "zellibs/zelutils/text/TextEncoding.h"

const char16_t* const kRollbackJournalName = u"moved.lst";

namespace {

// A journal names the files of a product's features; anything larger is not one of ours.
constexpr std::uint64_t kMostJournalBytes = 16 * 1024 * 1024;

struct JournalFeature {
    CString path;
    CString version;
    CString digest;
};

struct JournalFile {
    CString movedName;  // in the "Rollback" folder
    CString path;       // where the file was
};

struct Journal {
    std::vector<JournalFeature> features;  // files moved aside
    std::vector<JournalFeature> deleted;   // files deleted, the package there to bring them back
    std::set<std::u16string> deletedPaths;  // in lower case
    std::vector<JournalFile> files;
    bool damaged = false;  // a line that names nothing we wrote
};

std::vector<CString> splitTabs(const CString& line)
{
    std::vector<CString> fields;
    int start = 0;
    for (int i = 0; i <= line.GetLength(); ++i) {
        if (i == line.GetLength() || line[i] == u'\t') {
            fields.push_back(line.Mid(start, i - start));
            start = i + 1;
        }
    }
    return fields;
}

// A moved-aside name stays inside "Rollback"; an original path is a whole device path.
bool isPlainName(const CString& name)
{
    return !name.IsEmpty() && name != u"." && name != u".." && name.Find(u'\\') < 0 && name.Find(u'/') < 0;
}

bool isDevicePath(const CString& path)
{
    return path.GetLength() > 1 && path[0] == u'\\' && !hasParentPiece(path);
}

void readLine(const CString& line, Journal& journal)
{
    const std::vector<CString> fields = splitTabs(line);
    if (fields.size() == 4 && fields[0] == u"*" && !fields[1].IsEmpty()) {
        journal.features.push_back({fields[1], fields[2], fields[3]});
    } else if (fields.size() == 4 && fields[0] == u"-" && !fields[1].IsEmpty()) {
        // Each feature is copied back once, however often a damaged journal names it.
        CString key = fields[1];
        if (journal.deletedPaths.insert(key.MakeLower().str()).second)
            journal.deleted.push_back({fields[1], fields[2], fields[3]});
    } else if (fields.size() == 2 && isPlainName(fields[0]) && isDevicePath(fields[1])) {
        journal.files.push_back({fields[0], fields[1]});
    } else {
        LogPrintf(u"Rollback journal: the line \"%s\" names nothing", line.Left(200).GetString());
        journal.damaged = true;
    }
}

bool readJournal(const std::shared_ptr<HalInterface>& hal, const CString& path, Journal& journal)
{
    std::vector<std::string> lines;
    bool lastCut = false;
    if (!readTextLines(hal, path, kMostJournalBytes, lines, &lastCut)) {
        LogPrintf(u"Rollback journal %s cannot be read", path.GetString());
        return false;
    }
    // A kill while a line was appended leaves it cut short: its move never began.
    if (lastCut)
        lines.pop_back();
    for (const std::string& line : lines)
        if (!line.empty())
            readLine(utf8ToCString(line), journal);
    return true;
}

// The installed log's features that the journal names, as they were before the update; false when
// one of them is listed otherwise or not at all (the update completed and its log was written).
bool loggedAsBefore(const std::vector<JournalFeature>& journalled, const InstalledLog& log,
                    std::vector<std::shared_ptr<Feature>>& features)
{
    for (const JournalFeature& named : journalled) {
        std::shared_ptr<Feature> found;
        for (int i = 0; i < log.getFeatureCount() && !found; ++i)
            if (log.getFeature(i)->getEntryPath().CompareNoCase(named.path.GetString()) == 0)
                found = log.getFeature(i);
        if (!found || found->getVersion() != named.version || found->getDigest() != named.digest)
            return false;
        features.push_back(found);
    }
    return true;
}

bool discardMovedFiles(HalInterface& hal, const CString& folder, const Journal& journal)
{
    bool discarded = true;
    for (const JournalFile& file : journal.files) {
        const CString moved = joinPath(folder, file.movedName);
        if (hal.exists(moved, nullptr) && !hal.deleteFile(moved)) {
            LogPrintf(u"Rollback: %s of a completed update not discarded", moved.GetString());
            discarded = false;
        }
    }
    return discarded;
}

// Each file that is still aside goes back to its place, replacing what the update wrote there.
bool moveFilesBack(HalInterface& hal, const CString& folder, const Journal& journal)
{
    bool restored = true;
    for (const JournalFile& file : journal.files) {
        // A new version of the file that a kill cut short is no one's file.
        const CString unfinished = DeviceFileTarget::temporaryName(file.path);
        if (hal.exists(unfinished, nullptr) && !hal.deleteFile(unfinished))
            LogPrintf(u"Rollback: %s not deleted", unfinished.GetString());
        const CString moved = joinPath(folder, file.movedName);
        if (!hal.exists(moved, nullptr))
            continue;  // never moved, or back already
        bool isFolder = false;
        if (hal.exists(file.path, &isFolder) && (isFolder || !hal.deleteFile(file.path))) {
            LogPrintf(u"Rollback: %s is in the way of its earlier file", file.path.GetString());
            restored = false;
            continue;
        }
        createDirectoryRec(hal, getFolderPath(file.path));
        if (!hal.moveFile(moved, file.path)) {
            LogPrintf(u"Rollback: %s not moved back from %s", file.path.GetString(), moved.GetString());
            restored = false;
        }
    }
    return restored;
}

// The update took the features' registrations away with their files; they are written again.
void registerAgain(InstallerController& controller, const InstalledLog& log,
                   const std::vector<std::shared_ptr<Feature>>& features)
{
    controller.getPathContext().setBaseFolder(log.getTargetDir());
    controller.setForAllUsers(log.isInstalledForAllUsers());
    FileRegistrar files;
    InstallationRegistrar registrar(controller, *controller.getHalOut(), files, nullptr);
    registrar.registerShortcuts(features);
    registrar.registerFileAssociations(features);
    registrar.registerRegistry(features);
    for (const auto& feature : features)
        registrar.registerFiles(*feature, true);
}

// The deleted features come back from this installer's packages of them, over what the update
// wrote in their files' places.
bool putDeletedBack(InstallerController& controller, const Journal& journal)
{
    bool restored = true;
    for (const JournalFeature& feature : journal.deleted)
        if (!restoreFeatureFromPackage(controller, feature.path, feature.version, feature.digest))
            restored = false;
    return restored;
}

// Puts the files back or discards them; false when the journal is to stay.
bool settle(InstallerController& controller, HalInterface& hal, const CString& folder, const Journal& journal)
{
    if (journal.features.empty() && journal.deleted.empty()) {
        LogPrintf(u"Rollback journal in %s names no feature: its files stay", folder.GetString());
        return false;
    }
    InstalledLog log;
    std::vector<std::shared_ptr<Feature>> moved, deleted;
    const bool logRead = controller.readInstalledLog(controller.getHalOut(), log);
    if (logRead && !(loggedAsBefore(journal.features, log, moved) && loggedAsBefore(journal.deleted, log, deleted))) {
        LogPrintf(u"An interrupted update was completed: the files it moved aside are discarded");
        return discardMovedFiles(hal, folder, journal) && !journal.damaged;
    }
    LogPrintf(u"An interrupted update did not complete: the version installed before it is put back");
    const bool restored = moveFilesBack(hal, folder, journal);
    if (!logRead) {
        // Without the installed log nothing says where the deleted features' files go.
        if (!journal.deleted.empty())
            LogPrintf(u"Rollback: no readable installed log to put the deleted features back by");
        return restored && journal.deleted.empty() && !journal.damaged;
    }
    controller.getPathContext().setBaseFolder(log.getTargetDir());
    const bool copied = putDeletedBack(controller, journal);
    moved.insert(moved.end(), deleted.begin(), deleted.end());
    registerAgain(controller, log, moved);
    return restored && copied && !journal.damaged;
}

}  // namespace

CString rollbackJournalFeatureLine(const Feature& feature)
{
    return u"*\t" + feature.getEntryPath() + u"\t" + feature.getVersion() + u"\t" + feature.getDigest();
}

CString rollbackJournalDeletedLine(const Feature& feature)
{
    return u"-\t" + feature.getEntryPath() + u"\t" + feature.getVersion() + u"\t" + feature.getDigest();
}

bool finishInterruptedUpdate(InstallerController& controller)
{
    const auto hal = controller.getHalOut();
    const CString folder = joinPath(controller.getTargetInstallFolder(), u"Rollback");
    const CString path = joinPath(folder, kRollbackJournalName);
    if (!hal || !hal->exists(path, nullptr))
        return true;
    std::uint64_t size = 0;
    // An empty journal was made by a run killed before its first line: nothing moved.
    if (!hal->getFileSize(path, size) || size != 0) {
        Journal journal;
        if (!readJournal(hal, path, journal) || !settle(controller, *hal, folder, journal))
            return false;
    }
    if (!hal->deleteFile(path)) {
        LogPrintf(u"Rollback journal %s was not removed", path.GetString());
        return false;
    }
    hal->removeDirectory(folder);  // only when nothing else is left in it
    return true;
}
