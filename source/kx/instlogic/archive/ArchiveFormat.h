// The payload archive: the stored bytes of every entry from the archive start on, then one
// directory record per entry, then a 48-byte trailer. Integers are little-endian, names UTF-16LE.
// Every check is an Adler-32 in the program's word order (zellibs/zelutils/digest/Adler32.h).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/base/CString.h"

constexpr std::uint32_t kArchiveMagic = 0x1CA9999E;
constexpr std::uint32_t kArchiveTrailerSize = 48;
// The directory check covers the directory and the trailer up to its check field.
constexpr std::uint32_t kArchiveTrailerCheckedSize = 40;
// A directory record without its name: name length, method, offset, stored size, size, check.
constexpr std::uint32_t kDirectoryRecordFixedSize = 34;

// How an entry's stored bytes hold its content.
constexpr std::uint32_t ARCHIVE_METHOD_STORED = 0;
constexpr std::uint32_t ARCHIVE_METHOD_LZMA = 1;  // an LZMA-alone stream
constexpr std::uint32_t ARCHIVE_METHOD_ZLIB = 2;  // a zlib stream around deflate data

// Result codes of opening, verifying and writing an archive; the start-up shows their texts.
constexpr int ARCHIVE_OK = 0;
constexpr int ARCHIVE_CANNOT_OPEN = 100;      // "Error reading file."
constexpr int ARCHIVE_WRITE_FAILED = 101;     // the writer's only error
constexpr int ARCHIVE_ENTRY_NOT_FOUND = 200;  // "Error locating resources."
constexpr int ARCHIVE_CHECK_MISMATCH = 201;   // "Failed CRC comparison."
constexpr int ARCHIVE_DAMAGED = 202;          // "Error reading resources."

// One directory record.
struct ArchiveEntry {
    CString name;
    std::uint32_t method = ARCHIVE_METHOD_STORED;
    std::uint64_t offset = 0;      // from the archive start
    std::uint64_t storedSize = 0;  // bytes in the archive
    // The decoded size for stored and deflated entries; for a feature package the packer may
    // record the sum of its file sizes instead. LZMA decoding takes the size from the stream.
    std::uint64_t size = 0;
    std::uint32_t check = 0;  // of the stored bytes

    friend bool operator==(const ArchiveEntry&, const ArchiveEntry&) = default;
};

struct ArchiveTrailer {
    std::uint32_t entryCount = 0;
    std::uint64_t archiveStart = 0;     // absolute file offset of the entry data
    std::uint64_t dataSize = 0;         // directoryOffset - archiveStart; written, never read
    std::uint64_t directoryOffset = 0;  // absolute
    std::uint64_t directorySize = 0;
    std::uint32_t check = 0;  // of the directory and the first 40 trailer bytes

    // True when the magic stands at both ends of the 48 bytes.
    static bool hasMagic(const std::uint8_t* bytes);
    // False, nothing set, without the magic at both ends.
    static bool parse(const std::uint8_t* bytes, ArchiveTrailer& trailer);
    // All 48 bytes.
    void serialize(std::uint8_t* bytes) const;
};

// Appends one directory record; false, nothing appended, when the name has more than 65535 units.
bool appendDirectoryRecord(std::vector<std::uint8_t>& out, const ArchiveEntry& entry);
