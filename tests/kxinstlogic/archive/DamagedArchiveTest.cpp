// Damaged and forged archives: each fails with its error code and a log line, and no size it
// claims makes the reader reserve or read more than the file holds.
#include <gtest/gtest.h>

#include <functional>

#include "kxinstlogic/ArchiveTestSupport.h"
#include "kxinstlogic/LogCapture.h"
#include "source/kx/instlogic/archive/LittleEndian.h"
#include "source/kx/instlogic/archive/MemoryEntrySink.h"
#include "source/kx/instlogic/archive/PayloadArchive.h"
#include "zellibs/zelutils/digest/Adler32.h"

namespace {

// An archive's bytes with its trailer taken apart, to be changed and sealed again with a
// matching directory check, as a forger would.
struct ArchiveBytes {
    // Takes its own copy, so the good archive stays whole for the next case. The trailer is found
    // from the end of the file, as its last bytes.
    explicit ArchiveBytes(std::string archive) : bytes(std::move(archive))
    {
        EXPECT_TRUE(ArchiveTrailer::parse(data() + bytes.size() - kArchiveTrailerSize, trailer));
    }
    std::uint8_t* data() { return reinterpret_cast<std::uint8_t*>(bytes.data()); }
    // The first directory record's field at `offset` (after the name of `nameLength` units).
    std::uint8_t* recordField(size_t nameLength, size_t offset)
    {
        // A record begins with a two-byte name length and the name at two bytes per unit, and the
        // fixed fields follow. For the entry "A" the stored size is at 2 + 2 + 12 = 16 bytes into
        // the directory.
        return data() + trailer.directoryOffset + 2 + 2 * nameLength + offset;
    }
    // Leaves the check as the trailer holds it, even if it no longer matches. Cases that have to
    // get past the directory check use seal instead.
    void writeTrailer() { trailer.serialize(data() + bytes.size() - kArchiveTrailerSize); }
    // Writes the trailer with the check of the directory and trailer bytes as they stand.
    void seal()
    {
        // The changed fields have to be among the bytes before these are summed, and the new check
        // can be stored only afterwards, so the trailer is written twice.
        writeTrailer();
        Adler32 adler;
        const size_t start = static_cast<size_t>(trailer.directoryOffset);
        // The length runs from the start of the directory over the checked part of the trailer.
        // With a directory of 100 bytes and a checked part of 40 that is 140 bytes.
        adler.update(bytes.size() - start - kArchiveTrailerSize + kArchiveTrailerCheckedSize, data() + start);
        trailer.check = adler.final();
        writeTrailer();
    }

    std::string bytes;
    ArchiveTrailer trailer;
};

// Both positions count from the end of the record's name. The fields are 64-bit little-endian
// numbers, so the stored size stands 8 bytes after the offset.
constexpr size_t kOffsetField = 4;
constexpr size_t kStoredSizeField = 12;

}  // namespace

// Before each test SetUp writes a good archive with one stored, one LZMA and one zlib entry, and
// keeps its bytes in good. The tests change copies of these bytes, so that damage can be tried on
// all three methods.
class DamagedArchive : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The peers' streams are made once for all the cases.
        static const std::string xz = xzLzma(device.host("scratch.bin"), sampleText(40000, 5));
        static const std::vector<std::string> deflated =
                pythonDeflate(device.host("peer"), {sampleText(9000, 8), "tiny"});
        xzStream = xz;
        tinyDeflated = deflated[1];
        // B and C are already compressed, so their unpacked sizes, 40000 and 9000, are given along
        // with the data.
        device.writeArchive("good.kxres", {{u"A", ARCHIVE_METHOD_STORED, sampleText(3000, 6)},
                                           {u"B", ARCHIVE_METHOD_LZMA, xzStream, 40000},
                                           {u"C", ARCHIVE_METHOD_ZLIB, deflated[0], 9000}});
        good = device.read("good.kxres");
    }

    ArchiveDevice device;
    std::string xzStream;
    std::string tinyDeflated;
    std::string good;
};

