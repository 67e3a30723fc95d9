/*
 * Compares a restore group with what the device holds and works out the device names involved.
 * Archive paths become device paths by dropping their first folder and joining the rest to the
 * destination, a step shared by the conflict check and the clean-up of half-written files. Files
 * count as equal by size and then CRC, and folders are walked recursively. A stem can also be
 * given another counter, so that a group can be restored beside the data already there.
 */
#include "source/kx/instlogic/backup/RestoreConflict.h"

#include <vector>

#include "source/kx/core/hal/HalFindEnumerator.h"
#include "source/kx/core/hal/HalPaths.h"
#include "source/kx/instlogic/sevenzip/SevenZipCrc.h"
#include "zellibs/zelutils/fs/FilePathPieces.h"
#include "zellibs/zelutils/log/Log.h"

namespace {

// The device folder of the group's stem (the new one when set) and the stem's title.
CString groupDeviceFolder(const RestoreGroup& group, const CString& destination, CString& title)
{
    // The first folder of a stem is the archive's prefix for a backup rule and has no counterpart
    // on the device, so it is cut off. "Jobs/sub/job7" leads to the folder "sub" below the
    // destination, "Jobs/job7" to the destination itself; the title is "job7" both times.
    const CString stem = group.newStemPath.IsEmpty() ? group.stemPath : group.newStemPath;
    const int slash = stem.ReverseFind(u'/');
    title = stem.Mid(slash + 1);
    const CString folder = slash < 0 ? CString() : stem.Left(slash);
    const int below = folder.Find(u'/');
    return below < 0 ? destination : joinPath(destination, folder.Mid(below + 1));
}

// Where the files below a same-name folder are written while they are restored.
void collectRestoringPaths(const FileList& folder, const CString& deviceFolder, std::vector<CString>& paths)
{
    for (int i = 0; i < folder.getChildCount(); ++i) {
        const auto child = folder.getChild(i);
        const CString path = joinPath(deviceFolder, child->getName());
        if (child->isFile())
            paths.push_back(path + kRestoringSuffix);
        else
            collectRestoringPaths(static_cast<const FileList&>(*child), path, paths);
    }
}

bool sameFile(const std::shared_ptr<HalInterface>& hal, const CString& path, const RestoreFileComponent& file)
{
    std::uint64_t size = 0;
    // The size is tested first, so the CRC, which takes reading the whole file, is computed only
    // for files of equal length. A size that cannot be read counts as a difference.
    return hal->getFileSize(path, size) && size == file.getSize() && fileCrc32(hal, path) == file.getCrc();
}

}  // namespace

int compareFolderContent(const std::shared_ptr<HalInterface>& hal, const FileList& folder, const CString& deviceFolder)
{
    for (int i = 0; i < folder.getChildCount(); ++i) {
        const auto child = folder.getChild(i);
        const CString path = joinPath(deviceFolder, child->getName());
        if (const auto file = std::dynamic_pointer_cast<RestoreFileComponent>(child)) {
            if (!sameFile(hal, path, *file))
                return RESTORE_CONFLICT;
        } else if (!child->isFile()) {
            // A folder node without files below it yields the same-content answer without the
            // device being asked.
            const int result = compareFolderContent(hal, static_cast<const FileList&>(*child), path);
            if (result != RESTORE_SAME_CONTENT)
                return result;
        }
    }
    return RESTORE_SAME_CONTENT;
}

CString groupDeviceStem(const RestoreGroup& group, const CString& destination)
{
    CString title;
    const CString folder = groupDeviceFolder(group, destination, title);
    return joinPath(folder, title);
}

bool removeRestoringLeftovers(const std::shared_ptr<HalInterface>& hal, const RestoreGroup& group,
                              const CString& destination)
{
    const CString deviceStem = groupDeviceStem(group, destination);
    // Everything after the old title is kept as the extension, which also works for two-part ones.
    // With stem title "job7" and new title "job8", "job7.zel" is looked for as
    // "job8.zel.restoring".
    const int oldTitle = getFileName(group.stemPath).GetLength();
    std::vector<CString> paths;
    for (const auto& file : group.files)
        paths.push_back(deviceStem + file->getName().Mid(oldTitle) + kRestoringSuffix);
    if (group.sameNameFolder)
        collectRestoringPaths(*group.sameNameFolder, deviceStem, paths);
    bool found = false;
    for (const CString& path : paths) {
        bool isFolder = false;
        if (!hal->exists(path, &isFolder) || isFolder)
            continue;
        // Set before the deletion, so a leftover that cannot be removed is still reported as
        // found.
        found = true;
        if (!hal->deleteFile(path))
            LogPrintf(u"Restore: cannot remove %s", path.GetString());
    }
    return found;
}

int checkGroupConflict(const std::shared_ptr<HalInterface>& hal, const RestoreGroup& group, const CString& destination)
{
    CString title;
    const CString deviceFolder = groupDeviceFolder(group, destination, title);

    bool folderPresent = false;
    size_t matches = 0;
    std::shared_ptr<HalFindEnumerator> entry;
    // A folder that cannot be listed leaves both findings at zero, which ends as no conflict.
    if (hal->findFirst(deviceFolder, entry) && entry) {
        do {
            CString name;
            entry->getName(name);
            if (entry->isDirectory()) {
                folderPresent = folderPresent || name.CompareNoCase(title) == 0;
                // In a do-while loop this still evaluates entry->next(), so the listing moves on.
                continue;
            }
            if (getFileTitle(name).CompareNoCase(title) != 0)
                continue;
            const CString extension = getExtension(name);
            for (const auto& file : group.files) {
                if (getExtension(file->getName()).CompareNoCase(extension) != 0)
                    continue;
                if (!sameFile(hal, joinPath(deviceFolder, name), *file))
                    return RESTORE_CONFLICT;
                ++matches;
            }
        } while (entry->next());
    }
    if (!folderPresent && matches == 0)
        return RESTORE_NO_CONFLICT;
    const bool hasFolder = group.sameNameFolder != nullptr;
    // Only a complete match counts as the same: with two files in the group and one equal file on
    // the device, matches is 1 against 2 and the answer is a conflict. The folder must likewise be
    // present on both sides or on neither.
    if (folderPresent == hasFolder && matches == group.files.size() &&
        (!hasFolder ||
         compareFolderContent(hal, *group.sameNameFolder, joinPath(deviceFolder, title)) == RESTORE_SAME_CONTENT))
        return RESTORE_SAME_CONTENT;
    return RESTORE_CONFLICT;
}

CString renamedStem(const CString& stem, unsigned step)
{
    int digits = 0;
    // Counts the trailing digits from the end. The limit of nine keeps the number far inside 64
    // bits; digits further left stay in the unchanged part of the name.
    while (digits < 9 && digits < stem.GetLength()) {
        const WCHAR c = stem[stem.GetLength() - 1 - digits];
        if (c < u'0' || c > u'9')
            break;
        ++digits;
    }
    std::uint64_t number = digits == 0 ? 1 : 0;
    for (int i = stem.GetLength() - digits; i < stem.GetLength(); ++i)
        number = number * 10 + (stem[i] - u'0');
    CString renamed;
    renamed.Format(u"%s%I64u", stem.Left(stem.GetLength() - digits).GetString(), number + step);
    return renamed;
}
