/*
 * Removes a whole installed program and offers steps of that work, such as the running check and
 * the wipe, for separate use. uninstallProgram drives them: removal operations first, then the
 * running check, the features and the registry, and once those succeeded the files, with the
 * installed log last. The steps share the device access, folders and listener of the base context,
 * where a null listener means no reports and no questions. The order matters because the installed
 * log is what tells a later run that something is still to be removed.
 */
#include "source/kx/instlogic/maintenance/ProgramRemoval.h"

#include <algorithm>
#include <vector>

#include "source/kx/core/hal/HalFolderWalk.h"
#include "source/kx/core/hal/HalInterface.h"
#include "source/kx/core/hal/HalPaths.h"
#include "source/kx/core/model/project/InstallData.h"
#include "source/kx/instlogic/controller/HalPathContext.h"
#include "source/kx/instlogic/controller/InstallerOptions.h"
#include "source/kx/instlogic/engine/InstallationListener.h"
#include "source/kx/instlogic/engine/InstalledLog.h"
#include "source/kx/instlogic/maintenance/FeatureRemoval.h"
#include "source/kx/instlogic/maintenance/FeatureRemovalServices.h"
#include "zellibs/zelutils/log/FailureReason.h"
#include "zellibs/zelutils/log/Log.h"

namespace {

// Open an existing file for writing: a program that runs holds its file against this.
constexpr DWORD kOpenExistingForWrite = 65;

// Strips all separators at the end, of either kind: "/App//" becomes "/App", and a lone "/"
// becomes empty.
CString withoutTrailingSeparators(CString path)
{
    while (!path.IsEmpty() && (path.Right(1) == u"\\" || path.Right(1) == u"/"))
        path = path.Left(path.GetLength() - 1);
    return path;
}

// Builds a key for comparing paths, not for opening them: "/App/Data" and "/app/data" give the
// same key, whichever slashes they use.
CString normalisedNoCase(CString path)
{
    path.Replace(u'/', u'\\');
    path.MakeLower();
    return path;
}

}  // namespace

ProgramRemoval::ProgramRemoval(DeviceServices& device, FolderServices& folders, FeatureServices& features,
                               RunServices& run, InstallationListener* listener, std::function<bool()> cancelled)
    : RemovalContext(device, folders, features, run, listener, std::move(cancelled))
{
}

const InstallerOptions& ProgramRemoval::options() const
{
    return run_.getOptions();
}

bool ProgramRemoval::isProgramRunning()
{
    if (options().updateSilently)
        return false;
    const CString destination = folders_.getPathContext().getBaseFolder();
    // Each yes from the user searches the whole tree again. The loop ends when nothing is found
    // running, or with true when there is no listener or the user declines another try.
    for (;;) {
        const bool running = searchRunningProgram(destination);
        if (!running || listener_ == nullptr || !listener_->askRetryUninstall())
            return running;
    }
}

// A program file that cannot be opened for writing counts as running, whatever else holds it.
bool ProgramRemoval::searchRunningProgram(const CString& folder)
{
    std::shared_ptr<HalFindEnumerator> entry;
    // A folder that cannot be listed, for example because it does not exist, counts as holding no
    // running program.
    if (!hal_->findFirst(folder, entry))
        return false;
    do {
        CString name;
        entry->getName(name);
        const CString path = joinPath(folder, name);
        if (entry->isDirectory()) {
            // Entering "." or ".." would recurse without end, and a link could lead out of the
            // destination or back into it, so none of them is followed.
            if (name != u"." && name != u".." && !entry->isLink() && searchRunningProgram(path))
                return true;
            continue;
        }
        if (!hasExtension(name, u".exe"))
            continue;
        const HalFileHandle file = hal_->openFileWithFlags(path, kOpenExistingForWrite, nullptr);
        if (file == HAL_NO_FILE) {
            LogFailureReason(u"Program %s is running (error %u)", path.GetString(),
                             static_cast<unsigned>(hal_->getLastError()));
            return true;
        }
        hal_->closeFile(file);
    } while (entry->next());
    return false;
}

