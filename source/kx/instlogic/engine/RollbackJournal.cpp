#include "source/kx/instlogic/engine/RollbackJournal.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/base/CaseMapping.h"
#include "source/kx/core/hal/HalFileHelpers.h"
#include "source/kx/core/hal/HalInterface.h"
#include "source/kx/core/hal/HalPaths.h"
#include "source/kx/core/model/content/FileEntryBase.h"
#include "source/kx/core/model/entries/Feature.h"
#include "source/kx/instlogic/controller/HalPathContext.h"
#include "source/kx/instlogic/engine/DeviceFileTarget.h"
#include "source/kx/instlogic/engine/FeaturePackageRestore.h"
#include "source/kx/instlogic/engine/InstalledLog.h"
#include "source/kx/instlogic/maintenance/FeatureRemoval.h"
#include "source/kx/instlogic/registration/FileRegistrar.h"
#include "source/kx/instlogic/registration/InstallationRegistrar.h"
#include "source/kx/instlogic/services/InstallerServices.h"
#include "zellibs/zelutils/fs/FilePathPieces.h"
#include "zellibs/zelutils/log/Log.h"
#include "zellibs/zelutils/text/TextEncoding.h"

const char16_t* const kRollbackJournalName = u"moved.lst";
const char16_t* const kRefusedRollbackJournalName = u"moved.lst.refused";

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
    CString path;       // where the file was; once checked, as the installed log names it
    int line = 0;
    size_t feature = 0;  // the moved feature the file belongs to: the last one named before it
};

struct Journal {
    std::vector<JournalFeature> features;   // files moved aside
    std::vector<JournalFeature> deleted;    // files deleted, the package there to bring them back
    std::set<std::u16string> deletedPaths;  // in lower case
    std::vector<JournalFile> files;
    std::set<std::u16string> movedNames;
    bool refused = false;  // a line that names nothing this installer wrote
};

// A journal that names anything this installer never writes there is no one's journal: nothing of
// it is put back or discarded.
void refuse(Journal& journal, int number, const CString& line, const CString& why)
{
    LogPrintf(u"Rollback journal refused: its line %d \"%s\" %s", number, line.Left(200).GetString(), why.GetString());
    journal.refused = true;
}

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

// A device path as the device tells paths apart: one separator between its pieces, which are
// folded as the device matches names.
std::u16string comparablePath(const CString& path)
{
    std::vector<CString> pieces;
    splitTokens(path, u"\\/", pieces);
    std::u16string joined;
    for (const CString& piece : pieces)
        joined += u"\\" + foldCase(piece.str());
    return joined;
}

// Why the path cannot be one that this installer moved aside; nullptr when it can: a whole device
// path that stays among the device's own folders.
const char16_t* pathFault(const CString& path)
{
    if (path.IsEmpty() || (path[0] != u'\\' && path[0] != u'/'))
        return u"names no whole device path";
    std::vector<CString> pieces;
    splitTokens(path, u"\\/", pieces);
    if (pieces.empty())
        return u"names no file";
    for (const CString& piece : pieces) {
        if (piece == u"." || piece == u"..")
            return u"steps out of its folder";
        if (piece.Find(u':') >= 0)
            return u"names another root";
    }
    if (equalNoCase(pieces.front().str(), u"Host") || equalNoCase(pieces.front().str(), u".device"))
        return u"leads out of the device's folders";
    return nullptr;
}

// The name a file moved aside takes in "Rollback": its place in the run's moves, "-", its own name.
bool isMovedNameOf(const CString& movedName, const CString& path)
{
    const int dash = movedName.Find(u'-');
    if (dash <= 0)
        return false;
    for (int i = 0; i < dash; ++i)
        if (movedName[i] < u'0' || movedName[i] > u'9')
            return false;
    std::vector<CString> pieces;
    splitTokens(path, u"\\/", pieces);
    return !pieces.empty() && movedName.Mid(dash + 1) == pieces.back();
}

