// Receives one decoded archive entry: the announced size, then the bytes in order, then the end.
#pragma once

#include <cstdint>

#include "platform/base/WinTypes.h"

// The size a stream announces when it does not record its decoded size.
constexpr std::uint64_t kEntrySizeUnknown = ~std::uint64_t(0);

class EntrySink {
public:
    virtual ~EntrySink();
    // Before any bytes; kEntrySizeUnknown when the stream does not say. The decoders go on whatever
    // the sink makes of it; a sink that cannot take the size refuses the writes that follow.
    virtual void begin(std::uint64_t size) = 0;
    // False stops the decoding with failure.
    virtual bool write(DWORD count, const std::uint8_t* bytes) = 0;
    // After the last write. A stored copy answers with this result.
    virtual bool end() = 0;
};
