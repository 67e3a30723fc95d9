// Writes a payload archive: entries whose stored bytes come ready-made from read streams, then
// the directory and the trailer. The writer never compresses; the caller names each entry's
// method and recorded size.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "source/kx/instlogic/archive/ArchiveFormat.h"
#include "source/kx/instlogic/archive/ArchiveReadStream.h"
#include "source/kx/instlogic/archive/ChecksumWriteStream.h"

class ArchiveWriter {
public:
    // `archiveStart` is the absolute file position at which the target's bytes begin (the size a
    // file had before the archive was appended to it). Entry offsets count from there.
    ArchiveWriter(std::shared_ptr<ArchiveWriteStream> target, std::uint64_t archiveStart);
    ArchiveWriter(const ArchiveWriter&) = delete;
    ArchiveWriter& operator=(const ArchiveWriter&) = delete;

    // Appends the source's bytes and records the entry with their check. Error ARCHIVE_OK, or
    // ARCHIVE_WRITE_FAILED when the source delivers less than its size or the target refuses; the
    // entry is then not recorded, but the bytes written stay counted, so later offsets hold.
    bool addEntry(const CString& name, std::uint32_t method, ArchiveReadStream& source, std::uint64_t size, int& error);
    // Writes the directory and the trailer, then closes the target, also after a failure. Error
    // ARCHIVE_WRITE_FAILED when a write or the close fails or a name has more than 65535 units.
    bool finish(int& error);

private:
    bool copy(ArchiveReadStream& source, std::uint64_t size);
    bool writeDirectoryAndTrailer();

    std::shared_ptr<ArchiveWriteStream> target_;
    ChecksumWriteStream checksum_;
    std::uint64_t archiveStart_;
    std::vector<ArchiveEntry> entries_;
};
