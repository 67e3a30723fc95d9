// Passes bytes to a target stream, counting them and summing them into an Adler-32.
#pragma once

#include <cstdint>

#include "source/kx/instlogic/archive/ArchiveWriteStream.h"
#include "zellibs/zelutils/digest/Adler32.h"

class ChecksumWriteStream : public ArchiveWriteStream {
public:
    // The target must outlive the stream.
    explicit ChecksumWriteStream(ArchiveWriteStream& target) : target_(target) { }

    // Bytes the target took count and are summed; a refused write adds nothing.
    bool write(DWORD count, const std::uint8_t* bytes) override;
    bool close() override { return target_.close(); }

    void resetChecksum() { adler_.init(); }
    // The sum of the bytes since the last reset (program word order); the sums start again.
    DWORD takeChecksum() { return adler_.final(); }
    std::uint64_t getCount() const { return count_; }

private:
    ArchiveWriteStream& target_;
    Adler32 adler_;
    std::uint64_t count_ = 0;
};
