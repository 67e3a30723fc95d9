/*
 * Builds the metadata blocks of a 7z archive in memory: the fixed 32-byte start header, the header
 * describing streams and entries, and the short record that locates that header. The helpers
 * append ids, variable-length numbers and little-endian integers to one growing buffer, so the
 * order of the calls is the byte order in the archive. Packed data and file entries are linked
 * only by position, so both parts of the header must walk the entries in the same order.
 */
#include <algorithm>

#include "source/kx/instlogic/sevenzip/SevenZipCrc.h"
#include "source/kx/instlogic/sevenzip/SevenZipIds.h"
#include "source/kx/instlogic/sevenzip/SevenZipLayout.h"
#include "source/kx/instlogic/sevenzip/SevenZipNumber.h"

namespace {

void putLe(std::uint8_t* out, std::uint64_t value, int width)
{
    for (int i = 0; i < width; ++i)
        out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

void appendLe(std::vector<std::uint8_t>& out, std::uint64_t value, int width)
{
    for (int i = 0; i < width; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void appendNumbers(std::vector<std::uint8_t>& out, std::initializer_list<std::uint64_t> values)
{
    for (std::uint64_t value : values)
        appendSevenZipNumber(out, value);
}

// One bit per flag, most significant first, the last byte padded with 0.
std::vector<std::uint8_t> packBits(const std::vector<bool>& flags)
{
    // Rounds up to whole bytes: 10 flags with only 0 and 9 set give two bytes, 0x80 and 0x40.
    std::vector<std::uint8_t> bytes((flags.size() + 7) / 8, 0);
    for (size_t i = 0; i < flags.size(); ++i) {
        if (flags[i])
            bytes[i / 8] |= static_cast<std::uint8_t>(0x80u >> (i % 8));
    }
    return bytes;
}

void appendProperty(std::vector<std::uint8_t>& out, std::uint8_t id, const std::vector<std::uint8_t>& data)
{
    out.push_back(id);
    appendSevenZipNumber(out, data.size());
    out.insert(out.end(), data.begin(), data.end());
}

void appendStreams(std::vector<std::uint8_t>& out, const SevenZipContents& contents,
                   const std::vector<const SevenZipEntry*>& streams)
{
    out.push_back(kIdPackInfo);
    // Pack position 0 and one pack stream. The position counts from the end of the start header,
    // so the LZMA data must follow it directly.
    appendNumbers(out, {0, 1});
    out.push_back(kIdSize);
    appendSevenZipNumber(out, contents.packSize);
    out.push_back(kIdEnd);
    out.insert(out.end(), {kIdUnpackInfo, kIdFolder});
    appendNumbers(out, {1});
    out.push_back(0);  // not external
    appendNumbers(out, {1});
    // The flags 0x23 announce a codec id of 3 bytes (03 01 01) and property bytes after it, which
    // need their own length first.
    out.insert(out.end(), {kCoderLzmaFlags, 0x03, 0x01, 0x01});
    appendSevenZipNumber(out, contents.properties.size());
    out.insert(out.end(), contents.properties.begin(), contents.properties.end());
    out.push_back(kIdCodersUnpackSize);
    appendSevenZipNumber(out, contents.unpackSize);
    out.push_back(kIdEnd);
    out.insert(out.end(), {kIdSubStreamsInfo, kIdNumUnpackStream});
    appendSevenZipNumber(out, streams.size());
    out.push_back(kIdSize);
    // The last size is left out because readers derive it from the total: for 10, 20 and 30 only
    // 10 and 20 are written, and 60 - 30 gives the rest. Writing i + 1 < size() keeps an empty
    // list from wrapping around.
    for (size_t i = 0; i + 1 < streams.size(); ++i)
        appendSevenZipNumber(out, streams[i]->size);
    // The 1 says that every CRC is defined, so no bit vector follows.
    out.insert(out.end(), {kIdCrc, 1});
    for (const SevenZipEntry* stream : streams)
        appendLe(out, stream->crc, 4);
    out.insert(out.end(), {kIdEnd, kIdEnd});
}

void appendFilesInfo(std::vector<std::uint8_t>& out, const std::vector<SevenZipEntry>& entries)
{
    out.push_back(kIdFilesInfo);
    appendSevenZipNumber(out, entries.size());
    std::vector<bool> emptyStream;
    std::vector<bool> emptyFile;
    for (const SevenZipEntry& entry : entries) {
        // Must stay the exact opposite of the filter in buildSevenZipHeader, or readers would
        // assign sizes and CRCs to the wrong files.
        const bool empty = entry.isFolder || entry.size == 0;
        emptyStream.push_back(empty);
        // This vector has one bit per empty entry, not per entry. A 5-byte file, a folder and a
        // zero-size file give emptyStream 0,1,1 (0x60) and emptyFile 0,1 (0x40).
        if (empty)
            emptyFile.push_back(!entry.isFolder);
    }
    appendProperty(out, kIdEmptyStream, packBits(emptyStream));
    appendProperty(out, kIdEmptyFile, packBits(emptyFile));

    std::vector<std::uint8_t> names {0};  // not external
    for (const SevenZipEntry& entry : entries) {
        for (char16_t unit : entry.name.str())
            appendLe(names, unit, 2);
        // Names carry no length; the 16-bit zero ends each one.
        appendLe(names, 0, 2);
    }
    appendProperty(out, kIdName, names);

    std::vector<std::uint8_t> times {1, 0};  // all defined, not external
    std::vector<std::uint8_t> attributes {1, 0};
    for (const SevenZipEntry& entry : entries) {
        appendLe(times, entry.modifiedTime, 8);
        appendLe(attributes, entry.isFolder ? kAttributeFolder : kAttributeFile, 4);
    }
    appendProperty(out, kIdModifiedTime, times);
    appendProperty(out, kIdAttributes, attributes);
    // The first end id closes the files info, the second the header opened in buildSevenZipHeader.
    out.insert(out.end(), {kIdEnd, kIdEnd});
}

}  // namespace

std::array<std::uint8_t, kSevenZipStartHeaderSize> buildSevenZipStartHeader(const SevenZipNextHeader& next)
{
    std::array<std::uint8_t, kSevenZipStartHeaderSize> bytes {};
    std::copy(kSevenZipSignature.begin(), kSevenZipSignature.end(), bytes.begin());
    bytes[6] = kSevenZipMajorVersion;
    bytes[7] = kSevenZipMinorVersion;
    putLe(&bytes[12], next.offset, 8);
    putLe(&bytes[20], next.size, 8);
    putLe(&bytes[28], next.crc, 4);
    // Comes last because this CRC covers the 20 bytes from 12 to 31, which the three calls above
    // fill in.
    putLe(&bytes[8], crc32Update(0, &bytes[12], 20), 4);
    return bytes;
}

std::vector<std::uint8_t> buildSevenZipHeader(const SevenZipContents& contents)
{
    std::vector<const SevenZipEntry*> streams;
    for (const SevenZipEntry& entry : contents.entries) {
        if (!entry.isFolder && entry.size != 0)
            streams.push_back(&entry);
    }
    std::vector<std::uint8_t> out {kIdHeader, kIdMainStreamsInfo};
    appendStreams(out, contents, streams);
    appendFilesInfo(out, contents.entries);
    return out;
}

std::vector<std::uint8_t> buildSevenZipEncodedHeader(const SevenZipHeaderLocation& header)
{
    std::vector<std::uint8_t> out {kIdEncodedHeader, kIdPackInfo};
    appendNumbers(out, {header.position, 1});
    out.push_back(kIdSize);
    appendSevenZipNumber(out, header.size);
    out.insert(out.end(), {kIdEnd, kIdUnpackInfo, kIdFolder});
    appendNumbers(out, {1});
    out.push_back(0);  // not external
    appendNumbers(out, {1});
    // The Copy coder without property bytes: the form every 7z reader takes.
    out.insert(out.end(), {kCoderCopyFlags, kCodecCopy, kIdCodersUnpackSize});
    // Copy leaves the data unchanged, so the unpacked size repeats the packed size.
    appendSevenZipNumber(out, header.size);
    out.insert(out.end(), {kIdCrc, 1});
    appendLe(out, header.crc, 4);
    out.insert(out.end(), {kIdEnd, kIdEnd});
    return out;
}