void ProgramRemoval::wipeDestination()
{
    const auto& properties = features_.getInstallData()->getProperties();
    if (!run_.getDestinationChoice() || !properties.isWipeAllowed())
        return;
    if (listener_ != nullptr)
        listener_->wipeStarted();
    std::vector<CString> folders {withoutTrailingSeparators(folders_.getPathContext().getBaseFolder())};
    for (const CString& extra : properties.getWipeExtraFolders()) {
        CString expanded;
        // An extra folder whose tokens cannot be expanded is left out of the wipe, and the
        // remaining ones are still handled.
        if (!folders_.expandTokens(extra, *hal_, expanded))
            continue;
        expanded = withoutTrailingSeparators(expanded);
        const CString key = normalisedNoCase(expanded);
        // The first spelling of a folder is kept: with the base folder "/App", an extra "/app/"
        // adds nothing, so the same folder is not handed to the wipe twice.
        if (std::none_of(folders.begin(), folders.end(),
                         [&key](const CString& folder) { return normalisedNoCase(folder) == key; }))
            folders.push_back(expanded);
    }
    halWipeFolders(hal_, folders, properties.getWipeExceptions(), listener_);
}

// With forMobile the folder lies under the installer path of the input side and is named by the
// program's UUID plus "-forMobile"; otherwise it is the target's install folder.
CString ProgramRemoval::installationFilesFolder() const
{
    if (!options().forMobile)
        return folders_.getTargetInstallFolder();
    CString folder;
    device_.getHalIn()->getInstallerPath(folder);
    return joinPath(folder, features_.getInstallData()->getProperties().getProgramUuid() + u"-forMobile");
}

void ProgramRemoval::removeInstallationFiles()
{
    const CString folder = installationFilesFolder();
    // The installed log may lie in this folder and must survive this step, since
    // removeInstalledLog deletes it last. The normalised comparison finds it despite differences
    // in case or slashes.
    const CString installedLog = normalisedNoCase(folders_.installedLogPath(*hal_));
    std::shared_ptr<HalFindEnumerator> entry;
    if (hal_->findFirst(folder, entry)) {
        std::vector<CString> files;
        do {
            CString name;
            entry->getName(name);
            const CString path = joinPath(folder, name);
            if (!entry->isDirectory() && normalisedNoCase(path) != installedLog)
                files.push_back(path);
        } while (entry->next());
        // The paths were gathered first and the enumerator is released before the deletions, so
        // the folder does not change while it is being listed.
        entry.reset();
        for (const CString& file : files)
            if (!hal_->deleteFile(file))
                LogPrintf(u"File %s stays (error %u)", file.GetString(), static_cast<unsigned>(hal_->getLastError()));
    }
    const CString languages = joinPath(folder, u"lng");
    const CString packages = joinPath(folder, u"Packages");
    deleteTree(hal_, languages, nullptr);
    deleteTree(hal_, packages, nullptr);
}

void ProgramRemoval::removeInstalledLog()
{
    const CString log = folders_.installedLogPath(*hal_);
    // The existence test keeps a log that is already gone from being reported as a file that
    // stays.
    if (hal_->exists(log, nullptr) && !hal_->deleteFile(log))
        LogPrintf(u"File %s stays (error %u)", log.GetString(), static_cast<unsigned>(hal_->getLastError()));
    removeEmptyInstallationFolders();
}

void ProgramRemoval::removeEmptyInstallationFolders()
{
    const CString folder = installationFilesFolder();
    // Subfolders go before the folder that holds them, as a folder with content is not removed.
    // The results are ignored: whatever still holds files simply stays.
    hal_->removeDirectory(joinPath(folder, u"lng"));
    hal_->removeDirectory(joinPath(folder, u"Packages"));
    hal_->removeDirectory(folder);
    const int slash = folder.ReverseFind(u'/');
    // For "/Install/App" the parent "/Install" is tried as well; for "/App" the slash is at
    // position 0 and the root is left alone.
    if (slash > 0)
        hal_->removeDirectory(folder.Left(slash));
}

