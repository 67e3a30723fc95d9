// An entry of 4 GiB and more is extracted whole, or refused whole, never cut at 32 bits. The
// archive is generated on reading, so no disk holds it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "kxinstlogic/ArchiveTestSupport.h"
#include "source/kx/instlogic/archive/MemoryEntrySink.h"
#include "source/kx/instlogic/archive/PayloadArchive.h"
#include "zellibs/zelutils/digest/Adler32.h"

namespace {

// Serves a made-up archive through an overridden device access and extracts its single entry
// twice. The constructor builds only the directory and trailer in memory; seek and read work on a
// 64-bit position and supply the entry's zero bytes on demand. A counting sink takes the whole
// entry, while extraction to a buffer must refuse it. The size is 4,294,967,303, which would
// become 7 if cut at 32 bits.
constexpr std::uint64_t kEntrySize = (std::uint64_t(1) << 32) + 7;
// The overrides know the generated archive by this value alone and pass all other handles on to
// LocalHal.
constexpr HalFileHandle kHugeArchive = 4242;

// "\huge.kxres": one stored entry of zero bytes, its directory and trailer.
class HugeArchiveHal : public LocalHal {
public:
    HugeArchiveHal()
    {
        // The check set below comes to 0x100E8: 2^32 leaves 225 modulo 65521, plus 7 is 232 or
        // 0xE8, with the first sum in the upper half.
        ArchiveEntry entry {u"Huge", ARCHIVE_METHOD_STORED, 0, kEntrySize, kEntrySize, 0};
        // The Adler-32 of n zero bytes: the first sum stays 1, the second is n.
        entry.check = 0x10000u | static_cast<std::uint32_t>(kEntrySize % 65521);
        appendDirectoryRecord(tail_, entry);
        ArchiveTrailer trailer;
        trailer.entryCount = 1;
        trailer.dataSize = trailer.directoryOffset = kEntrySize;
        trailer.directorySize = tail_.size();
        const size_t directorySize = tail_.size();
        tail_.resize(directorySize + kArchiveTrailerSize);
        // Written twice: the checksum runs over the directory and the checked part of the trailer,
        // so those fields must be in place first. The second serialize adds the finished check.
        trailer.serialize(tail_.data() + directorySize);
        Adler32 adler;
        adler.update(directorySize + kArchiveTrailerCheckedSize, tail_.data());
        trailer.check = adler.final();
        trailer.serialize(tail_.data() + directorySize);
    }

    HalFileHandle openFileWithFlags(const CString& path, DWORD flags, bool* created) override
    {
        return path == u"\\huge.kxres" ? kHugeArchive : LocalHal::openFileWithFlags(path, flags, created);
    }
    bool getOpenFileSize(HalFileHandle file, std::uint64_t& size) override
    {
        if (file != kHugeArchive)
            return LocalHal::getOpenFileSize(file, size);
        size = kEntrySize + tail_.size();
        return true;
    }
    // Only high carries a sign; low is unsigned and fills the lower half. Moving back 24 bytes is
    // high -1 with low 0xFFFFFFE8. A target before the start fails and leaves the position as it
    // was, one past the end is accepted.
    bool seek(HalFileHandle file, int origin, DWORD low, LONG high, std::uint64_t* newPosition) override
    {
        if (file != kHugeArchive)
            return LocalHal::seek(file, origin, low, high, newPosition);
        const std::int64_t base = origin == 0 ? 0 : origin == 1 ? position_ : kEntrySize + tail_.size();
        const std::int64_t target = base + ((static_cast<std::int64_t>(high) << 32) | low);
        if (target < 0)
            return false;
        position_ = target;
        if (newPosition)
            *newPosition = static_cast<std::uint64_t>(target);
        return true;
    }
    std::int32_t read(HalFileHandle file, void* buffer, DWORD count) override
    {
        if (file != kHugeArchive)
            return LocalHal::read(file, buffer, count);
        auto* out = static_cast<std::uint8_t*>(buffer);
        const std::uint64_t end = kEntrySize + tail_.size();
        // The inner min keeps the subtraction from wrapping when the position lies past the end;
        // the read then gives 0 bytes.
        const auto n =
                static_cast<DWORD>(std::min<std::uint64_t>(count, end - std::min<std::uint64_t>(position_, end)));
        for (DWORD i = 0; i < n;) {
            const std::uint64_t at = position_ + i;
            // A read may straddle the border: 10 bytes from 4 before the end of the entry are 4
            // zeros, then the first 6 bytes of the tail.
            if (at < kEntrySize) {
                const auto zeros = static_cast<DWORD>(std::min<std::uint64_t>(n - i, kEntrySize - at));
                std::memset(out + i, 0, zeros);
                i += zeros;
            } else {
                out[i++] = tail_[static_cast<size_t>(at - kEntrySize)];
            }
        }
        position_ += n;
        return static_cast<std::int32_t>(n);
    }
    bool closeFile(HalFileHandle file) override { return file == kHugeArchive || LocalHal::closeFile(file); }

private:
    std::vector<std::uint8_t> tail_;
    std::int64_t position_ = 0;
};

// Keeps no bytes, only 64-bit totals, so the entry needs no memory. Its end compares them, which
// makes a short or overlong copy visible.
class CountingSink : public EntrySink {
public:
    void begin(std::uint64_t size) override { announced = size; }
    bool write(DWORD count, const std::uint8_t*) override
    {
        received += count;
        return true;
    }
    bool end() override { return received == announced; }

    std::uint64_t announced = 0;
    std::uint64_t received = 0;
};

}  // namespace

TEST(LargeEntry, FourGibibytesAndMoreAreExtractedWholeOrRefused)
{
    ArchiveDevice device;
    PayloadArchive archive(std::make_shared<HugeArchiveHal>());
    int error = ARCHIVE_OK;
    ASSERT_TRUE(archive.open(u"\\huge.kxres", error));
    EXPECT_EQ(archive.getEntry(0).storedSize, kEntrySize);

    CountingSink sink;
    EXPECT_TRUE(archive.extractEntry(u"Huge", sink));
    EXPECT_EQ(sink.announced, kEntrySize);
    EXPECT_EQ(sink.received, kEntrySize);

    std::vector<std::uint8_t> bytes;
    EXPECT_FALSE(archive.extractToBuffer(u"Huge", bytes));
    // Capacity rather than size is checked, so a refusal that still held memory for the entry
    // would be noticed.
    EXPECT_EQ(bytes.capacity(), 0u);
}
