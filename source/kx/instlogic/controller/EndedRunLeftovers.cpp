/*
 * Cleans up after runs that ended early, using names on disk as the only memory between runs. A
 * work folder carries its run's process id, and empty files in its "Staged" folder name the
 * further folders that run made beside it. A later run lists the parent, sorts the work folders
 * into running and ended ones, and removes an ended run's staged folders before the work folder
 * that records them. The record and timing temporaries carry no process id, so their removal
 * relies on the caller knowing that no other run is at work.
 */
#include "source/kx/instlogic/controller/EndedRunLeftovers.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/os/process/HandleApi.h"
#include "platform/os/process/OtherProcessApi.h"
#include "source/kx/core/hal/HalFindEnumerator.h"
#include "source/kx/core/hal/HalFolderWalk.h"
#include "source/kx/core/hal/HalInterface.h"
#include "source/kx/core/hal/HalPaths.h"
#include "source/kx/instlogic/actions/ScriptSituation.h"
#include "zellibs/zelutils/fs/FilePathPieces.h"
#include "zellibs/zelutils/log/Log.h"

namespace {

// The folder of a run's work folder that holds its records of staged folders.
const char16_t* const kStagedRecords = u"Staged";

// The process id a folder name gives after the prefix: digits only, at most ten; false otherwise.
bool processIdOf(const CString& name, const CString& prefix, std::uint32_t& id)
{
    // At least one and at most ten digits may follow the prefix. Ten are enough for the largest
    // 32-bit id, 4294967295, and keep the sum below far from overflowing 64 bits.
    if (name.GetLength() <= prefix.GetLength() || name.GetLength() > prefix.GetLength() + 10 ||
        name.Left(prefix.GetLength()).CompareNoCase(prefix) != 0)
        return false;
    std::uint64_t value = 0;
    for (int i = prefix.GetLength(); i < name.GetLength(); ++i) {
        const WCHAR digit = name[i];
        if (digit < u'0' || digit > u'9')
            return false;
        value = value * 10 + static_cast<std::uint64_t>(digit - u'0');
    }
    // Ten digits can still exceed 32 bits: 4294967296 is refused here, where the cast would have
    // turned it into 0.
    if (value == 0 || value > 0xFFFFFFFFu)
        return false;
    id = static_cast<std::uint32_t>(value);
    return true;
}

// Whether a process of that id runs; one that cannot be asked about counts as running.
bool processRuns(std::uint32_t id)
{
    HANDLE process = OpenProcess(PROCESS_SYNCHRONIZE, FALSE, id);
    // OpenProcess reports ERROR_INVALID_PARAMETER for an id that no process has. Another error,
    // such as denied access, may come from a live process, so its folder must stay. An id that
    // Windows has given to a new process also counts as running.
    if (!process)
        return GetLastError() != ERROR_INVALID_PARAMETER;
    CloseHandle(process);
    return true;
}

// "_kx_tme_<digits>.mte", the names the copy-timing measurement writes.
bool isCopyTimingFileName(const CString& name)
{
    const CString prefix = u"_kx_tme_";
    const CString suffix = u".mte";
    // The count is what the fixed parts leave over: "_kx_tme_12.mte" has 14 characters, less 8 and
    // 4 gives 2 digits. A shorter name gives zero or less and is refused before the loop.
    const int digits = name.GetLength() - prefix.GetLength() - suffix.GetLength();
    if (digits < 1 || digits > 10 || name.Left(prefix.GetLength()) != prefix || name.Right(suffix.GetLength()) != suffix)
        return false;
    for (int i = prefix.GetLength(); i < prefix.GetLength() + digits; ++i)
        if (name[i] < u'0' || name[i] > u'9')
            return false;
    return true;
}

// The names a run recorded as staged folders: plain folder names only.
std::vector<CString> stagedNames(HalInterface& hal, const CString& runFolder)
{
    std::vector<CString> names;
    std::shared_ptr<HalFindEnumerator> entries;
    // A run that staged nothing may have no such folder; the list is then empty. The names are
    // later joined to the parent and deleted as whole trees, so only plain folder names are taken.
    if (hal.findFirst(joinPath(runFolder, kStagedRecords), entries) && entries) {
        do {
            CString name;
            entries->getName(name);
            if (!entries->isDirectory() && !entries->isLink() && isPlainFolderName(name))
                names.push_back(name);
        } while (entries->next());
    }
    return names;
}

bool containsNoCase(const std::vector<CString>& names, const CString& name)
{
    return std::any_of(names.begin(), names.end(), [&](const CString& known) { return known.CompareNoCase(name) == 0; });
}

// A folder an ended run left, with what is in it; `whose` tells the log how it was the run's.
void removeLeftFolder(const std::shared_ptr<HalInterface>& hal, const CString& folder, const char16_t* whose)
{
    deleteTree(hal, folder, nullptr);
    // The outcome of deleteTree is not looked at: if something in the tree could not be deleted,
    // removing the folder itself fails and that is what gets logged.
    if (hal->removeDirectory(folder))
        LogPrintf(u"Removed %s %s", folder.GetString(), whose);
    else
        LogPrintf(u"%s %s stays (error %u)", folder.GetString(), whose, static_cast<unsigned>(hal->getLastError()));
}

// The staged folders an ended run recorded; only a folder of `parent` (`folders`, links left out)
// is the run's: a link put in its place, or a file, stays.
void removeStagedFolders(const std::shared_ptr<HalInterface>& hal, const CString& parent,
                         const std::vector<CString>& names, const std::vector<CString>& folders)
{
    for (const CString& name : names) {
        // A record is written before its folder is made, so a name without a folder is normal and
        // is passed over silently.
        if (containsNoCase(folders, name))
            removeLeftFolder(hal, joinPath(parent, name), u"staged by an ended run");
    }
}

}  // namespace