void readFileLine(const std::vector<CString>& fields, int number, const CString& line, Journal& journal)
{
    const CString& movedName = fields[0];
    const CString& path = fields[1];
    if (const char16_t* fault = pathFault(path))
        return refuse(journal, number, line, fault);
    if (!isMovedNameOf(movedName, path))
        return refuse(journal, number, line, u"sets the file aside under a name not its own");
    if (journal.features.empty())
        return refuse(journal, number, line, u"names a file before any feature");
    if (!journal.movedNames.insert(foldCase(movedName.str())).second)
        return refuse(journal, number, line, u"names a file set aside before");
    journal.files.push_back({movedName, path, number, journal.features.size() - 1});
}

void readLine(const CString& line, int number, Journal& journal)
{
    const std::vector<CString> fields = splitTabs(line);
    if (fields.size() == 4 && fields[0] == u"*" && !fields[1].IsEmpty()) {
        journal.features.push_back({fields[1], fields[2], fields[3]});
    } else if (fields.size() == 4 && fields[0] == u"-" && !fields[1].IsEmpty()) {
        // Each feature is copied back once, however often a damaged journal names it.
        CString key = fields[1];
        if (journal.deletedPaths.insert(key.MakeLower().str()).second)
            journal.deleted.push_back({fields[1], fields[2], fields[3]});
    } else if (fields.size() == 2) {
        readFileLine(fields, number, line, journal);
    } else {
        refuse(journal, number, line, u"names nothing this installer writes");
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
    for (size_t i = 0; i < lines.size() && !journal.refused; ++i)
        if (!lines[i].empty())
            readLine(utf8ToCString(lines[i]), static_cast<int>(i + 1), journal);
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

// The device paths of the feature's files, as the installed log lists them, by their comparable form.
void addLoggedFiles(const FolderServices& folders, HalInterface& hal, const FileEntryBase& folder,
                    std::map<std::u16string, CString>& files)
{
    for (int i = 0; i < folder.getChildCount(); ++i) {
        const auto child = folder.getChild(i);
        if (!child->isFile()) {
            addLoggedFiles(folders, hal, *child, files);
            continue;
        }
        const CString path = installedEntryDevicePath(folders, hal, *child);
        if (!path.IsEmpty())
            files.emplace(comparablePath(path), path);
    }
}

// Each file goes back only where the installed log lists it for the feature the journal names it
// under: it takes the path as the log names it, and any other makes the whole journal refused.
bool filesLoggedForTheirFeatures(const FolderServices& folders, HalInterface& hal,
                                 const std::vector<std::shared_ptr<Feature>>& features, Journal& journal)
{
    std::vector<std::map<std::u16string, CString>> logged(features.size());
    for (size_t i = 0; i < features.size(); ++i)
        if (features[i]->getContentTree())
            addLoggedFiles(folders, hal, *features[i]->getContentTree(), logged[i]);
    for (JournalFile& file : journal.files) {
        const auto found = logged[file.feature].find(comparablePath(file.path));
        if (found == logged[file.feature].end()) {
            refuse(journal, file.line, file.movedName + u"\t" + file.path,
                   u"names no file that the installed log lists for " + journal.features[file.feature].path);
            return false;
        }
        file.path = found->second;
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
void registerAgain(DeviceServices& device, FolderServices& folders, const std::vector<std::shared_ptr<Feature>>& features)
{
    FileRegistrar files;
    InstallationRegistrar registrar(device, folders, *device.getHalOut(), files, nullptr);
    registrar.registerShortcuts(features);
    registrar.registerFileAssociations(features);
    registrar.registerRegistry(features);
    for (const auto& feature : features)
        registrar.registerFiles(*feature, true);
}

// The deleted features come back from this installer's packages of them, over what the update
// wrote in their files' places.
bool putDeletedBack(InstallerServices& run, const Journal& journal)
{
    bool restored = true;
    for (const JournalFeature& feature : journal.deleted)
        if (!restoreFeatureFromPackage(run, feature.path, feature.version, feature.digest))
            restored = false;
    return restored;
}

enum class Settling {
    Settled,
    Stays,    // for a later run to settle
    Refused,  // never to be read again
};

// Puts the files back or discards them.
Settling settle(InstallerServices& run, HalInterface& hal, const CString& folder, Journal& journal)
{
    if (journal.features.empty() && journal.deleted.empty()) {
        LogPrintf(u"Rollback journal in %s names no feature: its files stay", folder.GetString());
        return Settling::Stays;
    }
    InstalledLog log;
    if (!run.readInstalledLog(run.getHalOut(), log)) {
        // Without the installed log nothing says which files are the features' own, nor where.
        LogPrintf(u"Rollback: no readable installed log to check the journal in %s by: nothing is put back",
                  folder.GetString());
        return Settling::Stays;
    }
    std::vector<std::shared_ptr<Feature>> moved, deleted;
    if (!(loggedAsBefore(journal.features, log, moved) && loggedAsBefore(journal.deleted, log, deleted))) {
        LogPrintf(u"An interrupted update was completed: the files it moved aside are discarded");
        return discardMovedFiles(hal, folder, journal) ? Settling::Settled : Settling::Stays;
    }
    // The features' folders are found as the installed log's items are.
    run.getPathContext().setBaseFolder(log.getTargetDir());
    run.setForAllUsers(log.isInstalledForAllUsers());
    if (!filesLoggedForTheirFeatures(run, hal, moved, journal))
        return Settling::Refused;
    LogPrintf(u"An interrupted update did not complete: the version installed before it is put back");
    const bool restored = moveFilesBack(hal, folder, journal);
    const bool copied = putDeletedBack(run, journal);
    moved.insert(moved.end(), deleted.begin(), deleted.end());
    registerAgain(run, run, moved);
    return restored && copied ? Settling::Settled : Settling::Stays;
}

// A refused journal goes out of the way of later runs under another name; the files it names
// stay in "Rollback", and so later updates there run without rollback (UpdatePlan).
void setAside(HalInterface& hal, const CString& folder, const CString& path)
{
    const CString refused = joinPath(folder, kRefusedRollbackJournalName);
    if (hal.moveFileReplacing(path, refused))
        LogPrintf(u"Rollback journal %s is kept as %s; the files in its folder stay", path.GetString(),
                  refused.GetString());
    else
        LogPrintf(u"Rollback journal %s could not be set aside (error %u)", path.GetString(),
                  static_cast<unsigned>(hal.getLastError()));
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

bool finishInterruptedUpdate(InstallerServices& run)
{
    const auto hal = run.getHalOut();
    const CString folder = joinPath(run.getTargetInstallFolder(), u"Rollback");
    const CString path = joinPath(folder, kRollbackJournalName);
    if (!hal)
        return true;
    if (!hal->exists(path, nullptr)) {
        // An update killed after it made the folder and before its journal leaves the folder empty.
        hal->removeDirectory(folder);  // only when nothing is in it
        return true;
    }
    std::uint64_t size = 0;
    // An empty journal was made by a run killed before its first line: nothing moved.
    if (!hal->getFileSize(path, size) || size != 0) {
        Journal journal;
        if (!readJournal(hal, path, journal))
            return false;
        const Settling settled = journal.refused ? Settling::Refused : settle(run, *hal, folder, journal);
        if (settled == Settling::Refused)
            setAside(*hal, folder, path);
        if (settled != Settling::Settled)
            return false;
    }
    if (!hal->deleteFile(path)) {
        LogPrintf(u"Rollback journal %s was not removed", path.GetString());
        return false;
    }
    hal->removeDirectory(folder);  // only when nothing else is left in it
    return true;
}
