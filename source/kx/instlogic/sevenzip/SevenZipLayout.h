// The one layout of the 7z archives we write and read: a start header, one solid LZMA pack
// stream of all non-empty files, the header stored uncompressed, and a short encoded-header
// record (a Copy coder over the header) that the start header points to.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "source/kx/instlogic/sevenzip/SevenZipEntry.h"
#include "source/kx/instlogic/sevenzip/SevenZipLzma.h"

constexpr size_t kSevenZipStartHeaderSize = 32;

// Where the start header points.
struct SevenZipNextHeader {
    std::uint64_t offset = 0;  // counted from the end of the start header
    std::uint64_t size = 0;
    std::uint32_t crc = 0;
};

// The encoded-header record: where the header lies and its CRC.
struct SevenZipHeaderLocation {
    std::uint64_t position = 0;  // counted from the end of the start header
    std::uint64_t size = 0;
    std::uint32_t crc = 0;
};

// What the header says: the pack stream, its coder and the entries with their sizes and CRCs.
struct SevenZipContents {
    std::uint64_t packSize = 0;
    LzmaProperties properties {};
    std::uint64_t unpackSize = 0;
    std::vector<SevenZipEntry> entries;
};

std::array<std::uint8_t, kSevenZipStartHeaderSize> buildSevenZipStartHeader(const SevenZipNextHeader& next);
// The entries' isEmptyStream flags are derived here (folders and files of size 0).
std::vector<std::uint8_t> buildSevenZipHeader(const SevenZipContents& contents);
std::vector<std::uint8_t> buildSevenZipEncodedHeader(const SevenZipHeaderLocation& header);

// Each parser is false at the first deviation from the layout, logged.
bool parseSevenZipStartHeader(const std::uint8_t* bytes, SevenZipNextHeader& next);
// Takes the Copy coder with or without its property bytes.
bool parseSevenZipEncodedHeader(const std::vector<std::uint8_t>& bytes, SevenZipHeaderLocation& header);
// Hands each non-empty file its size and CRC: the last size is the total minus the others, which
// may not pass the total.
bool parseSevenZipHeader(const std::vector<std::uint8_t>& bytes, SevenZipContents& contents);
