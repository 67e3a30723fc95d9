// Entries whose stored bytes come from independent programs (xz, python3's zlib) extract byte for
// byte, and the checks the writer records agree with python3's Adler-32.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <thread>

#include "kxinstlogic/ArchiveTestSupport.h"
#include "source/kx/instlogic/archive/EntryDecoders.h"
#include "source/kx/instlogic/archive/LittleEndian.h"
#include "source/kx/instlogic/archive/MemoryEntrySink.h"
#include "source/kx/instlogic/archive/MemoryInStream.h"
#include "source/kx/instlogic/archive/PayloadArchive.h"

namespace {

// xz's stream with the decoded size written into its header: a recorded size and an end marker.
std::string withRecordedSize(std::string stream, std::uint64_t size)
{
    storeLe64(reinterpret_cast<std::uint8_t*>(stream.data()) + 5, size);
    return stream;
}

// The payload builder's LZMA stream of `data`: liblzma's encoder, the size recorded, no end marker.
std::string builderLzma(const ArchiveDevice& device, const std::string& data)
{
    const std::filesystem::path folder = device.host("builder");
    writeHostFile(folder / "data.bin", data);
    writeHostFile(folder / "payload.txt", "file Plain data.bin lzma\n");
    std::string output;
    EXPECT_EQ(runBuilder({(folder / "payload.txt").string(), (folder / "setup.kxres").string()}, &output), 0) << output;
    PayloadArchive archive(device.hal);
    int error = ARCHIVE_OK;
    std::vector<std::uint8_t> stored;
    std::uint64_t size = 0;
    std::uint32_t method = 0;
    EXPECT_TRUE(archive.open(u"\\builder\\setup.kxres", error) &&
                archive.copyEntryRawToBuffer(u"Plain", stored, size, method));
    return toString(stored);
}

}  // namespace

// A stream decodes as good only when it ends where its header says: at the recorded size (with or
// without its end marker) or, without a recorded size, at its end marker. Bytes after the end are
// not the stream's.
TEST(PeerEntries, LzmaStreamsEndWhereTheirHeaderSays)
{
    ArchiveDevice device;
    const std::string text = sampleText(100000, 9);
    const std::string marked = xzLzma(device.host("scratch.bin"), text);
    const std::string plain = builderLzma(device, text);
    ASSERT_GT(plain.size(), 13u);
    ASSERT_EQ(loadLe64(reinterpret_cast<const std::uint8_t*>(plain.data()) + 5), text.size());
    const std::uint64_t size = text.size();
    struct Case {
        const char* what;
        std::string stream;
        int result;
    } cases[] = {
            {"end marker, size recorded", withRecordedSize(marked, size), LZMA_DECODE_OK},
            {"no end marker, size recorded", plain, LZMA_DECODE_OK},
            {"end marker, size unknown", marked, LZMA_DECODE_OK},
            {"end marker, size recorded, a tail", withRecordedSize(marked, size) + "tail bytes", LZMA_DECODE_OK},
            {"no end marker, a tail", plain + "tail bytes", LZMA_DECODE_OK},
            {"end marker, size unknown, a tail", marked + "tail bytes", LZMA_DECODE_OK},
            {"end marker, size too big", withRecordedSize(marked, size + 1), LZMA_DECODE_DATA_ERROR},
            {"no end marker, size too big", withRecordedSize(plain, size + 1), LZMA_DECODE_INPUT_END},
            {"end marker, size too small", withRecordedSize(marked, size - 1), LZMA_DECODE_DATA_ERROR},
            {"no end marker, size too small", withRecordedSize(plain, size - 1), LZMA_DECODE_DATA_ERROR},
            {"no end marker, a small part recorded", withRecordedSize(plain, 1000), LZMA_DECODE_DATA_ERROR},
            {"no end marker, size unknown", withRecordedSize(plain, kEntrySizeUnknown), LZMA_DECODE_INPUT_END},
    };
    // Decoded by the writing thread, and beside it on a thread of its own.
    for (const LzmaPlacement placement : {LzmaPlacement::inCaller, LzmaPlacement::beside}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (placement == LzmaPlacement::beside ? ", beside" : ""));
            const std::vector<std::uint8_t> source = toBytes(c.stream);
            MemoryInStream input(source.data(), source.size());
            std::vector<std::uint8_t> decoded;
            MemoryEntrySink sink(decoded);
            EXPECT_EQ(decodeLzmaStream(sink, input, placement), c.result);
            if (c.result == LZMA_DECODE_OK) {
                EXPECT_EQ(toString(decoded), text);
            }
        }
    }
}

