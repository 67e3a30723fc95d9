// An entry of a payload entry's content tree: a folder (FileList) or a file (FileComponent). The
// top level of a tree holds folders named by folder tokens ("<TARGETDIR>"), below them the folders
// and files relative to that folder. Entries are handed out by shared pointer; the parent is not
// owned.
// Names compare exactly. The child operations belong to folders: on a file they throw
// std::exception, as does getChild for an index out of range.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/base/CString.h"

class FileList;
class FolderVisitor;

// Flag bits of an entry.
constexpr std::uint32_t FILE_ENTRY_MARKED = 0x1;    // set aside by a removal policy
constexpr std::uint32_t FILE_ENTRY_REGISTER = 0x8;  // a file registered after copying

// A content tree may hold many thousands of files, each in the project, in the package being
// unpacked and in the installed items record: a folder holds its files' fields in a store of its
// own (FileStore), and a file entry handed out reads and writes them there. The fields below are a
// folder's own, and a file's until a folder takes it.
class FileEntryBase {
public:
    virtual ~FileEntryBase();
    FileEntryBase(const FileEntryBase&) = delete;
    FileEntryBase& operator=(const FileEntryBase&) = delete;

    virtual bool isFile() const = 0;
    // Calls the visitor's operation for this entry only; a visitor walks children itself.
    virtual void accept(FolderVisitor& visitor) = 0;
    // A deep copy without parent.
    virtual std::shared_ptr<FileEntryBase> clone() const = 0;
    // Index of the first child of exactly that name, -1 when none.
    virtual int findChild(const CString& name) const;
    // Appends and becomes the child's parent.
    virtual void addChild(const std::shared_ptr<FileEntryBase>& entry);
    // Removes that very object; nothing when it is no child.
    virtual void removeChild(const std::shared_ptr<FileEntryBase>& entry);
    virtual void clear();
    virtual int getChildCount() const;  // 0 for a file
    virtual std::shared_ptr<FileEntryBase> getChild(int index) const;
    // Folders first, then files, each by name without regard to case, through the whole sub-tree.
    // Nothing for a file.
    virtual void sort();

    // The folder that holds this entry; empty for the root and a detached entry.
    virtual std::shared_ptr<FileList> getParent() const { return parent_.lock(); }
    const CString& getName() const { return name_; }
    virtual void setName(const CString& name) { name_ = name; }
    virtual std::uint32_t getFlags() const { return flags_; }
    virtual void setFlags(std::uint32_t flags) { flags_ = flags; }
    // Sets or clears FILE_ENTRY_MARKED.
    void setMarked(bool marked);
    // 64-bit file time; 0 for none, otherwise given to the copied file.
    virtual std::uint64_t getLastWriteTime() const { return lastWriteTime_; }
    virtual void setLastWriteTime(std::uint64_t time) { lastWriteTime_ = time; }

protected:
    explicit FileEntryBase(const CString& name) : name_(name) { }
    // Name, flags and time of another entry.
    void copyFieldsFrom(const FileEntryBase& other);

private:
    friend class FileList;  // sets the parent of the entries it takes

    std::weak_ptr<FileList> parent_;
    CString name_;
    std::uint64_t lastWriteTime_ = 0;
    std::uint32_t flags_ = 0;
};
