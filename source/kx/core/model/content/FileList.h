// A folder of a content tree: its children in insertion order (or sort order after sort()), and
// optional dynamic-folder attributes.
#pragma once

#include <memory>
#include <vector>

#include "source/kx/core/model/content/DynamicFolderAttributes.h"
#include "source/kx/core/model/content/FileEntryBase.h"

class FileList : public FileEntryBase, public std::enable_shared_from_this<FileList> {
public:
    static std::shared_ptr<FileList> create(const CString& name = CString());

    bool isFile() const override { return false; }
    void accept(FolderVisitor& visitor) override;
    std::shared_ptr<FileEntryBase> clone() const override;
    int findChild(const CString& name) const override;
    // Null entries are not taken.
    void addChild(const std::shared_ptr<FileEntryBase>& entry) override;
    void removeChild(const std::shared_ptr<FileEntryBase>& entry) override;
    // For letting go of many children one at a time, where removeChild would pass over the list
    // for each: a released child names no parent at once and leaves the list at the next
    // dropReleased, which takes out in one pass every child that names another parent or none,
    // and gives back the room they took.
    // Releasing an entry of another folder changes nothing.
    void release(FileEntryBase& entry);
    void dropReleased();
    void clear() override { children_.clear(); }
    // Room for `count` children, for a folder whose size is known before its children come.
    void reserveChildren(size_t count) { children_.reserve(count); }
    int getChildCount() const override { return static_cast<int>(children_.size()); }
    std::shared_ptr<FileEntryBase> getChild(int index) const override;
    void sort() override;

    // With `create`: the attributes, made with their defaults when absent. Without it: removes
    // the attributes and returns null.
    DynamicFolderAttributes* getAttributes(bool create);
    // The attributes when the folder has them, else null; changes nothing.
    const DynamicFolderAttributes* findAttributes() const { return attributes_.get(); }

private:
    explicit FileList(const CString& name) : FileEntryBase(name) { }

    std::vector<std::shared_ptr<FileEntryBase>> children_;
    std::unique_ptr<DynamicFolderAttributes> attributes_;
};