// Decoded beside the writes, a stream reaches its sink in the same bytes, on the caller's thread
// alone; a sink that refuses a write stops the decoding at once with the write's error, wherever
// it refuses, and an input that fails stops it with the read's.
TEST(PeerEntries, LzmaDecodedBesideTheWritesStopsWhereTheSinkOrTheInputDoes)
{
    ArchiveDevice device;
    const std::string text = sampleText(3000000, 5);  // a little over the size decoded beside
    const std::string stream = withRecordedSize(xzLzma(device.host("scratch.bin"), text), text.size());
    const std::vector<std::uint8_t> source = toBytes(stream);

    // Refuses its n-th write (0: none); records the threads it was called on.
    class CountingSink : public EntrySink {
    public:
        explicit CountingSink(size_t refuse) : refuse_(refuse) { }
        void begin(std::uint64_t) override { }
        bool write(DWORD count, const std::uint8_t* bytes) override
        {
            threads.insert(std::this_thread::get_id());
            ++writes;
            if (writes == refuse_)
                return false;
            data.append(reinterpret_cast<const char*>(bytes), count);
            return true;
        }
        bool end() override { return true; }
        std::string data;
        size_t writes = 0;
        std::set<std::thread::id> threads;

    private:
        size_t refuse_;
    };
    for (const size_t refuse : {size_t {0}, size_t {1}, size_t {2}, size_t {7}, size_t {40}}) {
        SCOPED_TRACE("refusing write " + std::to_string(refuse));
        MemoryInStream input(source.data(), source.size());
        CountingSink sink(refuse);
        EXPECT_EQ(decodeLzmaStream(sink, input), refuse == 0 ? LZMA_DECODE_OK : LZMA_DECODE_WRITE_ERROR);
        EXPECT_EQ(sink.threads, std::set<std::thread::id> {std::this_thread::get_id()});
        if (refuse == 0) {
            EXPECT_EQ(sink.data, text);
        } else {
            EXPECT_EQ(sink.writes, refuse);
            EXPECT_EQ(sink.data, text.substr(0, sink.data.size()));
        }
    }

    // An input that fails part-way.
    class FailingInput : public EntryInStream {
    public:
        FailingInput(const std::vector<std::uint8_t>& bytes, size_t failAt) : bytes_(bytes), failAt_(failAt) { }
        std::int32_t read(std::uint8_t* buffer, DWORD count) override
        {
            if (at_ >= failAt_)
                return -1;
            const size_t n = std::min<size_t>({count, failAt_ - at_, bytes_.size() - at_});
            std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(at_), n, buffer);
            at_ += n;
            return static_cast<std::int32_t>(n);
        }

    private:
        const std::vector<std::uint8_t>& bytes_;
        size_t failAt_;
        size_t at_ = 0;
    };
    FailingInput input(source, source.size() / 2);
    CountingSink sink(0);
    EXPECT_EQ(decodeLzmaStream(sink, input), LZMA_DECODE_READ_ERROR);
    EXPECT_EQ(sink.data, text.substr(0, sink.data.size()));
}

