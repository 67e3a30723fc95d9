// A source of stored bytes for the entry decoders.
#pragma once

#include <cstdint>

#include "platform/base/WinTypes.h"

class EntryInStream {
public:
    virtual ~EntryInStream();
    // Bytes delivered (at most count); 0 at the end of the input; -1 on a read error.
    virtual std::int32_t read(std::uint8_t* buffer, DWORD count) = 0;
};