void ProgramRemoval::removeEmptyFoldersUpward(HalInterface& hal, const CString& folder)
{
    CString path = withoutTrailingSeparators(folder);
    // For "/A/B/C" this tries "/A/B/C", "/A/B" and "/A"; the cut at position 0 then leaves an
    // empty path and ends the loop, so the root is not tried.
    while (!path.IsEmpty()) {
        if (!hal.removeDirectory(path))
            return;
        const int cut = std::max(path.ReverseFind(u'\\'), path.ReverseFind(u'/'));
        path = cut < 0 ? CString() : path.Left(cut);
    }
}

bool ProgramRemoval::uninstallProgram(FeatureRemoval& features, FeatureRemovalServices& services,
                                      std::uint64_t totalBytes)
{
    if (hasRemovalOperations()) {
        if (listener_ != nullptr)
            listener_->oldInstallationRemovalStarted();
        const bool removed = runRemovalOperations();
        if (listener_ != nullptr)
            listener_->oldInstallationRemovalFinished();
        // Leaves before the final report at the end of this method, so telling the user about this
        // failure is up to the caller.
        if (!removed)
            return false;
        // Recorded before the program's own removal starts, so it holds even when that removal
        // then fails.
        run_.setMadeChanges(true);
    }
    bool done = true;
    const auto& log = features_.getInstalledLog();
    if (features_.isInstalledLogUnreadable()) {
        // Without its log the removal cannot know what to take away: nothing removed is no success.
        LogFailureReason(u"The installed log %s cannot be read: nothing was removed",
                         folders_.installedLogPath(*hal_).GetString());
        done = false;
    } else if (log && log->getFeatureCount() > 0) {
        if (listener_ != nullptr)
            listener_->programRemovalStarted();
        done = !isProgramRunning();
        if (done) {
            std::set<std::shared_ptr<Feature>> all;
            for (int i = 0; i < log->getFeatureCount(); ++i)
                all.insert(log->getFeature(i));
            features.run(all, false);
            // Kept in a variable so that the registry tree is removed even when the feature
            // removal has already kept some values; either one makes the removal count as failed.
            const bool registryRemoved = services.removeRegistry(*log->getRegistry());
            // Registry values that the store kept are taken away by a later removal, which finds
            // the installed log and the maintenance copy as a removal stopped here leaves them.
            done = registryRemoved && !features.registryKept();
        }
        if (done) {
            wipeDestination();
            removeInstallationFiles();
            const CString destination = folders_.getPathContext().getBaseFolder();
            // These two files have to go before removeEmptyFoldersUpward, which would stop at a
            // destination that still holds them.
            hal_->deleteFile(joinPath(destination, u"_install.xml"));
            hal_->deleteFile(joinPath(destination, u"_config.xml"));
            if (!options().uninstallMode)
                removeProgramOperation();
            removeEmptyFoldersUpward(*hal_, destination);
            // Last: a removal killed before this is found by the next run, which finishes it.
            removeInstalledLog();
        }
    } else {
        // A removal killed once its installed log was gone may have left the folders it was in.
        removeEmptyInstallationFolders();
    }
    if (listener_ != nullptr) {
        // The full total is reported after a failure too, ahead of the call that tells how the
        // removal ended.
        listener_->bytesCopied(CString(), totalBytes);
        if (done) {
            listener_->installSucceeded();
        } else {
            run_.setInstallResult(RunServices::kResultFailed);
            listener_->installFailed(0);
        }
    }
    // True is also returned when the program's removal failed, so it means that the end was
    // reached, not that the program is gone.
    return true;
}
