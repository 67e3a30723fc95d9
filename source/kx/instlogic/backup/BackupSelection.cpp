/*
 * Walks a folder tree on the target and builds a matching tree of file nodes for one backup rule.
 * Files pass the name filters and then the shared set of taken paths, so when several rules cover
 * a file, the first one run gets it. A taken file can in turn pull in a whole folder of the same
 * name, which is walked by the same code with wider settings.
 */
#include "source/kx/instlogic/backup/BackupSelection.h"

#include <memory>
#include <vector>

#include "source/kx/core/hal/HalFindEnumerator.h"
#include "source/kx/core/hal/HalPaths.h"
#include "source/kx/core/model/content/FileComponent.h"
#include "source/kx/instlogic/backup/BackupFilters.h"
#include "source/kx/instlogic/backup/BackupSettings.h"
#include "zellibs/zelutils/fs/FilePathPieces.h"

namespace {

// The rule's settings with its pattern lists already split, so that this happens once per rule and
// not for each file. The recursion hands it down unchanged.
struct WalkRule {
    std::vector<CString> includes;
    std::vector<CString> excludes;
    bool subfolders = true;
    bool sameNameFolders = false;
};

void walkFolder(HalInterface& hal, const CString& folder, FileList& node, const WalkRule& rule,
                std::set<CString>& taken);

// A folder named like a taken file (its title) beside it is taken whole.
void takeSameNameFolder(HalInterface& hal, const CString& folder, const CString& fileName, FileList& node,
                        std::set<CString>& taken)
{
    const CString title = getFileTitle(fileName);
    const CString path = joinPath(folder, title);
    bool isFolder = false;
    // An empty title names no folder of its own. The entry found under the title must also be a
    // folder, as it may be a plain file.
    if (title.IsEmpty() || !hal.exists(path, &isFolder) || !isFolder)
        return;
    const std::shared_ptr<FileList> child = FileList::create(title);
    node.addChild(child);
    // Takes every file at every depth. Same-name folders need no search here, because all
    // subfolders are walked anyway. If the ordinary walk also reaches this folder, the taken set
    // keeps its files from being added twice.
    walkFolder(hal, path, *child, WalkRule {{u"*"}, {}, true, false}, taken);
}

void takeFile(HalInterface& hal, const CString& folder, const CString& name, FileList& node, const WalkRule& rule,
              std::set<CString>& taken)
{
    const CString path = joinPath(folder, name);
    CString key = path;
    // Only the key is normalized, so that both separator styles count as one path; the file node
    // keeps the path as it was joined.
    key.Replace(u'\\', u'/');
    // A path already in the set ends the work here, so its same-name folder is not looked for
    // either.
    if (!taken.insert(key).second)
        return;
    const std::shared_ptr<FileComponent> file = FileComponent::create(name);
    file->setOrigPath(path);
    node.addChild(file);
    if (rule.sameNameFolders)
        takeSameNameFolder(hal, folder, name, node, taken);
}

void walkFolder(HalInterface& hal, const CString& folder, FileList& node, const WalkRule& rule,
                std::set<CString>& taken)
{
    std::shared_ptr<HalFindEnumerator> entry;
    if (!hal.findFirst(folder, entry) || !entry)
        return;
    do {
        CString name;
        entry->getName(name);
        // Following "." or ".." would recurse without end, and a link could lead back to a parent
        // folder. In this loop continue still runs entry->next(), so skipping an entry moves on to
        // the following one.
        if (name.IsEmpty() || name == u"." || name == u".." || entry->isLink())
            continue;
        if (entry->isDirectory()) {
            if (!rule.subfolders)
                continue;
            const std::shared_ptr<FileList> child = FileList::create(name);
            // The node is added before the walk, so a folder in which no file matches still
            // appears in the tree. The filters are applied to file names only, not to folder
            // names.
            node.addChild(child);
            walkFolder(hal, joinPath(folder, name), *child, rule, taken);
        } else if (matchesFilters(name, rule.includes, rule.excludes)) {
            takeFile(hal, folder, name, node, rule, taken);
        }
    } while (entry->next());
}

}  // namespace

void selectBackupFiles(HalInterface& hal, const CString& folder, BackupRule& rule, std::set<CString>& taken)
{
    const WalkRule walk {splitBackupPatterns(rule.includeFilter), splitBackupPatterns(rule.excludeFilter),
                         rule.includeSubfolders, rule.includeFolderSameName};
    // Adds to the tree that rule.files already holds; nothing is cleared first.
    walkFolder(hal, folder, *rule.files, walk, taken);
}