// The expected errors also show the order of the reader's tests: the magic values, then the bounds
// in the trailer, then the directory check, then the single records. A case aimed at a record
// therefore has to be sealed, or it would end with ARCHIVE_CHECK_MISMATCH before its record is
// looked at.
TEST_F(DamagedArchive, OpenFailsWithItsCodeAndALogLine)
{
    struct Case {
        const char* what;
        std::function<void(ArchiveBytes&)> damage;
        int error;
        const char* logged;
    } cases[] = {
            {"empty file", [](ArchiveBytes& a) { a.bytes.clear(); }, ARCHIVE_DAMAGED, "no trailer"},
            {"truncated trailer", [](ArchiveBytes& a) { a.bytes.resize(a.bytes.size() - 10); }, ARCHIVE_DAMAGED,
             "no trailer"},
            {"bad magic", [](ArchiveBytes& a) { a.bytes[a.bytes.size() - 48] ^= 1; }, ARCHIVE_DAMAGED, "no trailer"},
            {"end magic only", [](ArchiveBytes& a) { a.bytes[a.bytes.size() - 4] ^= 1; }, ARCHIVE_DAMAGED,
             "no trailer"},
            {"directory past the end",
             [](ArchiveBytes& a) {
                 // Not sealed, since a directory outside the file has no bytes to sum. The bounds
                 // are tested first, so the outdated check does not change the error.
                 a.trailer.directoryOffset = a.bytes.size() + 100;
                 a.writeTrailer();
             },
             ARCHIVE_DAMAGED, "does not fit before the trailer"},
            {"directory size of 2^63",
             [](ArchiveBytes& a) {
                 // With its top bit set this size would be negative as a signed number, so it has
                 // to be compared as an unsigned one.
                 a.trailer.directorySize = std::uint64_t(1) << 63;
                 a.writeTrailer();
             },
             ARCHIVE_DAMAGED, "does not fit before the trailer"},
            {"four billion entries",
             [](ArchiveBytes& a) {
                 // Refused by comparing the count with the size of the directory. Room for that
                 // many records must not be reserved first.
                 a.trailer.entryCount = 0xFFFFFFFFu;
                 a.seal();
             },
             ARCHIVE_DAMAGED, "does not fit before the trailer"},
            {"data start after the directory",
             [](ArchiveBytes& a) {
                 // The data would then begin one byte behind its own end, and its length as an
                 // unsigned number would wrap to a huge value.
                 a.trailer.archiveStart = a.trailer.directoryOffset + 1;
                 a.seal();
             },
             ARCHIVE_DAMAGED, "does not fit before the trailer"},
            {"directory byte flipped", [](ArchiveBytes& a) { a.bytes[a.trailer.directoryOffset + 2] ^= 0x20; },
             ARCHIVE_CHECK_MISMATCH, "directory check"},
            {"wrong directory check",
             [](ArchiveBytes& a) {
                 a.trailer.check ^= 0x10000;
                 a.writeTrailer();
             },
             ARCHIVE_CHECK_MISMATCH, "directory check"},
            {"entry data runs into the directory",
             [](ArchiveBytes& a) {
                 // A begins at offset 0, so this size makes it end one byte past the data, the
                 // smallest overrun there is.
                 storeLe64(a.recordField(1, kStoredSizeField), a.trailer.directoryOffset + 1);
                 a.seal();
             },
             ARCHIVE_DAMAGED, "runs past the"},
            {"entry offset at the top of 64 bits",
             [](ArchiveBytes& a) {
                 // The sum of offset and size wraps: the highest 64-bit number plus 3000 is 2999,
                 // which would look like a valid end. The reader has to refuse the offset without
                 // relying on that sum.
                 storeLe64(a.recordField(1, kOffsetField), ~std::uint64_t(0));
                 a.seal();
             },
             ARCHIVE_DAMAGED, "runs past the"},
            {"more records than the directory holds",
             [](ArchiveBytes& a) {
                 // Four records are claimed and three are there. The message shows that the count
                 // is refused as a whole, before a record is read.
                 a.trailer.entryCount += 1;
                 a.seal();
             },
             ARCHIVE_DAMAGED, "does not fit before the trailer"},
            {"a name longer than the directory",
             [](ArchiveBytes& a) {
                 // The low byte of the first name's length goes from 1 to 60. A name of 120 bytes
                 // carries the record past the end of the directory.
                 a.bytes[a.trailer.directoryOffset] = 60;
                 a.seal();
             },
             ARCHIVE_DAMAGED, "record 1 of 3 runs past the directory"},
            {"bytes after the last record",
             [](ArchiveBytes& a) {
                 // Two records are read, and the one of C is left over between them and the
                 // trailer.
                 a.trailer.entryCount -= 1;
                 a.seal();
             },
             ARCHIVE_DAMAGED, "follow the last record"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ArchiveBytes archive(good);
        c.damage(archive);
        device.write("bad.kxres", archive.bytes);
        LogCapture log;
        PayloadArchive reader(device.hal);
        int error = ARCHIVE_OK;
        EXPECT_FALSE(reader.open(u"\\bad.kxres", error));
        EXPECT_EQ(error, c.error);
        EXPECT_TRUE(log.has(c.logged)) << testing::PrintToString(log.lines());
        // A failed open leaves the reader with no entries, not with those read before the damage
        // was found.
        EXPECT_EQ(reader.getEntryCount(), 0u);
        EXPECT_EQ(reader.findEntry(u"A"), -1);
        // Closed again: the good archive opens in the same object.
        device.write("bad.kxres", good);
        EXPECT_TRUE(reader.open(u"\\bad.kxres", error));
        EXPECT_EQ(reader.getEntryCount(), 3u);
    }
    // A file that is not there has an error code of its own, apart from those for damage.
    PayloadArchive missing(device.hal);
    int error = ARCHIVE_OK;
    LogCapture log;
    EXPECT_FALSE(missing.open(u"\\nothing.kxres", error));
    EXPECT_EQ(error, ARCHIVE_CANNOT_OPEN);
    EXPECT_TRUE(log.has("cannot be opened"));
}

// One bit is flipped in the data of an entry. The directory stays whole, so the archive opens and
// the damage shows when the entry is read.
TEST_F(DamagedArchive, DamagedEntriesFailExtractionAndVerification)
{
    // The archive begins at the start of the file, so offsets are file positions: A fills bytes 0
    // to 2999, B begins at 3000 and C right behind it. The directory follows C, which makes
    // directory - 1 the last byte of the zlib stream, a part of its own check.
    const size_t dataOfB = 3000;
    const size_t dataOfC = dataOfB + xzStream.size();
    const auto directory = static_cast<size_t>(ArchiveBytes(good).trailer.directoryOffset);
    struct Case {
        const char* what;
        const char16_t* entry;
        size_t flipAt;
    } cases[] = {
            {"stored", u"A", 1500},
            {"LZMA, in the data", u"B", dataOfB + 2000},
            {"LZMA, in the properties", u"B", dataOfB},
            {"LZMA, in the recorded size", u"B", dataOfB + 12},
            {"LZMA, its last byte", u"B", dataOfC - 1},
            {"zlib, in the data", u"C", dataOfC + 100},
            {"zlib, its check", u"C", directory - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes = good;
        bytes[c.flipAt] ^= 0x04;
        device.write("bad.kxres", bytes);
        LogCapture log;
        PayloadArchive archive(device.hal);
        int error = ARCHIVE_OK;
        ASSERT_TRUE(archive.open(u"\\bad.kxres", error));
        std::vector<std::uint8_t> out;
        EXPECT_FALSE(archive.extractToBuffer(c.entry, out));
        EXPECT_TRUE(log.has("Payload entry")) << testing::PrintToString(log.lines());
        std::uint64_t size = 0;
        std::uint32_t method = 0;
        EXPECT_FALSE(archive.copyEntryRawToBuffer(c.entry, out, size, method)) << "a raw copy is checked too";
        EXPECT_FALSE(archive.verifyEntry(c.entry, error));
        EXPECT_EQ(error, ARCHIVE_CHECK_MISMATCH);
        // The others are whole.
        for (const char16_t* other : {u"A", u"B", u"C"}) {
            // Compares the text through a view, since comparing two pointers would say nothing
            // about the names.
            if (std::u16string_view(other) != c.entry) {
                EXPECT_TRUE(archive.extractToBuffer(other, out));
            }
        }
    }
}

namespace {

// Records what reaches it.
class RecordingSink : public EntrySink {
public:
    void begin(std::uint64_t size) override { calls.push_back("begin " + std::to_string(size)); }
    bool write(DWORD count, const std::uint8_t*) override
    {
        written += count;
        return true;
    }
    bool end() override
    {
        calls.push_back("end");
        return true;
    }
    std::vector<std::string> calls;
    std::uint64_t written = 0;
};

}  // namespace

TEST_F(DamagedArchive, UnknownMethodsAndMissingEntriesReachNoSink)
{
    device.writeArchive("odd.kxres", {{u"Odd", 3, "some bytes"}});
    PayloadArchive archive(device.hal);
    int error = ARCHIVE_OK;
    ASSERT_TRUE(archive.open(u"\\odd.kxres", error));
    LogCapture log;
    RecordingSink sink;
    // The entry exists and is refused for its method before the sink's begin is called, so a sink
    // has nothing to undo.
    EXPECT_FALSE(archive.extractEntry(u"Odd", sink));
    EXPECT_FALSE(archive.extractEntry(u"odd", sink));  // names are exact
    EXPECT_TRUE(sink.calls.empty());
    EXPECT_TRUE(log.has("unknown method 3"));
    EXPECT_TRUE(log.has("The payload holds no entry odd"));
    EXPECT_FALSE(archive.verifyEntry(u"Missing", error));
    EXPECT_EQ(error, ARCHIVE_ENTRY_NOT_FOUND);
    // A raw copy takes any method as it is, for the writer to carry over.
    std::uint64_t size = 0;
    std::uint32_t method = 0;
    std::vector<std::uint8_t> bytes;
    EXPECT_TRUE(archive.copyEntryRawToBuffer(u"Odd", bytes, size, method));
    EXPECT_EQ(toString(bytes), "some bytes");
    EXPECT_EQ(method, 3u);
    size = 7;
    EXPECT_FALSE(archive.copyEntryRawToBuffer(u"Missing", bytes, size, method));
    EXPECT_EQ(size, 7u) << "outputs untouched";
}

// Sizes that a few stored bytes claim: the reader neither reserves nor decodes gigabytes for them.
TEST_F(DamagedArchive, ClaimedSizesReserveNothing)
{
    // An LZMA stream of this kind starts with one byte of properties, four of dictionary size and
    // eight of unpacked size, hence the positions 1 and 5. The stream is taken by value, so small
    // stays unchanged for the next claim.
    const auto withHeader = [](std::string stream, std::uint32_t dictionary, std::uint64_t size) {
        storeLe32(reinterpret_cast<std::uint8_t*>(stream.data()) + 1, dictionary);
        storeLe64(reinterpret_cast<std::uint8_t*>(stream.data()) + 5, size);
        return stream;
    };
    const std::string small = xzLzma(device.host("scratch.bin"), "tiny");
    const std::uint64_t eightGiB = std::uint64_t(8) << 30;
    // The claims sit in different places: the LZMA size in the stream's own header, the zlib size
    // in the archive's directory. The last two entries share the largest dictionary and differ in
    // the size: with 4 recorded, the true length of "tiny", the decoder needs no more than that
    // and the entry extracts.
    device.writeArchive("claims.kxres",
                        {{u"Huge LZMA size", ARCHIVE_METHOD_LZMA, withHeader(small, 1u << 16, eightGiB)},
                         {u"Huge zlib size", ARCHIVE_METHOD_ZLIB, tinyDeflated, eightGiB},
                         {u"Huge dictionary", ARCHIVE_METHOD_LZMA, withHeader(small, 0xFFFFFFFFu, kEntrySizeUnknown)},
                         {u"Huge dictionary, small size", ARCHIVE_METHOD_LZMA, withHeader(small, 0xFFFFFFFFu, 4)}});
    PayloadArchive archive(device.hal);
    int error = ARCHIVE_OK;
    ASSERT_TRUE(archive.open(u"\\claims.kxres", error));
    struct Case {
        const char16_t* entry;
        bool extracts;
        const char* logged;
    } cases[] = {
            {u"Huge LZMA size", false, "refused: more than"},
            {u"Huge zlib size", false, "refused: more than"},
            {u"Huge dictionary", false, "dictionary of 4294967295 bytes"},
            // A recorded size bounds the dictionary the decoder needs.
            {u"Huge dictionary, small size", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.logged);
        LogCapture log;
        std::vector<std::uint8_t> bytes;
        EXPECT_EQ(archive.extractToBuffer(c.entry, bytes), c.extracts);
        // The capacity also shows memory that was reserved for a failed extraction, where the size
        // could be 0 again. The limit of 16 MiB is far below the 8 GiB claimed.
        EXPECT_LE(bytes.capacity(), 16u << 20);
        // An empty text marks a case that expects no particular log line.
        EXPECT_TRUE(*c.logged == 0 || log.has(c.logged)) << testing::PrintToString(log.lines());
        if (c.extracts) {
            EXPECT_EQ(toString(bytes), "tiny");
        }
    }
}
