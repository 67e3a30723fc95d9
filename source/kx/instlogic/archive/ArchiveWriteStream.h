// Where the archive writer puts its bytes.
#pragma once

#include <cstdint>

#include "platform/base/WinTypes.h"

class ArchiveWriteStream {
public:
    virtual ~ArchiveWriteStream();
    // True only when every byte was written.
    virtual bool write(DWORD count, const std::uint8_t* bytes) = 0;
    // False when the target could not be closed cleanly.
    virtual bool close() = 0;
};
