/*
 * Appends the entries' bytes to a target stream one after another and ends the archive with a
 * directory and a trailer. All output passes through one checksum stream: its running count
 * supplies the offsets of the entries and of the directory, and its sum is started afresh for each
 * entry and once more for the directory. The addEntry calls come first, and finish comes last,
 * because it closes the target.
 */
#include "source/kx/instlogic/archive/ArchiveWriter.h"

#include <algorithm>

#include "source/kx/instlogic/archive/EntryDecoders.h"
#include "zellibs/zelutils/log/Log.h"

ArchiveWriter::ArchiveWriter(std::shared_ptr<ArchiveWriteStream> target, std::uint64_t archiveStart)
    : target_(std::move(target)), checksum_(*target_), archiveStart_(archiveStart)
{
}

bool ArchiveWriter::addEntry(const CString& name, std::uint32_t method, ArchiveReadStream& source, std::uint64_t size,
                             int& error)
{
    ArchiveEntry entry;
    entry.name = name;
    entry.method = method;
    // Read before the copy, so it is the offset of the entry's first byte: after 100 bytes
    // written, the entry gets offset 100, whatever archiveStart_ is.
    entry.offset = checksum_.getCount();
    entry.storedSize = source.getSize();
    entry.size = size;
    checksum_.resetChecksum();
    error = ARCHIVE_WRITE_FAILED;
    if (!copy(source, entry.storedSize)) {
        LogPrintf(u"Archive entry %s not written", name.GetString());
        return false;
    }
    error = ARCHIVE_OK;
    entry.check = checksum_.takeChecksum();
    entries_.push_back(std::move(entry));
    return true;
}

bool ArchiveWriter::copy(ArchiveReadStream& source, std::uint64_t size)
{
    // A source of size 0 gives an empty buffer and skips the loop, so an empty entry succeeds with
    // the sum of no bytes. 150000 bytes go out as 65536, 65536 and 18928.
    std::vector<std::uint8_t> buffer(static_cast<size_t>(std::min<std::uint64_t>(size, kEntryChunkSize)));
    for (std::uint64_t remaining = size; remaining > 0;) {
        const auto chunk = static_cast<DWORD>(std::min<std::uint64_t>(remaining, kEntryChunkSize));
        DWORD delivered = 0;
        if (!source.read(chunk, buffer.data(), delivered) || delivered != chunk ||
            !checksum_.write(chunk, buffer.data()))
            return false;
        remaining -= chunk;
    }
    return true;
}

bool ArchiveWriter::finish(int& error)
{
    // Kept apart from the close: joined in one condition, a failed write would skip the close.
    const bool written = writeDirectoryAndTrailer();
    const bool closed = checksum_.close();
    error = written && closed ? ARCHIVE_OK : ARCHIVE_WRITE_FAILED;
    if (error != ARCHIVE_OK)
        LogPrintf(u"Archive directory not written (%s)", written ? u"close failed" : u"write failed");
    return error == ARCHIVE_OK;
}

// The check covers the directory and the trailer up to its check field.
bool ArchiveWriter::writeDirectoryAndTrailer()
{
    checksum_.resetChecksum();
    const std::uint64_t directoryStart = checksum_.getCount();
    std::vector<std::uint8_t> directory;
    for (const ArchiveEntry& entry : entries_) {
        if (!appendDirectoryRecord(directory, entry)) {
            LogPrintf(u"Archive entry name of %d units is too long", entry.name.GetLength());
            return false;
        }
    }
    if (!directory.empty() && !checksum_.write(static_cast<DWORD>(directory.size()), directory.data()))
        return false;
    ArchiveTrailer trailer;
    trailer.entryCount = static_cast<std::uint32_t>(entries_.size());
    trailer.archiveStart = archiveStart_;
    // Offsets here count from the archive's start, but directoryOffset is absolute: with
    // archiveStart_ 1000 and 500 entry bytes, dataSize is 500 and directoryOffset 1500.
    trailer.dataSize = directoryStart;
    trailer.directoryOffset = archiveStart_ + directoryStart;
    trailer.directorySize = directory.size();
    std::uint8_t bytes[kArchiveTrailerSize];
    // Serialized twice, because the check covers the trailer's own leading bytes: the first pass
    // supplies those, the second the check field, and only the tail of the second is written.
    trailer.serialize(bytes);
    if (!checksum_.write(kArchiveTrailerCheckedSize, bytes))
        return false;
    trailer.check = checksum_.takeChecksum();
    trailer.serialize(bytes);
    return checksum_.write(kArchiveTrailerSize - kArchiveTrailerCheckedSize, bytes + kArchiveTrailerCheckedSize);
}
