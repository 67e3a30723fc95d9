/*
 * Decodes the directory of a payload archive into entries. It moves the file to the directory,
 * then pulls one record after another through a chunked buffer that counts down the directory's
 * size, and checks each entry's data range against the space before the directory. Entries gather
 * in a local list that reaches the caller only when all records fit exactly.
 */
#include "source/kx/instlogic/archive/ArchiveDirectoryReader.h"

#include <algorithm>
#include <cstring>

#include "source/kx/instlogic/archive/LittleEndian.h"
#include "zellibs/zelutils/log/Log.h"

namespace {

constexpr DWORD kReadChunk = 65536;

// The directory's bytes, read in chunks and handed out in pieces; never past the directory's end.
class DirectoryBytes {
public:
    // The file must already stand at the directory's first byte, since this class only reads
    // onward.
    DirectoryBytes(HalInterface& hal, HalFileHandle file, std::uint64_t size) : hal_(hal), file_(file), left_(size) { }

    // Unread bytes in the file plus unused ones in the buffer: of 100000 bytes, after one full
    // chunk and 34 bytes taken, 34464 + 65502 = 99966.
    std::uint64_t left() const { return left_ + (buffer_.size() - used_); }

    // On false, part of the output may already be filled.
    bool take(std::uint8_t* out, size_t count)
    {
        while (count > 0) {
            if (used_ == buffer_.size() && !refill())
                return false;
            const size_t n = std::min(count, buffer_.size() - used_);
            std::memcpy(out, buffer_.data() + used_, n);
            used_ += n;
            out += n;
            count -= n;
        }
        return true;
    }

private:
    bool refill()
    {
        // The minimum is taken in 64 bits before narrowing, so a large directory size is not cut.
        const auto ask = static_cast<DWORD>(std::min<std::uint64_t>(left_, kReadChunk));
        if (ask == 0)
            return false;
        buffer_.resize(ask);
        const std::int32_t got = hal_.read(file_, buffer_.data(), ask);
        // An error and an early end of file are treated alike; the emptied buffer keeps left()
        // consistent.
        if (got <= 0) {
            buffer_.clear();
            used_ = 0;
            return false;
        }
        // A short read is accepted: only the bytes received are counted off, and the next refill
        // asks for the rest.
        buffer_.resize(static_cast<size_t>(got));
        used_ = 0;
        left_ -= static_cast<std::uint64_t>(got);
        return true;
    }

    HalInterface& hal_;
    HalFileHandle file_;
    std::uint64_t left_;
    std::vector<std::uint8_t> buffer_;
    size_t used_ = 0;
};

bool readRecord(DirectoryBytes& bytes, ArchiveEntry& entry)
{
    std::uint8_t fixed[kDirectoryRecordFixedSize];
    if (bytes.left() < kDirectoryRecordFixedSize || !bytes.take(fixed, 2))
        return false;
    const std::uint16_t length = loadLe16(fixed);
    // After the length field come the name and the other 32 fixed bytes, so a 5-unit name needs 10
    // + 32 = 42 more.
    if (bytes.left() < 2u * length + kDirectoryRecordFixedSize - 2)
        return false;
    std::vector<std::uint8_t> name(2u * length);
    // The name sits between the length and the other fields; reading around it into one array
    // keeps the offsets below those of a record without a name.
    if (!bytes.take(name.data(), name.size()) || !bytes.take(fixed + 2, kDirectoryRecordFixedSize - 2))
        return false;
    std::u16string text(length, u'\0');
    for (size_t i = 0; i < length; ++i)
        text[i] = static_cast<char16_t>(loadLe16(name.data() + 2 * i));
    entry.name = CString(std::move(text));
    entry.method = loadLe32(fixed + 2);
    entry.offset = loadLe64(fixed + 6);
    entry.storedSize = loadLe64(fixed + 14);
    entry.size = loadLe64(fixed + 22);
    entry.check = loadLe32(fixed + 30);
    return true;
}

}  // namespace

bool readArchiveDirectory(HalInterface& hal, HalFileHandle file, const ArchiveTrailer& trailer,
                          std::vector<ArchiveEntry>& entries)
{
    entries.clear();
    const std::uint64_t at = trailer.directoryOffset;
    if (!hal.seek(file, 0, static_cast<DWORD>(at), static_cast<LONG>(at >> 32), nullptr)) {
        LogPrintf(u"Payload directory: cannot move to %I64u", at);
        return false;
    }
    // Entry data lies between the archive start and the directory.
    const std::uint64_t dataSize = trailer.directoryOffset - trailer.archiveStart;
    DirectoryBytes bytes(hal, file, trailer.directorySize);
    std::vector<ArchiveEntry> read;
    for (std::uint32_t i = 0; i < trailer.entryCount; ++i) {
        ArchiveEntry entry;
        if (!readRecord(bytes, entry)) {
            LogPrintf(u"Payload directory: record %u of %u runs past the directory", i + 1, trailer.entryCount);
            return false;
        }
        // Testing the offset first keeps the subtraction from wrapping, and subtracting avoids an
        // overflowing sum: with 1000 bytes of data, 101 bytes at 900 are refused because only 100
        // remain.
        if (entry.offset > dataSize || entry.storedSize > dataSize - entry.offset) {
            LogPrintf(u"Payload directory: the data of %s (%I64u bytes at %I64u) runs past the %I64u bytes of data",
                      entry.name.GetString(), entry.storedSize, entry.offset, dataSize);
            return false;
        }
        read.push_back(std::move(entry));
    }
    if (bytes.left() != 0) {
        LogPrintf(u"Payload directory: %I64u bytes follow the last record", bytes.left());
        return false;
    }
    entries = std::move(read);
    return true;
}
