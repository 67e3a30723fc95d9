/*
 * Checks that the file helpers keep 64-bit sizes once a file passes 4 GiB, without needing such a
 * file on disk. HugeFileHal answers for two made-up handles and hands other files to LocalHal; it
 * generates content on reading and counts what is read, written and opened. The tests open, copy,
 * hash and read such files whole, then compare the counters with the chosen size. The read
 * position is not reset on opening, so each operation gets an object of its own.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "DeviceFixture.h"
#include "source/kx/core/hal/HalFile.h"
#include "source/kx/core/hal/HalFileHelpers.h"
#include "zellibs/zelutils/digest/Sha1.h"

namespace {

constexpr std::uint64_t kFourGiB = 0x100000000ull;
// The overrides recognise their files by these numbers alone, so the two must differ from each
// other and from the handles LocalHal gives out.
constexpr HalFileHandle kHugeFile = 4242;
constexpr HalFileHandle kSinkFile = 4343;

// A device access with one file "\huge" of a chosen size that no disk has to hold: its bytes
// are generated on reading. Writes to "\sink" are counted and dropped.
class HugeFileHal : public LocalHal {
public:
    explicit HugeFileHal(std::uint64_t size) : size_(size) {}

    bool getFileSize(const CString& path, std::uint64_t& size) override
    {
        if (path != u"\\huge")
            return LocalHal::getFileSize(path, size);
        size = size_;
        return true;
    }
    HalFileHandle openForRead(const CString& path) override
    {
        ++opens;
        return path == u"\\huge" ? kHugeFile : LocalHal::openForRead(path);
    }
    HalFileHandle openForWrite(const CString& path) override
    {
        return path == u"\\sink" ? kSinkFile : LocalHal::openForWrite(path);
    }
    bool getOpenFileSize(HalFileHandle file, std::uint64_t& size) override
    {
        if (file != kHugeFile)
            return LocalHal::getOpenFileSize(file, size);
        size = size_;
        return true;
    }
    std::int32_t read(HalFileHandle file, void* buffer, DWORD count) override
    {
        if (file != kHugeFile)
            return LocalHal::read(file, buffer, count);
        const std::uint64_t left = size_ - position_;
        // The minimum is taken in 64 bits: 0x100000003 bytes left, cut to 32 bits first, would
        // pass for 3. At the end of the file it is 0 and the read reports 0 bytes.
        const auto n = static_cast<DWORD>(std::min<std::uint64_t>(count, left));
        auto* bytes = static_cast<std::uint8_t*>(buffer);
        // Offset 0x100000000 shifts to 256, stored as 0, so the three bytes past 4 GiB equal the
        // first three.
        for (DWORD i = 0; i < n; ++i)
            bytes[i] = static_cast<std::uint8_t>((position_ + i) >> 24);   // changes every 16 MiB
        position_ += n;
        return static_cast<std::int32_t>(n);
    }
    std::int32_t write(HalFileHandle file, const void* data, DWORD count) override
    {
        if (file != kSinkFile)
            return LocalHal::write(file, data, count);
        written += count;
        return static_cast<std::int32_t>(count);
    }
    bool closeFile(HalFileHandle file) override
    {
        return file == kHugeFile || file == kSinkFile || LocalHal::closeFile(file);
    }

    std::uint64_t bytesRead() const { return position_; }
    std::uint64_t written = 0;
    int opens = 0;

private:
    std::uint64_t size_;
    std::uint64_t position_ = 0;
};

}  // namespace

TEST(HalLargeFiles, SizesPastFourGiBAreNeverCutToThirtyTwoBits)
{
    DeviceFixture device;
    const std::uint64_t size = kFourGiB + 3;

    auto sized = std::make_shared<HugeFileHal>(size);
    HalFile file;
    ASSERT_TRUE(file.openForRead(sized, u"\\huge"));
    EXPECT_EQ(file.getSize(), 3u);   // the 32-bit size keeps only the low bits
    std::uint64_t whole = 0;
    EXPECT_TRUE(file.getSize64(whole));
    EXPECT_EQ(whole, size);

    // Copied whole, not as the 3 bytes of the low half.
    auto source = std::make_shared<HugeFileHal>(size);
    auto target = std::make_shared<HugeFileHal>(0);
    EXPECT_TRUE(copyFileBetweenHals(source, u"\\huge", target, u"\\sink"));
    EXPECT_EQ(source->bytesRead(), size);
    EXPECT_EQ(target->written, size);

    // Hashed whole: the digest covers every byte.
    auto hashed = std::make_shared<HugeFileHal>(size);
    const CString digest = computeFileDigest(hashed, u"\\huge");
    EXPECT_EQ(hashed->bytesRead(), size);
    EXPECT_EQ(digest.GetLength(), 40);
    // Three zero bytes are what a size cut to 32 bits would hash, as the generated content starts
    // with 16 MiB of zeros.
    Sha1 cut;
    const std::uint8_t firstBytes[3] = {0, 0, 0};
    cut.update(firstBytes, sizeof firstBytes);
    EXPECT_NE(digest, cut.hexDigest(20));
}

TEST(HalLargeFiles, WholeFileReadsRefuseWhatOneReadCannotReportBeforeAllocating)
{
    DeviceFixture device;
    // A read reports its count as a signed 32-bit number, so 0x80000000 is the first size out of
    // reach. Cut to 32 bits, the last two sizes would look like 0 and 3 bytes.
    for (std::uint64_t size : {std::uint64_t{0x80000000u}, kFourGiB - 1, kFourGiB, kFourGiB + 3}) {
        auto hal = std::make_shared<HugeFileHal>(size);
        // Starts with one element, so the emptiness check proves that a refusal clears the vector.
        std::vector<std::uint8_t> bytes{1};
        EXPECT_FALSE(readWholeFile(hal, bytes, u"\\huge")) << size;
        EXPECT_TRUE(bytes.empty());
        EXPECT_EQ(hal->opens, 0) << size;   // refused from the size alone
    }
}