bool removeEndedRunFolders(const std::shared_ptr<HalInterface>& hal, const CString& parent, const CString& prefix,
                           std::uint32_t ownId)
{
    // Removal waits until the listing is complete, because a running process may be listed after
    // an ended one and otherRuns decides what may go.
    std::vector<CString> ended;
    std::vector<CString> folders;  // every folder of the parent that is not a link
    bool otherRuns = false;
    std::shared_ptr<HalFindEnumerator> entries;
    if (hal->findFirst(parent, entries) && entries) {
        do {
            CString name;
            entries->getName(name);
            if (!entries->isDirectory() || entries->isLink())
                continue;
            folders.push_back(name);
            std::uint32_t id = 0;
            if (!processIdOf(name, prefix, id) || id == ownId)
                continue;
            if (processRuns(id))
                otherRuns = true;
            else
                ended.push_back(joinPath(parent, name));
        } while (entries->next());
    }
    // Releases the listing before the folders it walked over are deleted.
    entries.reset();
    for (const CString& folder : ended) {
        const std::vector<CString> staged = stagedNames(*hal, folder);
        // Staged names carry no process id, so a recorded folder may now belong to the running
        // process. The ended run's folder is kept with its records, so that a later run can still
        // find what was staged.
        if (!staged.empty() && otherRuns) {
            LogPrintf(u"%s of an ended run stays while another run is at work", folder.GetString());
            continue;
        }
        // The records lie inside the run's own folder. If that went first and this run were
        // stopped in between, nothing would tell any more whose the staged folders were.
        removeStagedFolders(hal, parent, staged, folders);
        removeLeftFolder(hal, folder, u"of an ended run");
    }
    return otherRuns;
}

bool recordStagedFolder(HalInterface& hal, const CString& workFolder, const CString& name)
{
    if (!isPlainFolderName(name)) {
        LogPrintf(u"%s cannot name a staging folder", name.GetString());
        return false;
    }
    const CString records = joinPath(workFolder, kStagedRecords);
    // The result is ignored because the folder may exist from an earlier record; a real failure
    // shows when the record is opened.
    hal.createDirectory(records);
    const CString record = joinPath(records, name);
    const HalFileHandle file = hal.openForWrite(record);
    if (file == HAL_NO_FILE) {
        LogPrintf(u"%s was not written (error %u)", record.GetString(), static_cast<unsigned>(hal.getLastError()));
        return false;
    }
    hal.closeFile(file);
    return true;
}

void dropStagedFolder(HalInterface& hal, const CString& workFolder, const CString& name)
{
    const CString records = joinPath(workFolder, kStagedRecords);
    if (isPlainFolderName(name) && !hal.deleteFile(joinPath(records, name)))
        LogPrintf(u"The record of staging folder %s stays (error %u)", name.GetString(),
                  static_cast<unsigned>(hal.getLastError()));
    // Succeeds only once the last record is gone; while others remain the folder is not empty and
    // stays, which is no error.
    hal.removeDirectory(records);
}

void removeRecordTemporaries(HalInterface& hal, const CString& installFolder)
{
    for (const char16_t* name : {u"InstalledLog.xml", u"data.xml", u"_install.xml", u"_config.xml"}) {
        const CString temporary = joinPath(installFolder, CString(name) + u".tmp");
        // Starts as true so that a file is deleted only when exists has positively said that it is
        // not a folder.
        bool isFolder = true;
        if (hal.exists(temporary, &isFolder) && !isFolder && !hal.deleteFile(temporary))
            LogPrintf(u"%s stays (error %u)", temporary.GetString(), static_cast<unsigned>(hal.getLastError()));
    }
}

void removeCopyTimingFiles(const std::shared_ptr<HalInterface>& hal, const CString& baseFolder)
{
    // The base must name a folder of its own without parent pieces, since files below it are going
    // to be deleted.
    if (baseFolder.IsEmpty() || hasParentPiece(baseFolder))
        return;
    const CString folder = joinPath(baseFolder, u"_kx_tm");
    bool isFolder = false;
    if (!hal->exists(folder, &isFolder) || !isFolder)
        return;
    std::vector<CString> files;
    std::shared_ptr<HalFindEnumerator> entries;
    if (hal->findFirst(folder, entries) && entries) {
        do {
            CString name;
            entries->getName(name);
            if (!entries->isDirectory() && !entries->isLink() && isCopyTimingFileName(name))
                files.push_back(joinPath(folder, name));
        } while (entries->next());
    }
    // The names were collected first, so the listing can be closed before its files and folder are
    // deleted.
    entries.reset();
    for (const CString& file : files)
        if (!hal->deleteFile(file))
            LogPrintf(u"%s stays (error %u)", file.GetString(), static_cast<unsigned>(hal->getLastError()));
    // Fails without a log line when a foreign entry or an undeletable file is still inside.
    if (hal->removeDirectory(folder))
        LogPrintf(u"Removed the timing files a stopped run left in %s", folder.GetString());
}
