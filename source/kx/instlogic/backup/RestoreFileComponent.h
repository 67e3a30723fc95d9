// A file of the archive's entry tree that a restore builds: a content-tree file with the
// archive entry's size and CRC, compared against what the target already holds.
#pragma once

#include <cstdint>
#include <memory>

#include "source/kx/core/model/content/FileComponent.h"

class RestoreFileComponent : public FileComponent {
public:
    static std::shared_ptr<RestoreFileComponent> create(const CString& name, std::uint64_t size, std::uint32_t crc);

    // Visitors of content trees know installed files only: nothing to hand over.
    void accept(FolderVisitor&) override { }
    std::shared_ptr<FileEntryBase> clone() const override;

    std::uint64_t getSize() const { return size_; }
    std::uint32_t getCrc() const { return crc_; }

private:
    RestoreFileComponent(const CString& name, std::uint64_t size, std::uint32_t crc)
        : FileComponent(name), size_(size), crc_(crc)
    {
    }

    std::uint64_t size_;
    std::uint32_t crc_;
};