TEST(PeerEntries, ExtractByteForByteWithChecksAgreeingWithPython)
{
    ArchiveDevice device;
    const std::filesystem::path scratch = device.host("scratch.bin");
    const std::string text = sampleText(300000, 7);
    const std::string small = "a short entry\n";
    const std::string xzStream = xzLzma(scratch, text);
    const std::vector<std::string> deflated = pythonDeflate(device.host("peer"), {text, ""});
    ASSERT_GT(xzStream.size(), 13u);
    ASSERT_EQ(loadLe64(reinterpret_cast<const std::uint8_t*>(xzStream.data()) + 5), kEntrySizeUnknown);
    struct Case {
        const char16_t* name;
        std::uint32_t method;
        std::string stored;
        std::string decoded;
    } cases[] = {
            {u"Stored", ARCHIVE_METHOD_STORED, text, text},
            {u"Empty", ARCHIVE_METHOD_STORED, "", ""},
            {u"Xz end marker", ARCHIVE_METHOD_LZMA, xzStream, text},
            {u"Xz recorded size", ARCHIVE_METHOD_LZMA, withRecordedSize(xzStream, text.size()), text},
            {u"Xz short", ARCHIVE_METHOD_LZMA, xzLzma(scratch, small), small},
            {u"Xz empty", ARCHIVE_METHOD_LZMA, xzLzma(scratch, ""), ""},
            {u"Python deflate", ARCHIVE_METHOD_ZLIB, deflated[0], text},
            {u"Python deflate empty", ARCHIVE_METHOD_ZLIB, deflated[1], ""},
    };
    std::vector<TestEntry> entries;
    std::vector<std::string> stored;
    for (const Case& c : cases) {
        entries.push_back({c.name, c.method, c.stored, c.decoded.size()});
        stored.push_back(c.stored);
    }
    const std::vector<std::uint32_t> checks = pythonAdler32Swapped(device.host("peer"), stored);
    ASSERT_EQ(checks.size(), std::size(cases));
    device.writeArchive("setup.kxres", entries);

    PayloadArchive archive(device.hal);
    int error = ARCHIVE_OK;
    ASSERT_TRUE(archive.open(u"\\setup.kxres", error));
    ASSERT_EQ(archive.getEntryCount(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)));
        const ArchiveEntry entry = archive.getEntry(static_cast<unsigned>(archive.findEntry(c.name)));
        EXPECT_EQ(entry.method, c.method);
        EXPECT_EQ(entry.storedSize, c.stored.size());
        EXPECT_EQ(entry.check, checks[i]);
        std::vector<std::uint8_t> bytes;
        EXPECT_TRUE(archive.extractToBuffer(c.name, bytes));
        EXPECT_EQ(toString(bytes), c.decoded);
        EXPECT_TRUE(archive.verifyEntry(c.name, error));
        std::uint64_t size = 0;
        std::uint32_t method = 99;
        EXPECT_TRUE(archive.copyEntryRawToBuffer(c.name, bytes, size, method));
        EXPECT_EQ(toString(bytes), c.stored);
        EXPECT_EQ(size, c.decoded.size());
        EXPECT_EQ(method, c.method);
    }
    EXPECT_EQ(error, ARCHIVE_OK);
}

// LZMA data that is not in the archive: a downloaded package, from a file and from memory.
TEST(PeerEntries, LzmaOutsideTheArchiveDecodesFromFilesAndBuffers)
{
    ArchiveDevice device;
    const std::string text = sampleText(100000, 3);
    const std::string stream = xzLzma(device.host("scratch.bin"), text);
    device.write("package.lzma", "prefix" + stream + "trailing bytes");

    HalFileHandle file = device.hal->openForRead(u"\\package.lzma");
    ASSERT_NE(file, HAL_NO_FILE);
    ASSERT_TRUE(device.hal->seek(file, 0, 6, 0, nullptr));
    std::vector<std::uint8_t> bytes;
    MemoryEntrySink sink(bytes);
    EXPECT_TRUE(decodeLzmaEntry(*device.hal, file, stream.size(), sink));
    EXPECT_EQ(toString(bytes), text);
    device.hal->closeFile(file);

    const std::vector<std::uint8_t> source = toBytes(stream + "tail");
    std::vector<std::uint8_t> decoded;
    EXPECT_TRUE(decodeLzmaBuffer(source, 0, decoded));
    EXPECT_EQ(toString(decoded), text);
    EXPECT_TRUE(decodeLzmaBuffer(source, static_cast<std::uint32_t>(stream.size()), decoded));
    EXPECT_EQ(toString(decoded), text);
    // A length that stops inside the stream: the input ends before the end marker.
    EXPECT_FALSE(decodeLzmaBuffer(source, static_cast<std::uint32_t>(stream.size() - 1), decoded));
    // A length past the vector reads no further than the vector.
    EXPECT_TRUE(decodeLzmaBuffer(source, 0xFFFFFFF0u, decoded));
    EXPECT_EQ(toString(decoded), text);
}
