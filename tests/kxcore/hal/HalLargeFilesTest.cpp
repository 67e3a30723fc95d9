#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>

#include "kxcore/DeviceFixture.h"
#include "source/kx/core/hal/HalFile.h"
#include "source/kx/core/hal/HalFileHelpers.h"
#include "common/SanitizerBuild.h"
#include "zellibs/zelutils/digest/Adler32.h"

// Hashing 4 GiB through the instrumented SHA-1 takes minutes; the sanitizer build proves the
// digest's 64-bit loop by the cheaper failing-read test and leaves the whole-range hash to the
// optimised build (KX_SANITIZER_BUILD).

namespace {

constexpr std::uint64_t kFourGiB = 0x100000000ull;
constexpr std::uint64_t kStampEvery = 8192;
constexpr HalFileHandle kHugeFile = 4242;
constexpr HalFileHandle kSinkFile = 4343;

// The generated content: zero bytes, except that with stamps every 8 KiB-aligned offset holds its
// own value as 8 little-endian bytes. Writes into `out` the bytes of [position, position + n).
void generate(std::uint64_t position, std::uint8_t* out, std::uint64_t n, bool stamped)
{
    std::memset(out, 0, static_cast<size_t>(n));
    if (!stamped || n == 0)
        return;
    for (std::uint64_t stamp = position - position % kStampEvery; stamp < position + n; stamp += kStampEvery) {
        for (std::uint64_t i = 0; i < 8; ++i) {
            const std::uint64_t at = stamp + i;
            if (at >= position && at < position + n)
                out[at - position] = static_cast<std::uint8_t>(stamp >> (8 * i));
        }
    }
}

// A device access with one file "\huge" of a chosen size that no disk has to hold: its bytes are
// generated on reading, cheaply (a fill and one stamp per 8 KiB). Reads at or past `endsAt`
// answer `failure` (0, the end of the file, or -1, an error). Writes to "\sink" are checked
// against the stamps they should carry, counted and dropped.
class HugeFileHal : public LocalHal {
public:
    explicit HugeFileHal(std::uint64_t size, bool stamped = false) : size_(size), stamped_(stamped) { }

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
    bool seek(HalFileHandle file, int origin, DWORD low, LONG high, std::uint64_t* newPosition) override
    {
        if (file != kHugeFile)
            return LocalHal::seek(file, origin, low, high, newPosition);
        if (origin != 0)
            return false;
        position_ = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(high)) << 32) | low;
        if (newPosition)
            *newPosition = position_;
        return true;
    }
    std::int32_t read(HalFileHandle file, void* buffer, DWORD count) override
    {
        if (file != kHugeFile)
            return LocalHal::read(file, buffer, count);
        if (firstAsk == 0)
            firstAsk = count;
        if (position_ >= endsAt)
            return failure;
        const std::uint64_t n =
                std::min<std::uint64_t>({count, size_ - std::min(position_, size_), endsAt - position_});
        generate(position_, static_cast<std::uint8_t*>(buffer), n, stamped_);
        position_ += n;
        return static_cast<std::int32_t>(n);
    }
    std::int32_t write(HalFileHandle file, const void* data, DWORD count) override
    {
        if (file != kSinkFile)
            return LocalHal::write(file, data, count);
        // Only the stamp bytes are compared: checking every zero would cost as much as the copy.
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        const std::uint64_t end = written + count;
        for (std::uint64_t stamp = written - written % kStampEvery; stamp < end; stamp += kStampEvery) {
            for (std::uint64_t i = 0; i < 8; ++i) {
                const std::uint64_t at = stamp + i;
                if (at >= written && at < end && bytes[at - written] != static_cast<std::uint8_t>(stamp >> (8 * i)))
                    ++misplaced;
            }
        }
        written = end;
        return static_cast<std::int32_t>(count);
    }
    bool closeFile(HalFileHandle file) override
    {
        return file == kHugeFile || file == kSinkFile || LocalHal::closeFile(file);
    }

    std::uint64_t bytesRead() const { return position_; }
    std::uint64_t written = 0;
    std::uint64_t misplaced = 0;  // written bytes that differ from the source at their offset
    std::uint64_t endsAt = std::numeric_limits<std::uint64_t>::max();
    std::int32_t failure = 0;
    DWORD firstAsk = 0;
    int opens = 0;

private:
    std::uint64_t size_;
    bool stamped_;
    std::uint64_t position_ = 0;
};

std::uint32_t adlerOf(std::initializer_list<std::uint8_t> bytes)
{
    Adler32 adler;
    const std::vector<std::uint8_t> data(bytes);
    adler.update(data.size(), data.data());
    return adler.final();
}

}  // namespace

