/*
 * Opens a 7z archive by following a chain of locations: the start header points to the
 * encoded-header record, which points to the header, which describes the pack stream and the
 * entries. Each block is located, checked against the file size, read, compared with its CRC and
 * only then parsed. The results are moved into the members once the whole chain has succeeded.
 */
#include "source/kx/instlogic/sevenzip/SevenZipReader.h"

#include <algorithm>

#include "source/kx/instlogic/sevenzip/SevenZipCrc.h"
#include "source/kx/instlogic/sevenzip/SevenZipLayout.h"
#include "zellibs/zelutils/log/Log.h"

namespace {

// True when [offset, offset + size) lies inside the file past its start header.
bool insideFile(std::uint64_t offset, std::uint64_t size, std::uint64_t fileSize)
{
    // The file size must be at least that of the start header, or this wraps; open() tests that
    // first. Comparing with room - offset avoids the overflow that offset + size could have.
    const std::uint64_t room = fileSize - kSevenZipStartHeaderSize;
    return offset <= room && size <= room - offset;
}

bool checkedCrc(const std::vector<std::uint8_t>& bytes, std::uint32_t expected, const WCHAR* what)
{
    if (crc32Update(0, bytes.data(), bytes.size()) == expected)
        return true;
    LogPrintf(u"7z archive: %s CRC mismatch", what);
    return false;
}

}  // namespace

bool SevenZipReader::readAt(std::uint64_t position, std::vector<std::uint8_t>& bytes, std::uint64_t size)
{
    // Allocates the full size up front, so callers must have bounded it by the file size.
    bytes.assign(static_cast<size_t>(size), 0);
    // The 64-bit position is passed as its low and high 32 bits.
    if (!file_.seek(0, static_cast<DWORD>(position), static_cast<LONG>(position >> 32), nullptr))
        return false;
    size_t have = 0;
    while (have < bytes.size()) {
        const DWORD piece = static_cast<DWORD>(std::min<size_t>(bytes.size() - have, 1u << 20));
        const std::int32_t got = file_.read(bytes.data() + have, piece);
        // A short read just continues the loop; an end of file before the requested size counts as
        // failure.
        if (got <= 0)
            return false;
        have += static_cast<size_t>(got);
    }
    return true;
}

bool SevenZipReader::open(const std::shared_ptr<HalInterface>& hal, const CString& path)
{
    // Drops the previous archive's state first, so a failed open leaves no entries and valid_
    // false.
    file_.close();
    entries_.clear();
    valid_ = false;
    hal_ = hal;
    path_ = path;
    if (!file_.openForRead(hal, path) || !file_.getSize64(fileSize_))
        return false;
    std::vector<std::uint8_t> bytes;
    SevenZipNextHeader next;
    if (fileSize_ < kSevenZipStartHeaderSize || !readAt(0, bytes, kSevenZipStartHeaderSize) ||
        !parseSevenZipStartHeader(bytes.data(), next))
        return false;
    if (!insideFile(next.offset, next.size, fileSize_)) {
        LogPrintf(u"7z archive: next header (%I64u bytes at %I64u) outside the file of %I64u bytes", next.size,
                  next.offset, fileSize_);
        return false;
    }
    SevenZipHeaderLocation location;
    // Stored offsets count from the end of the start header, so its 32 bytes are added to get a
    // file position.
    if (!readAt(kSevenZipStartHeaderSize + next.offset, bytes, next.size) ||
        !checkedCrc(bytes, next.crc, u"next header") || !parseSevenZipEncodedHeader(bytes, location))
        return false;
    if (!insideFile(location.position, location.size, fileSize_)) {
        LogPrintf(u"7z archive: header (%I64u bytes at %I64u) outside the file", location.size, location.position);
        return false;
    }
    SevenZipContents contents;
    if (!readAt(kSevenZipStartHeaderSize + location.position, bytes, location.size) ||
        !checkedCrc(bytes, location.crc, u"header") || !parseSevenZipHeader(bytes, contents))
        return false;
    // The pack stream starts right behind the start header, hence offset 0.
    if (!insideFile(0, contents.packSize, fileSize_)) {
        LogPrintf(u"7z archive: pack stream of %I64u bytes past the end of the file", contents.packSize);
        return false;
    }
    packSize_ = contents.packSize;
    unpackSize_ = contents.unpackSize;
    properties_ = contents.properties;
    entries_ = std::move(contents.entries);
    valid_ = true;
    return true;
}

void SevenZipReader::listEntries(std::vector<SevenZipEntry>& entries) const
{
    entries = entries_;
}
