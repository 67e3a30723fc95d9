// Entries whose stored bytes come from independent programs (xz, python3's zlib) extract byte for
// byte, and the checks the writer records agree with python3's Adler-32.
#include <gtest/gtest.h>

#include "kxinstlogic/ArchiveTestSupport.h"
#include "source/kx/instlogic/archive/EntryDecoders.h"
#include "source/kx/instlogic/archive/LittleEndian.h"
#include "source/kx/instlogic/archive/MemoryEntrySink.h"
#include "source/kx/instlogic/archive/PayloadArchive.h"

namespace {

// xz's stream with the decoded size written into its header: a recorded size and an end marker.
std::string withRecordedSize(std::string stream, std::uint64_t size)
{
    storeLe64(reinterpret_cast<std::uint8_t*>(stream.data()) + 5, size);
    return stream;
}

}  // namespace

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
