// A file of a content tree, with its path at build time and its version as the package gives it:
// four 16-bit parts, the major part in the top 16 bits (1.2.3.4 is 0x0001000200030004), 0 for a
// file without version.
// A tree may hold many thousands of files, each in the project and in the package being unpacked:
// the source path (which a package's entries lack) is held as one block of its own, nothing when
// empty, rather than as a text object in every entry.
#pragma once

#include <cstdint>
#include <memory>

#include "source/kx/core/model/content/FileEntryBase.h"

class FileComponent : public FileEntryBase {
public:
    static std::shared_ptr<FileComponent> create(const CString& name = CString());

    bool isFile() const override { return true; }
    void accept(FolderVisitor& visitor) override;
    std::shared_ptr<FileEntryBase> clone() const override;

    CString getOrigPath() const { return origPath_ ? CString(origPath_.get()) : CString(); }
    void setOrigPath(const CString& path);
    // True when the source lies beside the running program (a language file of its "update" or
    // "custom" folder), where "\Host" is the program's own folder; a source path from a payload
    // or a project never is.
    bool isOrigBesideProgram() const { return origBesideProgram_; }
    void setOrigBesideProgram(bool beside) { origBesideProgram_ = beside; }
    std::uint64_t getFileVersion() const { return fileVersion_; }
    void setFileVersion(std::uint64_t version) { fileVersion_ = version; }

protected:
    explicit FileComponent(const CString& name) : FileEntryBase(name) { }

private:
    bool origBesideProgram_ = false;  // first: it fills the room after the entry's flags
    std::unique_ptr<WCHAR[]> origPath_;  // with its terminating zero; null when empty
    std::uint64_t fileVersion_ = 0;
};