TEST(HalLargeFiles, SizesPastFourGiBAreNeverCutToThirtyTwoBits)
{
    DeviceFixture device;
    const std::uint64_t size = kFourGiB + 3;

    auto sized = std::make_shared<HugeFileHal>(size);
    HalFile file;
    ASSERT_TRUE(file.openForRead(sized, u"\\huge"));
    EXPECT_EQ(file.getSize(), 3u);  // the 32-bit size keeps only the low bits
    std::uint64_t whole = 0;
    EXPECT_TRUE(file.getSize64(whole));
    EXPECT_EQ(whole, size);

    // Copied whole and in order, not as the 3 bytes of the low half.
    auto source = std::make_shared<HugeFileHal>(size, true);
    auto target = std::make_shared<HugeFileHal>(0);
    EXPECT_TRUE(copyFileBetweenHals(source, u"\\huge", target, u"\\sink"));
    EXPECT_EQ(source->bytesRead(), size);
    EXPECT_EQ(target->written, size);
    EXPECT_EQ(target->misplaced, 0u);

    // A file that ends (or fails) where a 32-bit size would end it: the copy, the digest and the
    // checksum go on asking for the rest and fail, where a cut size would have passed for
    // complete. A size of exactly 4 GiB would be cut to an empty file.
    for (const std::uint64_t big : {kFourGiB, kFourGiB + 3, 2 * kFourGiB + 5}) {
        for (const std::int32_t failure : {0, -1}) {
            const std::uint64_t lowHalf = big & 0xFFFFFFFFu;
            auto cutCopy = std::make_shared<HugeFileHal>(big);
            cutCopy->endsAt = lowHalf;
            cutCopy->failure = failure;
            EXPECT_FALSE(copyFileBetweenHals(cutCopy, u"\\huge", target, u"\\sink")) << big << " " << failure;
            EXPECT_EQ(cutCopy->firstAsk, 8192u) << big;

            auto cutDigest = std::make_shared<HugeFileHal>(big);
            cutDigest->endsAt = lowHalf;
            cutDigest->failure = failure;
            EXPECT_TRUE(computeFileDigest(cutDigest, u"\\huge").IsEmpty()) << big << " " << failure;
            EXPECT_EQ(cutDigest->firstAsk, 16384u) << big;

            HugeFileHal cutSum(big);
            cutSum.endsAt = lowHalf;
            cutSum.failure = failure;
            EXPECT_EQ(computeFileChecksum(cutSum, kHugeFile, 0, big), 0u) << big << " " << failure;
            EXPECT_EQ(cutSum.firstAsk, 524288u) << big;
        }
    }

    // A checksum range that starts past 4 GiB is read there, not at the low half of its start:
    // the stamp of offset 4 GiB has the byte 1 at 4 GiB + 4, offset 4 holds 0.
    HugeFileHal stamped(2 * kFourGiB, true);
    EXPECT_EQ(computeFileChecksum(stamped, kHugeFile, kFourGiB + 4, 1), adlerOf({1}));
    EXPECT_EQ(computeFileChecksum(stamped, kHugeFile, 4, 1), adlerOf({0}));
}

TEST(HalLargeFiles, DigestOfAFilePastFourGiBCoversEveryByte)
{
#ifdef KX_SANITIZER_BUILD
    GTEST_SKIP() << "4 GiB through the instrumented SHA-1 is too slow; the failing-read test proves the 64-bit loop";
#else
    DeviceFixture device;
    const std::uint64_t size = kFourGiB + 3;
    auto hashed = std::make_shared<HugeFileHal>(size);
    // head -c 4294967299 /dev/zero | sha1sum
    EXPECT_EQ(computeFileDigest(hashed, u"\\huge"), u"C2A34E434EBC0E21D10D44C2C778B2DC631C16DB");
    EXPECT_EQ(hashed->bytesRead(), size);
#endif
}

TEST(HalLargeFiles, WholeFileReadsRefuseWhatOneReadCannotReportBeforeAllocating)
{
    DeviceFixture device;
    for (std::uint64_t size : {std::uint64_t {0x80000000u}, kFourGiB - 1, kFourGiB, kFourGiB + 3}) {
        auto hal = std::make_shared<HugeFileHal>(size);
        std::vector<std::uint8_t> bytes {1};
        EXPECT_FALSE(readWholeFile(hal, bytes, u"\\huge")) << size;
        EXPECT_TRUE(bytes.empty());
        EXPECT_EQ(hal->opens, 0) << size;  // refused from the size alone
    }
}
