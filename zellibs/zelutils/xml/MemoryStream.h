// A ByteStream over a byte vector that the caller owns and keeps alive for the stream's life.
#pragma once

#include <vector>

#include "zellibs/zelutils/xml/ByteStream.h"

class MemoryStream : public ByteStream {
public:
    MemoryStream(std::vector<BYTE>& data, bool readOnly);

    bool read(void* buffer, DWORD count, DWORD* counter) override;
    // Overwrites from the position and appends what reaches past the end. Fails on a read-only
    // stream, and when the data would pass the 32-bit position range.
    bool write(const void* bytes, DWORD count, DWORD* counter) override;
    bool size(DWORD* out) override;
    void rewind() override;

private:
    std::vector<BYTE>& data_;
    DWORD position_ = 0;
    bool readOnly_;
};
