/*
 * Creates the backup archive in the order run sets: read the settings, write "info.xml", select
 * files for each rule, then build the archive. selectFiles prepares the rules that writeArchive
 * later walks through, and addTree names each file by its rule prefix so that FullBackupRestore
 * can find its destination again. cancelled_ is checked between the steps and after each added
 * file.
 */
#include "source/kx/instlogic/backup/FullBackupWriter.h"

#include "source/kx/core/device/DeviceCode.h"
#include "source/kx/core/hal/HalFile.h"
#include "source/kx/core/hal/HalInterface.h"
#include "source/kx/core/hal/HalPaths.h"
#include "source/kx/core/model/PlatformId.h"
#include "source/kx/core/model/content/FileComponent.h"
#include "source/kx/core/model/content/FileList.h"
#include "source/kx/core/model/entries/Feature.h"
#include "source/kx/instlogic/backup/BackupInfo.h"
#include "source/kx/instlogic/backup/BackupSelection.h"
#include "source/kx/instlogic/backup/BackupSettings.h"
#include "source/kx/instlogic/backup/ReplaceFile.h"
#include "source/kx/instlogic/backup/RestoreTree.h"
#include "source/kx/instlogic/controller/HalPathContext.h"
#include "source/kx/instlogic/engine/InstallationListener.h"
#include "source/kx/instlogic/engine/InstalledLog.h"
#include "source/kx/instlogic/sevenzip/SevenZipWriter.h"
#include "zellibs/zelutils/log/Log.h"

namespace {

// Installed paths are kept in a set that compares text, so one separator form is needed: "C:\a/b"
// and "C:/a/b" must become the same entry. The parameter is a copy, and the caller's path stays
// unchanged.
CString slashPath(CString path)
{
    path.Replace(u"\\", u"/");
    return path;
}

// Every file below `node`, its path built from `folder`, with "/" separators.
void collectFilePaths(const FileEntryBase& node, const CString& folder, std::set<CString>& paths)
{
    for (int i = 0; i < node.getChildCount(); ++i) {
        const auto child = node.getChild(i);
        const CString path = joinPath(folder, child->getName());
        // Only files are inserted; an empty folder adds nothing. Example: "bin" with "x.dll" below
        // "/app" gives "/app/bin/x.dll".
        if (child->isFile())
            paths.insert(slashPath(path));
        else
            collectFilePaths(*child, path, paths);
    }
}

}  // namespace

FullBackupWriter::~FullBackupWriter()
{
    if (!infoPath_.IsEmpty())
        device_.getHalIn()->deleteFile(infoPath_);
}

void FullBackupWriter::onProgress(std::uint64_t percent)
{
    if (listener_ != nullptr)
        listener_->backupProgress(CString(), static_cast<std::uint32_t>(percent), 0);
}

int FullBackupWriter::run(InstallationListener* listener)
{
    listener_ = listener;
    std::vector<BackupGroup> groups;
    // Read first, so that unusable settings end the run before anything is written.
    if (!readBackupSettings(device_.getHalIn(), run_.getBackupSettingsPath(), groups))
        return kSettingsInvalid;
    if (cancelled_)
        return kCancelled;
    if (!writeInfo())
        return kInfoFailed;
    if (!selectFiles(groups))
        return kSelectionFailed;
    if (cancelled_)
        return kCancelled;
    // Told only after the selection, so a listener never sees a start for a run that failed or was
    // cancelled earlier.
    if (listener_ != nullptr)
        listener_->backupStarted(true, 100, 0);
    if (writeArchive(groups))
        return kDone;
    // writeArchive returns false for a cancel and for an error alike; the flag tells them apart. A
    // cancel that arrives after its last check comes too late, and the run still ends with kDone.
    return cancelled_ ? kCancelled : kArchiveFailed;
}

bool FullBackupWriter::writeInfo()
{
    std::vector<std::uint8_t> bytes;
    writeBackupInfo(features_, bytes);
    const CString path = joinPath(device_.getWorkFolder(), u"info.xml");
    HalFile file;
    if (!file.openForWrite(device_.getHalIn(), path)) {
        LogPrintf(u"Backup: cannot create %s", path.GetString());
        return false;
    }
    // Set as soon as the file exists, so the destructor also removes one whose writing failed
    // below.
    infoPath_ = path;
    const auto size = static_cast<DWORD>(bytes.size());
    // The close is part of the test because a write error may only surface there.
    if (file.write(bytes.data(), size) != static_cast<std::int32_t>(size) || !file.close()) {
        LogPrintf(u"Backup: cannot write %s", path.GetString());
        return false;
    }
    return true;
}

