// A byte stream with a position: XML documents are built in one, and the translation map's
// counted texts are read from one.
#pragma once

#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"

class ByteStream {
public:
    virtual ~ByteStream() = default;

    // Copies up to count bytes from the position; true when at least one byte was copied.
    // Both read and write add the bytes moved to *counter when counter is given.
    virtual bool read(void* buffer, DWORD count, DWORD* counter) = 0;
    virtual bool write(const void* bytes, DWORD count, DWORD* counter) = 0;
    virtual bool size(DWORD* out) = 0;
    virtual void rewind() = 0;
};

// Reads a 32-bit little-endian count n of UTF-16 units, then n units. The text ends at its first
// zero unit. A count larger than what the stream still holds yields what it holds: units not
// delivered count as zero. False when the count cannot be read, or when n > 0 and no byte of the
// text could be read.
bool readCountedText(ByteStream& stream, CString& text);
