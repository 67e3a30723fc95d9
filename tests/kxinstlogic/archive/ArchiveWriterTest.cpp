// The archive writer: the layout it writes, checked by our reader and by python3's Adler-32, and
// its one error for sources, targets and names it cannot take.
#include <gtest/gtest.h>

#include "kxinstlogic/ArchiveTestSupport.h"
#include "source/kx/instlogic/archive/PayloadArchive.h"

namespace {

// Delivers fewer bytes than it announces.
class ShortReadStream : public ArchiveReadStream {
public:
    std::uint64_t getSize() override { return 100000; }
    bool read(DWORD count, std::uint8_t* buffer, DWORD& delivered) override
    {
        // At the end of its 70000 bytes it delivers 0 and read still returns true, so the writer
        // can notice the shortage by the count alone. given_ never passes 70000, which keeps the
        // unsigned difference from wrapping.
        delivered = static_cast<DWORD>(std::min<std::uint64_t>(count, 70000 - given_));
        std::fill(buffer, buffer + delivered, std::uint8_t(7));
        given_ += delivered;
        return true;
    }

private:
    std::uint64_t given_ = 0;
};

// Takes a number of bytes, then refuses; remembers whether it was closed.
class RefusingWriteStream : public ArchiveWriteStream {
public:
    explicit RefusingWriteStream(std::uint64_t room) : room_(room) { }
    bool write(DWORD count, const std::uint8_t*) override
    {
        // Takes a write whole or not at all: a refused one leaves room_ as it was, so a smaller
        // one could still succeed afterwards.
        if (count > room_)
            return false;
        room_ -= count;
        return true;
    }
    bool close() override
    {
        closed = true;
        return true;
    }
    bool closed = false;

private:
    std::uint64_t room_;
};

}  // namespace

// Positions in the trailer count from the start of the file. The 13 bytes of "program image" come
// first, so the data and the empty directory both begin at 13, and the 48 bytes of the trailer
// follow.
TEST(ArchiveWriter, AnEmptyArchiveIsATrailerAlone)
{
    ArchiveDevice device;
    device.write("empty.kxres", "program image");
    device.writeArchive("empty.kxres", {});
    const std::string bytes = device.read("empty.kxres");
    ASSERT_EQ(bytes.size(), 13u + 48u);
    ArchiveTrailer trailer;
    ASSERT_TRUE(ArchiveTrailer::parse(reinterpret_cast<const std::uint8_t*>(bytes.data()) + 13, trailer));
    EXPECT_EQ(trailer.entryCount, 0u);
    EXPECT_EQ(trailer.archiveStart, 13u);
    EXPECT_EQ(trailer.dataSize, 0u);
    EXPECT_EQ(trailer.directoryOffset, 13u);
    EXPECT_EQ(trailer.directorySize, 0u);
    // The check covers the directory and the first 40 bytes of the trailer. The directory is empty
    // here, so those 40 bytes are the whole input; the check cannot cover itself and stops before
    // the last 8.
    EXPECT_EQ(pythonAdler32Swapped(device.host("peer"), {bytes.substr(13, 40)}), std::vector {trailer.check});
    PayloadArchive archive(device.hal);
    int error = ARCHIVE_OK;
    EXPECT_TRUE(archive.open(u"\\empty.kxres", error));
    EXPECT_EQ(archive.getEntryCount(), 0u);
}

// Entry offsets count from the start of the archive, so First is at 0 although 1000 bytes stand
// before it. Stored sizes of 3, 0, 11 and 9 give the offsets 0, 3, 3 and 14; Empty takes no room
// and shares its offset with the entry after it.
TEST(ArchiveWriter, EntriesReadBackWithTheirOffsetsFromTheArchiveStart)
{
    ArchiveDevice device;
    device.write("program", std::string(1000, 'P'));
    // The method 7 and the size 42 of "first" are recorded as given, although 11 bytes are stored.
    // A name of 65535 units is the longest that a 16-bit length can state.
    device.writeArchive("program", {{u"First", ARCHIVE_METHOD_STORED, "one"},
                                    {u"Empty", ARCHIVE_METHOD_STORED, ""},
                                    {u"first", 7, "other bytes", 42},
                                    {std::u16string(65535, u'n'), ARCHIVE_METHOD_STORED, "long name"}});
    const std::string bytes = device.read("program");
    EXPECT_EQ(bytes.substr(0, 1000), std::string(1000, 'P'));
    PayloadArchive archive(device.hal);
    int error = ARCHIVE_OK;
    ASSERT_TRUE(archive.open(u"\\program", error));
    ASSERT_EQ(archive.getEntryCount(), 4u);
    // Empty is not among the texts because its check is known: the Adler-32 of no bytes is 1, and
    // with its two 16-bit halves swapped that is 0x00010000.
    const std::vector<std::uint32_t> checks =
            pythonAdler32Swapped(device.host("peer"), {"one", "other bytes", "long name"});
    ASSERT_EQ(checks.size(), 3u);
    const ArchiveEntry expected[] = {
            {u"First", ARCHIVE_METHOD_STORED, 0, 3, 3, checks[0]},
            {u"Empty", ARCHIVE_METHOD_STORED, 3, 0, 0, 0x00010000},
            {u"first", 7, 3, 11, 42, checks[1]},
            {CString(std::u16string(65535, u'n')), ARCHIVE_METHOD_STORED, 14, 9, 9, checks[2]},
    };
    for (unsigned i = 0; i < 4; ++i)
        EXPECT_EQ(archive.getEntry(i), expected[i]) << i;
    EXPECT_EQ(bytes.substr(1000 + 3, 11), "other bytes");
    EXPECT_TRUE(archive.verifyEntry(u"Empty", error)) << "an empty entry verifies";
    // Filled beforehand, so an empty result shows that the buffer was cleared and not merely left
    // alone.
    std::vector<std::uint8_t> out(5, 1);
    EXPECT_TRUE(archive.extractToBuffer(u"Empty", out));
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(archive.findEntry(u"first"), 2) << "names are exact";
    EXPECT_THROW(archive.getEntry(4), std::out_of_range);
}

