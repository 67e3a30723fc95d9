// A folder of a content tree: its children in insertion order (or sort order after sort()), and
// optional dynamic-folder attributes. Its files are places in a store of its own (FileStore): a
// file entry added becomes an entry of the store's file, and a file's entry handed out is made for
// the caller. Sub-folders, and files of a kind of their own, are held as the objects they are.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "source/kx/core/model/content/DynamicFolderAttributes.h"
#include "source/kx/core/model/content/FileEntryBase.h"

class FileComponent;
class FileStore;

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
    void clear() override;
    // Room for `count` children, for a folder whose size is known before its children come.
    void reserveChildren(size_t count);
    // Gives back the room held beyond the children, for a folder read whole whose size was not
    // known before its children came.
    void shrinkToFit();
    int getChildCount() const override { return static_cast<int>(children_.size()); }
    // A file child's entry is made for the caller: it reads and writes the file's fields in the
    // folder's store.
    std::shared_ptr<FileEntryBase> getChild(int index) const override;
    void sort() override;
    // Adds a file of that name and flags without an entry for it; its place in the store. Where
    // `namedAs` is a file of a folder's store and of that name, the new file's name shares its text.
    std::uint32_t addFile(std::u16string_view name, std::uint32_t flags, const FileComponent* namedAs = nullptr);
    // The same where the child at `index` of `source` is a file of its store of that name.
    std::uint32_t addFile(std::u16string_view name, std::uint32_t flags, const FileList& source, int index);
    // The store of the folder's files; made with the first.
    const std::shared_ptr<FileStore>& getFileStore() const { return store_; }
    // The name of a child, and whether it is `name`, without an entry for it.
    std::u16string getChildName(int index) const;
    bool childNameIs(int index, std::u16string_view name) const;

    // With `create`: the attributes, made with their defaults when absent. Without it: removes
    // the attributes and returns null.
    DynamicFolderAttributes* getAttributes(bool create);
    // The attributes when the folder has them, else null; changes nothing.
    const DynamicFolderAttributes* findAttributes() const { return attributes_.get(); }

private:
    // A child's slot: a file's place in the store, or kObject with its place among the objects.
    static constexpr std::uint32_t kObject = 0x80000000u;

    explicit FileList(const CString& name) : FileEntryBase(name) { }
    FileStore& store();
    // Adds a file whose name shares the text of the file at `index` of `from` where that is its
    // name, else a file of its own name.
    std::uint32_t addFileNamedAs(std::u16string_view name, std::uint32_t flags, const FileStore* from,
                                 std::uint32_t index);
    bool isObject(std::uint32_t slot) const { return (slot & kObject) != 0; }
    const std::shared_ptr<FileEntryBase>& object(std::uint32_t slot) const { return objects_[slot & ~kObject]; }
    // Whether the child in `slot` still names this folder its parent.
    bool holds(std::uint32_t slot) const;
    // Keeps the children for which `keep` holds, in order.
    template <typename Keep> void keepChildren(Keep keep);

    std::vector<std::uint32_t> children_;
    std::vector<std::shared_ptr<FileEntryBase>> objects_;  // folders, and files of a kind of their own
    std::shared_ptr<FileStore> store_;                     // the files; made with the first
    std::unique_ptr<DynamicFolderAttributes> attributes_;
};
