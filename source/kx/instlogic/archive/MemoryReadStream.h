// Entry bytes from a vector that the caller owns and keeps unchanged while the stream reads.
#pragma once

#include <vector>

#include "source/kx/instlogic/archive/ArchiveReadStream.h"

class MemoryReadStream : public ArchiveReadStream {
public:
    explicit MemoryReadStream(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) { }

    std::uint64_t getSize() override { return bytes_.size(); }
    // What is left, up to count; always true.
    bool read(DWORD count, std::uint8_t* buffer, DWORD& delivered) override;

private:
    const std::vector<std::uint8_t>& bytes_;
    size_t position_ = 0;
};
