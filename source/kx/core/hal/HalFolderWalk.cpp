#include "source/kx/core/hal/HalFolderWalk.h"

#include <algorithm>

#include "source/kx/core/hal/HalPaths.h"
#include "zellibs/zelutils/fs/FileFunctions.h"

namespace {

bool isCancelled(const std::atomic<bool>* cancel)
{
    return cancel && cancel->load();
}

bool isExcluded(const CString& name, const std::vector<CString>& exclusions)
{
    return std::any_of(exclusions.begin(), exclusions.end(),
                       [&name](const CString& extension) { return hasExtension(name, extension); });
}

CString lowered(CString text)
{
    text.MakeLower();
    return text;
}

class SizeVisitor : public HalWalkVisitor {
public:
    void onFile(HalInterface&, HalFindEnumerator& entry, const CString&) override { total += entry.getSize(); }
    void onFolderDone(HalInterface&, HalFindEnumerator&, const CString&) override { }

    std::uint64_t total = 0;
};

// Deletes what the walk hands over and remembers whether anything stayed behind. With an
// exclusion list a folder may stay non-empty on purpose (it holds excluded files or companion
// folders), so only other refusals count against it; without one, a folder left non-empty means
// that something in it could not be deleted or listed.
class DeleteVisitor : public HalWalkVisitor {
public:
    explicit DeleteVisitor(bool leftoversExpected) : leftoversExpected_(leftoversExpected) { }

    void onFile(HalInterface& hal, HalFindEnumerator&, const CString& path) override
    {
        if (!hal.deleteFile(path))
            failed = true;
    }
    // A link to a folder was not walked into; removing it removes only the link.
    void onFolderDone(HalInterface& hal, HalFindEnumerator&, const CString& path) override
    {
        if (hal.removeDirectory(path))
            return;
        if (!leftoversExpected_ || hal.getLastError() != ERROR_DIR_NOT_EMPTY)
            failed = true;
    }

    bool failed = false;

private:
    bool leftoversExpected_;
};

bool isFolder(HalInterface& hal, const CString& path)
{
    bool folder = false;
    return hal.exists(path, &folder) && folder;
}

}  // namespace

void halWalkFolder(HalInterface& hal, const std::vector<CString>& exclusions, HalWalkProgress* progress,
                   bool keepCompanions, HalWalkVisitor* visitor, std::uint64_t& counter, const CString& folder,
                   const std::atomic<bool>* cancel)
{
    std::vector<CString> companions;  // titles of excluded files, lower case
    std::shared_ptr<HalFindEnumerator> entry;
    if (hal.findFirst(folder, entry)) {
        do {
            if (!entry->isDirectory()) {
                CString name;
                entry->getName(name);
                if (exclusions.empty() || !isExcluded(name, exclusions)) {
                    const CString path = joinPath(folder, name);
                    if (visitor)
                        visitor->onFile(hal, *entry, path);
                    ++counter;
                    if (progress)
                        progress->onFile(path, counter);
                } else if (keepCompanions) {
                    companions.push_back(lowered(getFileTitle(name)));
                }
            }
            if (isCancelled(cancel))
                return;
        } while (entry->next());
    }
    entry.reset();
    if (!hal.findFirst(folder, entry))
        return;
    do {
        if (entry->isDirectory()) {
            CString name;
            entry->getName(name);
            if (name != u"." && name != u".." &&
                std::find(companions.begin(), companions.end(), lowered(name)) == companions.end()) {
                const CString path = joinPath(folder, name);
                // A link to a folder is an entry of this folder, not a part of the tree: its
                // target may lie anywhere (even above this folder), so it is never walked.
                if (!entry->isLink())
                    halWalkFolder(hal, exclusions, progress, keepCompanions, visitor, counter, path, cancel);
                if (visitor)
                    visitor->onFolderDone(hal, *entry, path);
            }
        }
        if (isCancelled(cancel))
            return;
    } while (entry->next());
}

bool halWipe(const std::shared_ptr<HalInterface>& hal, const std::vector<CString>& folders,
             const std::vector<CString>& exclusions, bool keepCompanions, HalWalkProgress* progress)
{
    if (!hal || folders.empty())
        return false;
    if (progress) {
        std::uint64_t total = 0;
        for (const CString& folder : folders) {
            if (isFolder(*hal, folder))
                halWalkFolder(*hal, exclusions, nullptr, keepCompanions, nullptr, total, folder, nullptr);
        }
        if (total == 0)
            return false;
        progress->begin(total);
    }
    DeleteVisitor remover(!exclusions.empty());
    for (const CString& folder : folders) {
        if (!isFolder(*hal, folder))
            continue;
        std::uint64_t counter = 0;
        halWalkFolder(*hal, exclusions, progress, keepCompanions, &remover, counter, folder, nullptr);
    }
    if (progress)
        progress->end();
    return !remover.failed;
}

bool deleteTree(const std::shared_ptr<HalInterface>& hal, const CString& folder, HalWalkProgress* progress)
{
    return halWipe(hal, {folder}, {}, false, progress);
}

bool halWipeFolders(const std::shared_ptr<HalInterface>& hal, const std::vector<CString>& folders,
                    const std::vector<CString>& exclusions, HalWalkProgress* progress)
{
    return halWipe(hal, folders, exclusions, true, progress);
}

std::uint64_t halGetFolderSize(const std::shared_ptr<HalInterface>& hal, const CString& folder,
                               const std::vector<CString>& exclusions, const std::atomic<bool>* cancel)
{
    if (!hal || !isFolder(*hal, folder))
        return 0;
    SizeVisitor sizes;
    std::uint64_t counter = 0;
    halWalkFolder(*hal, exclusions, nullptr, true, &sizes, counter, folder, cancel);
    return sizes.total;
}