// The installation's own files, which are never saved: every file of the installed features,
// its path built from the installed tree with each top-level folder token expanded, and the
// installation's "_install.xml".
std::set<CString> FullBackupWriter::installedPaths() const
{
    std::set<CString> paths;
    const auto& log = features_.getInstalledLog();
    // Without an installed log the loop does not run, and the set holds only "_install.xml".
    for (int f = 0; log && f < log->getFeatureCount(); ++f) {
        const auto& tree = log->getFeature(f)->getContentTree();
        for (int i = 0; tree && i < tree->getChildCount(); ++i) {
            const auto top = tree->getChild(i);
            // The name of a top-level node is the token to expand. For a file the result is
            // already its whole path; for a folder it is where its children are collected.
            const CString folder = folders_.solveHalFolder(true, top->getName());
            // A folder whose token gives no path is passed over, since joining names to an empty
            // text would yield paths that belong to no folder.
            if (top->isFile())
                paths.insert(slashPath(folder));
            else if (!folder.IsEmpty())
                collectFilePaths(*top, folder, paths);
        }
    }
    paths.insert(slashPath(joinPath(folders_.getPathContext().getBaseFolder(), u"_install.xml")));
    return paths;
}

bool FullBackupWriter::selectFiles(std::vector<BackupGroup>& groups)
{
    HalInterface& hal = *device_.getHalIn();
    DeviceCode code {};
    // The kind of target decides between a rule's Windows and mobile folder, so nothing can be
    // selected without it.
    if (hal.getDeviceType(code, false) != DetectionResult::DeviceConnected) {
        LogPrintf(u"Backup: the kind of target is not known");
        return false;
    }
    const bool desktop = isDesktopDeviceCode(code);
    // Built once and handed to the selection of every rule.
    std::set<CString> taken = installedPaths();
    for (BackupGroup& group : groups) {
        for (BackupRule& rule : group.rules) {
            // An origin takes precedence on both kinds of target. Without one, the rule reads from
            // the same folder setting the restore writes to.
            CString folder = rule.origin.IsEmpty() ? (desktop ? rule.folderWindows : rule.folderMobile) : rule.origin;
            folder = folders_.solveHalFolder(true, backupFolderText(folder));
            selectBackupFiles(hal, folder, rule, taken);
        }
    }
    return true;
}

// Adds the files below a folder, depth first. Example: prefix "P" with folder "maps" and file
// "a.map" gives the entry "P/maps/a.map". Folders get no entry of their own, so an empty one is
// not saved.
bool FullBackupWriter::addTree(SevenZipWriter& writer, const FileList& folder, const CString& prefix)
{
    for (int i = 0; i < folder.getChildCount(); ++i) {
        const auto child = folder.getChild(i);
        const CString name = prefix + u"/" + child->getName();
        if (!child->isFile()) {
            if (!addTree(writer, static_cast<const FileList&>(*child), name))
                return false;
            continue;
        }
        const auto* file = dynamic_cast<const FileComponent*>(child.get());
        // One file that cannot be added gives up the whole archive, so a backup is never silently
        // incomplete. The cancel check stands last, so the file at hand is still added before the
        // walk stops.
        if (file == nullptr || !writer.addFile(file->getOrigPath(), name) || cancelled_) {
            return false;
        }
    }
    return true;
}

// Written under a temporary name; the previous backup is replaced only by a complete archive.
bool FullBackupWriter::writeArchive(const std::vector<BackupGroup>& groups)
{
    const auto hal = device_.getHalOut();
    const CString path = run_.getBackupArchivePath();
    const CString temporary = path + u".partial";
    bool isFolder = false;
    // A file left by an interrupted run is removed first. A folder of that name is not deleted but
    // makes the backup fail.
    if (hal->exists(temporary, &isFolder) && (isFolder || !hal->deleteFile(temporary))) {
        LogPrintf(u"Backup: cannot remove %s", temporary.GetString());
        return false;
    }
    bool written = false;
    {
        // A writer dropped before close() leaves an empty file without writing the archive.
        SevenZipWriter writer;
        if (!writer.open(hal, temporary)) {
            LogPrintf(u"Backup: cannot create %s", temporary.GetString());
            return false;
        }
        // The two description files go in first, and the first failure short-circuits the rest:
        // added stays false, and neither the loops nor close do any more work.
        bool added = writer.addFile(run_.getBackupSettingsPath(), u"settings.xml") &&
                     writer.addFile(infoPath_, u"info.xml") && !cancelled_;
        for (const BackupGroup& group : groups) {
            for (size_t r = 0; added && r < group.rules.size(); ++r)
                added = addTree(writer, *group.rules[r].files, backupRulePrefix(group.name, r));
        }
        // Passing this object routes the writer's progress to onProgress.
        written = added && writer.close(this);
    }
    // Checked once more because a cancel during close is not seen by onProgress. The writer's
    // scope has ended by now, so it is gone before the file is deleted.
    if (!written || cancelled_) {
        hal->deleteFile(temporary);
        return false;
    }
    if (!replaceFile(*hal, temporary, path)) {
        hal->deleteFile(temporary);
        return false;
    }
    return true;
}