// The failures show at different times: a short source in addEntry, a refusing target in addEntry
// and again in finish, and a name that is too long in finish alone.
TEST(ArchiveWriter, ShortSourcesRefusingTargetsAndLongNamesFailWith101)
{
    ArchiveDevice device;
    // The file has to exist, even if empty, because the stream does not create one.
    device.write("setup.kxres", "");
    auto target = std::make_shared<HalFileWriteStream>();
    ASSERT_TRUE(target->open(device.hal, u"\\setup.kxres"));
    ArchiveWriter writer(target, 0);
    int error = -1;
    ShortReadStream shortSource;
    EXPECT_FALSE(writer.addEntry(u"Short", ARCHIVE_METHOD_STORED, shortSource, 100000, error));
    EXPECT_EQ(error, ARCHIVE_WRITE_FAILED);
    const std::vector<std::uint8_t> bytes = toBytes("after the short one");
    MemoryReadStream source(bytes);
    // A failed entry gets no directory record and the writer stays usable, so this entry becomes
    // the only one in the archive.
    EXPECT_TRUE(writer.addEntry(u"After", ARCHIVE_METHOD_STORED, source, bytes.size(), error));
    EXPECT_EQ(error, ARCHIVE_OK);
    EXPECT_TRUE(writer.finish(error));
    PayloadArchive archive(device.hal);
    ASSERT_TRUE(archive.open(u"\\setup.kxres", error));
    ASSERT_EQ(archive.getEntryCount(), 1u);
    // Of the 70000 bytes delivered, 65536 went out as a full chunk. The remaining 4464 fell short
    // of what was announced and did not move the offset.
    EXPECT_EQ(archive.getEntry(0).offset, 65536u) << "the chunk written before the failure stays counted";
    std::vector<std::uint8_t> out;
    EXPECT_TRUE(archive.extractToBuffer(u"After", out));
    EXPECT_EQ(out, bytes);

    // The 19 bytes of the source do not fit into 10, and neither does the 48-byte trailer that
    // finish has to write even without entries.
    auto refusing = std::make_shared<RefusingWriteStream>(10);
    ArchiveWriter refused(refusing, 0);
    MemoryReadStream again(bytes);
    EXPECT_FALSE(refused.addEntry(u"Refused", ARCHIVE_METHOD_STORED, again, bytes.size(), error));
    EXPECT_EQ(error, ARCHIVE_WRITE_FAILED);
    EXPECT_FALSE(refused.finish(error));
    EXPECT_EQ(error, ARCHIVE_WRITE_FAILED);
    EXPECT_TRUE(refusing->closed) << "a failed finish still closes the target";

    // A room of 1 MiB also holds the 131072 bytes of the long name, so the failure below cannot
    // come from the target.
    auto roomy = std::make_shared<RefusingWriteStream>(1u << 20);
    ArchiveWriter named(roomy, 0);
    MemoryReadStream third(bytes);
    // One unit more than a 16-bit length can state. addEntry accepts the name, because names are
    // written with the directory, and that happens in finish.
    EXPECT_TRUE(named.addEntry(CString(std::u16string(65536, u'n')), ARCHIVE_METHOD_STORED, third, 1, error));
    EXPECT_FALSE(named.finish(error));
    EXPECT_EQ(error, ARCHIVE_WRITE_FAILED);
    EXPECT_TRUE(roomy->closed);
}

// Opening neither creates nor shortens a file: a missing one stays missing, and an existing one
// keeps its bytes and is written behind them.
TEST(HalFileWriteStream, OpensOnlyAnExistingFileAndStartsAtItsEnd)
{
    ArchiveDevice device;
    HalFileWriteStream stream;
    EXPECT_FALSE(stream.open(device.hal, u"\\missing.kxres"));
    EXPECT_FALSE(device.exists("missing.kxres"));
    device.write("existing", "12345");
    ASSERT_TRUE(stream.open(device.hal, u"\\existing"));
    EXPECT_EQ(stream.getStartPosition(), 5u);
    EXPECT_TRUE(stream.write(3, reinterpret_cast<const std::uint8_t*>("abc")));
    EXPECT_TRUE(stream.close());
    EXPECT_EQ(device.read("existing"), "12345abc");
}
