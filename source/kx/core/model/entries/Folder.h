// A payload entry whose package puts folders and files on the target: it carries the content tree
// of that package (a root "Folders" whose top level holds folders named by folder tokens such as
// "<TARGETDIR>") and the names of the redistributables it needs.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "source/kx/core/model/content/FileComponent.h"
#include "source/kx/core/model/content/FileList.h"
#include "source/kx/core/model/entries/PayloadEntry.h"

class Folder : public PayloadEntry {
public:
    // True when the tree puts something on the target: a top-level entry not named by one of the
    // folder tokens of the installation folder, or such a token's folder with an entry in it (or
    // a file of that name).
    virtual bool hasContent() const;

    // The root of the content tree; its children are the top level.
    const std::shared_ptr<FileList>& getContentTree() const { return contentTree_; }

    // The top level. getFile throws std::exception for an index out of range.
    int getFileCount() const { return contentTree_->getChildCount(); }
    std::shared_ptr<FileEntryBase> getFile(int index) const { return contentTree_->getChild(index); }
    void addFile(const std::shared_ptr<FileEntryBase>& entry) { contentTree_->addChild(entry); }
    void clearFiles() { contentTree_->clear(); }
    // Index of the first top-level entry of exactly that name; -1 when none.
    int findFile(const CString& name) const { return contentTree_->findChild(name); }
    // File entries anywhere in the tree; folders are not counted.
    int countFilesRecursive() const;

    // Replaces the whole tree with the folders of the path's folder part (backslashes read as "/",
    // one folder per piece, empty pieces included, each inside the one before) and a file of that
    // name in the last one. False when the folder part is empty (the tree is emptied all the
    // same); true otherwise, with no file when the name is empty.
    std::pair<bool, std::shared_ptr<FileComponent>> setSingleFile(const CString& path, const CString& fileName);

    // Names of the redistributables the entry needs: no empty name, no duplicate (exact).
    int getRequiredRedistCount() const { return static_cast<int>(requiredRedists_.size()); }
    const CString& getRequiredRedist(int index) const { return requiredRedists_.at(static_cast<size_t>(index)); }
    void addRequiredRedist(const CString& name);

    // The other entry's fields (name through setName), a deep copy of its top level in place of
    // this tree (with `withContent`; else the tree is emptied), and its redistributable names.
    void copyFrom(const Folder& other, bool withContent = true);

protected:
    // The tree starts as "Folders" holding an empty "<TARGETDIR>".
    explicit Folder(PlatformMask platforms = PLATFORM_MASK_ALL);

private:
    std::shared_ptr<FileList> contentTree_;
    std::vector<CString> requiredRedists_;
};
