#include "source/kx/instlogic/backup/RestoreConflict.h"

#include "source/kx/core/hal/HalFindEnumerator.h"
#include "source/kx/core/hal/HalPaths.h"
#include "source/kx/instlogic/sevenzip/SevenZipCrc.h"
#include "zellibs/zelutils/fs/FilePathPieces.h"

namespace {

bool sameFile(const std::shared_ptr<HalInterface>& hal, const CString& path, const RestoreFileComponent& file)
{
    std::uint64_t size = 0;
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
            const int result = compareFolderContent(hal, static_cast<const FileList&>(*child), path);
            if (result != RESTORE_SAME_CONTENT)
                return result;
        }
    }
    return RESTORE_SAME_CONTENT;
}

int checkGroupConflict(const std::shared_ptr<HalInterface>& hal, const RestoreGroup& group, const CString& destination)
{
    const CString stem = group.newStemPath.IsEmpty() ? group.stemPath : group.newStemPath;
    const int slash = stem.ReverseFind(u'/');
    const CString title = stem.Mid(slash + 1);
    const CString folder = slash < 0 ? CString() : stem.Left(slash);
    const int below = folder.Find(u'/');
    const CString deviceFolder = below < 0 ? destination : joinPath(destination, folder.Mid(below + 1));

    bool folderPresent = false;
    size_t matches = 0;
    std::shared_ptr<HalFindEnumerator> entry;
    if (hal->findFirst(deviceFolder, entry) && entry) {
        do {
            CString name;
            entry->getName(name);
            if (entry->isDirectory()) {
                folderPresent = folderPresent || name.CompareNoCase(title) == 0;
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
    if (folderPresent == hasFolder && matches == group.files.size() &&
        (!hasFolder ||
         compareFolderContent(hal, *group.sameNameFolder, joinPath(deviceFolder, title)) == RESTORE_SAME_CONTENT))
        return RESTORE_SAME_CONTENT;
    return RESTORE_CONFLICT;
}

CString renamedStem(const CString& stem, unsigned step)
{
    int digits = 0;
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
