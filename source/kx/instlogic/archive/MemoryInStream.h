// Bytes of a buffer as decoder input, clipped to the range given.
#pragma once

#include <cstdint>

#include "source/kx/instlogic/archive/EntryInStream.h"

class MemoryInStream : public EntryInStream {
public:
    MemoryInStream(const std::uint8_t* bytes, std::uint64_t size) : bytes_(bytes), remaining_(size) { }

    std::int32_t read(std::uint8_t* buffer, DWORD count) override;

private:
    const std::uint8_t* bytes_;
    std::uint64_t remaining_;
};
