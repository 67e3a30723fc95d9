// The next `limit` bytes of a file open in a device access, from its current position. Every
// byte delivered goes into an Adler-32, so the stored bytes of an entry are checked as they are
// decoded.
#pragma once

#include <cstdint>

#include "source/kx/core/hal/HalInterface.h"
#include "source/kx/instlogic/archive/EntryInStream.h"
#include "zellibs/zelutils/digest/Adler32.h"

class FileRangeInStream : public EntryInStream {
public:
    FileRangeInStream(HalInterface& hal, HalFileHandle file, std::uint64_t limit)
        : hal_(hal), file_(file), remaining_(limit)
    {
    }

    // Each request is clipped to what is left of the limit; a read that yields 0 ends the input.
    std::int32_t read(std::uint8_t* buffer, DWORD count) override;

    std::uint64_t remaining() const { return remaining_; }
    // Reads what is left of the limit into the checksum; false when the file ends first or fails.
    bool drain();
    // The Adler-32 of every byte delivered so far (program word order).
    DWORD checksum();

private:
    HalInterface& hal_;
    HalFileHandle file_;
    std::uint64_t remaining_;
    Adler32 adler_;
};
