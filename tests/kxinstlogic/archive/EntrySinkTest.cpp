// The two plain sinks: a memory sink holds exactly what was announced, a file sink writes through
// the device access and always answers its end with false.
#include <gtest/gtest.h>

#include "kxinstlogic/ArchiveTestSupport.h"
#include "kxinstlogic/LogCapture.h"
#include "source/kx/instlogic/archive/FileEntrySink.h"
#include "source/kx/instlogic/archive/MemoryEntrySink.h"
#include "source/kx/instlogic/archive/PayloadArchive.h"

// Drives the two sinks through their begin, write and end calls and checks every answer. The
// memory sink is fed directly, first from a table of announced sizes and write counts, then across
// a refusal and a second begin. The file sink is fed by a real archive that holds one text twice,
// stored and packed, so its answers are seen through extractEntry.
TEST(MemoryEntrySink, TakesNoMoreThanTheAnnouncedSize)
{
    // Marks the row that skips begin. Its three kept bytes are the ones the vector is filled with
    // below, which shows that a refused write leaves them alone.
    constexpr std::uint64_t kNoBegin = 0xBAD;
    // writes holds byte counts and accepted the answer to each, so both lists need the same
    // length. In "one byte too many" the second 3 would make 6 of 5: it is refused whole, 3 bytes
    // stay, and even the empty write after it fails.
    struct Case {
        const char* what;
        std::uint64_t announced;
        std::vector<DWORD> writes;
        std::vector<bool> accepted;
        bool ends;
        size_t kept;
    } cases[] = {
            {"exact", 5, {2, 3}, {true, true}, true, 5},
            {"one byte too many", 5, {3, 3, 0}, {true, false, false}, false, 3},
            {"short", 5, {3}, {true}, false, 3},
            {"empty", 0, {0}, {true}, true, 0},
            {"empty, then a byte", 0, {1}, {false}, false, 0},
            {"size not recorded", kEntrySizeUnknown, {3, 4, 0}, {true, true, true}, true, 7},
            {"size over the limit", MemoryEntrySink::kMemorySinkLimit + 1, {0, 1}, {false, false}, false, 0},
            {"no begin", kNoBegin, {1}, {false}, false, 3},
    };
    // Every write reads from the start of this buffer, so no count in the table may exceed 16.
    const std::vector<std::uint8_t> source(16, 0x5A);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> bytes(3, 1);
        MemoryEntrySink sink(bytes);
        if (c.announced != kNoBegin)
            sink.begin(c.announced);
        for (size_t i = 0; i < c.writes.size(); ++i)
            EXPECT_EQ(sink.write(c.writes[i], source.data()), c.accepted[i]) << i;
        EXPECT_EQ(sink.end(), c.ends);
        EXPECT_EQ(bytes.size(), c.kept);
        EXPECT_LE(bytes.capacity(), 16u << 20);
    }
}

TEST(MemoryEntrySink, ABeginStartsAfresh)
{
    std::vector<std::uint8_t> bytes;
    MemoryEntrySink sink(bytes);
    const std::uint8_t data[4] = {1, 2, 3, 4};
    sink.begin(MemoryEntrySink::kMemorySinkLimit + 1);
    EXPECT_FALSE(sink.write(4, data));
    // The refusal above must not outlive this begin, or the write of 4 that fits would fail too.
    sink.begin(4);
    EXPECT_TRUE(sink.write(4, data));
    EXPECT_TRUE(sink.end());
    EXPECT_EQ(bytes, std::vector<std::uint8_t>(data, data + 4));
}

TEST(FileEntrySink, WritesTheFileAndAnswersItsEndWithFalse)
{
    ArchiveDevice device;
    const std::string text = sampleText(200000, 9);
    device.writeArchive("setup.kxres", {{u"Stored", ARCHIVE_METHOD_STORED, text},
                                        {u"Packed", ARCHIVE_METHOD_LZMA, xzLzma(device.host("scratch.bin"), text)}});
    PayloadArchive archive(device.hal);
    int error = ARCHIVE_OK;
    ASSERT_TRUE(archive.open(u"\\setup.kxres", error));

    FileEntrySink stored;
    ASSERT_TRUE(stored.open(device.hal, u"\\stored.txt"));
    EXPECT_FALSE(archive.extractEntry(u"Stored", stored)) << "a stored copy answers with the sink's end";
    EXPECT_EQ(device.read("stored.txt"), text);

    FileEntrySink packed;
    ASSERT_TRUE(packed.open(device.hal, u"\\packed.txt"));
    EXPECT_TRUE(archive.extractEntry(u"Packed", packed)) << "the decoders do not ask the end";
    EXPECT_EQ(device.read("packed.txt"), text);

    // Has to exist before the failing open, whose message it is to catch.
    LogCapture log;
    FileEntrySink nowhere;
    EXPECT_FALSE(nowhere.open(device.hal, u"\\missing\\folder\\x.txt"));
    EXPECT_FALSE(nowhere.write(1, reinterpret_cast<const std::uint8_t*>("x")));
    EXPECT_TRUE(log.has("cannot be created"));
    // A failed open must not leave the missing parent folder behind.
    EXPECT_FALSE(device.exists("missing"));
}
