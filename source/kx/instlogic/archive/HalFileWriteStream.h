// Archive bytes appended to an existing file through a device access.
#pragma once

#include <memory>

#include "source/kx/core/hal/HalFile.h"
#include "source/kx/instlogic/archive/ArchiveWriteStream.h"

class HalFileWriteStream : public ArchiveWriteStream {
public:
    // Opens an existing file for writing without truncating it (a missing file is not created)
    // and moves to its end, which becomes the start position.
    bool open(const std::shared_ptr<HalInterface>& hal, const CString& path);
    std::uint64_t getStartPosition() const { return start_; }

    bool write(DWORD count, const std::uint8_t* bytes) override;
    bool close() override;

private:
    HalFile file_;
    std::uint64_t start_ = 0;
};
