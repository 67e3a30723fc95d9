// The reader's own contract: one open at a time, and one operation at a time on its file.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "kxinstlogic/ArchiveTestSupport.h"
#include "kxinstlogic/LogCapture.h"
#include "source/kx/instlogic/archive/PayloadArchive.h"
#include "zellibs/zelutils/log/FailureReason.h"

TEST(PayloadArchive, OpenOnAnOpenArchiveKeepsTheFirstFile)
{
    ArchiveDevice device;
    device.writeArchive("one.kxres", {{u"Entry", ARCHIVE_METHOD_STORED, "one"}});
    device.writeArchive("two.kxres", {{u"Entry", ARCHIVE_METHOD_STORED, "two"}});
    PayloadArchive archive(device.hal);
    EXPECT_EQ(archive.findEntry(u"Entry"), -1) << "nothing open";
    int error = 12345;
    ASSERT_TRUE(archive.open(u"\\one.kxres", error));
    EXPECT_TRUE(archive.open(u"\\two.kxres", error));
    EXPECT_EQ(error, 12345) << "untouched";
    EXPECT_EQ(archive.getPath(), CString(u"\\one.kxres"));
    std::vector<std::uint8_t> bytes;
    EXPECT_TRUE(archive.extractToBuffer(u"Entry", bytes));
    EXPECT_EQ(toString(bytes), "one");
}

// A verification on one thread and extractions on another share the file's position: each must
// see its own bytes.
TEST(PayloadArchive, ThreadsTakeTurnsOnTheFile)
{
    ArchiveDevice device;
    const std::string first = sampleText(200000, 11);
    const std::string second = sampleText(150000, 12);
    device.writeArchive("setup.kxres", {{u"First", ARCHIVE_METHOD_STORED, first},
                                        {u"Second", ARCHIVE_METHOD_LZMA, xzLzma(device.host("s.bin"), second)}});
    PayloadArchive archive(device.hal);
    int error = ARCHIVE_OK;
    ASSERT_TRUE(archive.open(u"\\setup.kxres", error));
    std::atomic<int> failures {0};
    std::atomic<bool> done {false};
    std::atomic<int> verified {0};
    std::thread verifier([&] {
        while (!done) {
            int verifyError = ARCHIVE_OK;
            if (!archive.verifyEntry(u"First", verifyError))
                ++failures;
            ++verified;
            std::this_thread::yield();
        }
    });
    for (int i = 0; i < 40 || verified < 20; ++i) {
        std::vector<std::uint8_t> bytes;
        if (!archive.extractToBuffer(i % 2 ? u"First" : u"Second", bytes) ||
            toString(bytes) != (i % 2 ? first : second))
            ++failures;
    }
    done = true;
    verifier.join();
    EXPECT_EQ(failures.load(), 0);
}

// A destination that stops taking bytes has its own cause (a folder that cannot be made, a
// cancel): an LZMA entry it stopped is no damaged entry, and the cause it kept stays the reason.
// One that keeps none leaves a reason that says the destination stopped.
TEST(PayloadArchive, ADestinationThatStopsTakingBytesIsNoDecodingFailure)
{
    class StoppingSink : public EntrySink {
    public:
        explicit StoppingSink(const char16_t* reason) : reason_(reason) { }
        void begin(std::uint64_t) override { }
        bool write(DWORD, const std::uint8_t*) override
        {
            if (reason_ != nullptr)
                LogFailureReason(u"%s", reason_);
            return false;
        }
        bool end() override { return true; }

    private:
        const char16_t* reason_;
    };
    ArchiveDevice device;
    device.writeArchive("setup.kxres",
                        {{u"Packed", ARCHIVE_METHOD_LZMA, xzLzma(device.host("p.bin"), sampleText(5000, 3))}});
    PayloadArchive archive(device.hal);
    int error = ARCHIVE_OK;
    ASSERT_TRUE(archive.open(u"\\setup.kxres", error));
    const struct {
        const char16_t* sinkReason;
        const char16_t* kept;
    } cases[] = {
            {u"The folder \\Temp\\Runtime cannot be created (error 5)", u"The folder \\Temp\\Runtime cannot be created (error 5)"},
            {nullptr, u"Payload entry Packed: not extracted, its destination took no more"},
    };
    for (const auto& c : cases) {
        clearFailureReason();
        LogCapture log;
        StoppingSink sink(c.sinkReason);
        EXPECT_FALSE(archive.extractEntry(u"Packed", sink));
        EXPECT_EQ(platform::utf16ToUtf8Lossy(getFailureReason().str()), platform::utf16ToUtf8Lossy(c.kept));
        EXPECT_FALSE(log.has("decoding failed"));
    }
    clearFailureReason();
}
