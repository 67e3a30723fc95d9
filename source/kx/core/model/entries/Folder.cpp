/*
 * Builds, queries and copies the tree of folders and files that an entry's package puts on the
 * target. The constructor plants one empty default branch; the other methods walk or refill what
 * lies below the root. The root node itself is never replaced, so a pointer handed out by the
 * getter keeps showing the current tree.
 */
#include "source/kx/core/model/entries/Folder.h"

#include <algorithm>

namespace {

bool isInstallFolderToken(const CString& name)
{
    for (const WCHAR* token : {u"TARGETDIR", u"INSTALLDIR", u"<TARGETDIR>", u"<INSTALLDIR>"}) {
        if (name.CompareNoCase(token) == 0)
            return true;
    }
    return false;
}

int countFiles(const FileEntryBase& folder)
{
    int count = 0;
    for (int i = 0; i < folder.getChildCount(); ++i) {
        const std::shared_ptr<FileEntryBase> child = folder.getChild(i);
        // A folder adds only what its own recursion finds, and a file counts as one without a look
        // below it.
        count += child->isFile() ? 1 : countFiles(*child);
    }
    return count;
}

}  // namespace

Folder::Folder(PlatformMask platforms) : PayloadEntry(platforms), contentTree_(FileList::create(u"Folders"))
{
    contentTree_->addChild(FileList::create(u"<TARGETDIR>"));
}

bool Folder::hasContent() const
{
    // An empty token folder settles nothing, so the loop goes on: a later entry may still count. A
    // newly built entry, holding just its empty "<TARGETDIR>", gives false.
    bool counts = false;
    for (int i = 0; i < contentTree_->getChildCount(); ++i) {
        const std::shared_ptr<FileEntryBase> entry = contentTree_->getChild(i);
        if (!isInstallFolderToken(entry->getName()))
            return true;
        if (entry->isFile() || entry->getChildCount() > 0)
            counts = true;
    }
    return counts;
}

int Folder::countFilesRecursive() const
{
    return countFiles(*contentTree_);
}

std::pair<bool, std::shared_ptr<FileComponent>> Folder::setSingleFile(const CString& path, const CString& fileName)
{
    CString folderPart = path;
    folderPart.Replace(u'\\', u'/');
    // The last piece of the path is dropped: "<TARGETDIR>/bin/app.exe" leaves "<TARGETDIR>/bin".
    // Without a separator ReverseFind gives -1, which the max turns into an empty folder part.
    folderPart = folderPart.Left(std::max(0, folderPart.ReverseFind(u'/')));
    contentTree_->clear();
    if (folderPart.IsEmpty())
        return {false, nullptr};
    std::shared_ptr<FileList> parent = contentTree_;
    int start = 0;
    // The "<=" lets an empty last piece through: for "a/" the second round starts at 2, the
    // length, and adds a folder with an empty name.
    while (start <= folderPart.GetLength()) {
        int end = folderPart.Find(u'/', start);
        if (end < 0)
            end = folderPart.GetLength();
        auto folder = FileList::create(folderPart.Mid(start, end - start));
        parent->addChild(folder);
        parent = folder;
        start = end + 1;
    }
    if (fileName.IsEmpty())
        return {true, nullptr};
    auto file = FileComponent::create(fileName);
    parent->addChild(file);
    return {true, file};
}

void Folder::addRequiredRedist(const CString& name)
{
    if (!name.IsEmpty() && std::find(requiredRedists_.begin(), requiredRedists_.end(), name) == requiredRedists_.end())
        requiredRedists_.push_back(name);
}

void Folder::copyFrom(const Folder& other, bool withContent)
{
    // Copying onto itself would clear the tree before its children could be cloned.
    if (&other == this)
        return;
    copyEntryFieldsFrom(other);
    contentTree_->clear();
    for (int i = 0; withContent && i < other.contentTree_->getChildCount(); ++i)
        contentTree_->addChild(other.contentTree_->getChild(i)->clone());
    requiredRedists_ = other.requiredRedists_;
}
