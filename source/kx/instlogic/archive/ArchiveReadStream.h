// The source of one entry's stored bytes for the archive writer.
#pragma once

#include <cstdint>

#include "platform/base/WinTypes.h"

class ArchiveReadStream {
public:
    virtual ~ArchiveReadStream();
    // The number of bytes the stream will deliver.
    virtual std::uint64_t getSize() = 0;
    // Up to count bytes; false on a read error.
    virtual bool read(DWORD count, std::uint8_t* buffer, DWORD& delivered) = 0;
};
