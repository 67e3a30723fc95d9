// A file of a content tree, with its path at build time and its version as the package gives it:
// four 16-bit parts, the major part in the top 16 bits (1.2.3.4 is 0x0001000200030004), 0 for a
// file without version.
// A file made by `create` holds its fields itself until a folder takes it; from then on it reads
// and writes them in the folder's store, as does each entry the folder hands out for that file:
// two entries of one file see each other's changes. An entry keeps the store alive, not the folder.
#pragma once

#include <cstdint>
#include <memory>

#include "source/kx/core/model/content/FileEntryBase.h"

class FileStore;

class FileComponent : public FileEntryBase {
public:
    static std::shared_ptr<FileComponent> create(const CString& name = CString());
    // The entry of the file at `index` in a folder's store.
    static std::shared_ptr<FileComponent> of(const std::shared_ptr<FileStore>& store, std::uint32_t index);

    bool isFile() const override { return true; }
    void accept(FolderVisitor& visitor) override;
    std::shared_ptr<FileEntryBase> clone() const override;

    std::shared_ptr<FileList> getParent() const override;
    void setName(const CString& name) override;
    std::uint32_t getFlags() const override;
    void setFlags(std::uint32_t flags) override;
    std::uint64_t getLastWriteTime() const override;
    void setLastWriteTime(std::uint64_t time) override;

    CString getOrigPath() const;
    void setOrigPath(const CString& path);
    // True when the source lies beside the running program (a language file of its "update" or
    // "custom" folder), where "\Host" is the program's own folder; a source path from a payload
    // or a project never is.
    bool isOrigBesideProgram() const;
    void setOrigBesideProgram(bool beside);
    std::uint64_t getFileVersion() const;
    void setFileVersion(std::uint64_t version);

protected:
    explicit FileComponent(const CString& name) : FileEntryBase(name) { }

private:
    friend class FileList;
    class Plain;

    // True for a file of no kind but this one, which a folder holds in its store; a file of a kind
    // of its own keeps its object in the folder.
    virtual bool plain() const { return false; }
    // From now on the fields are those of that place in `store`.
    void bindTo(const std::shared_ptr<FileStore>& store, std::uint32_t index);

    std::shared_ptr<FileStore> store_;  // null while the file holds its fields itself
    std::uint32_t index_ = 0;
    bool origBesideProgram_ = false;
    std::unique_ptr<WCHAR[]> origPath_;  // with its terminating zero; null when empty
    std::uint64_t fileVersion_ = 0;
};
