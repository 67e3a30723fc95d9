// The 7z layout itself: the number codec, the entries the writer makes, what extraction hands to
// its callback, and the older form of the encoded-header record.
#include "kxinstlogic/sevenzip/SevenZipTestSupport.h"

namespace {

// Uses EXPECT rather than ASSERT because gtest's ASSERT macros return without a value and do not
// compile in a function that returns one. After a failed open the test is already marked as failed
// and the list is returned as it stands.
std::vector<SevenZipEntry> entriesOf(const std::shared_ptr<LocalHal>& hal, const CString& path)
{
    SevenZipReader reader;
    std::vector<SevenZipEntry> entries;
    EXPECT_TRUE(reader.open(hal, path));
    reader.listEntries(entries);
    return entries;
}

// Keeps the percentages in the order they were reported, so that a test can check that they do not
// go backwards.
class CollectProgress : public ArchiveProgress {
public:
    void onProgress(std::uint64_t percent) override { percents.push_back(percent); }
    std::vector<std::uint64_t> percents;
};

}  // namespace

// The count of leading one bits in the first byte tells how many bytes follow, lowest first; the
// bits left over in the first byte are the highest of the value. 0x3FFF becomes BF FF: marker 10,
// then 0x3F as the high part and FF as the low byte. 0x4000 no longer fits those 14 bits and takes
// C0 00 40. The values sit at the edges where the length changes, up to the full nine bytes.
TEST(SevenZipNumber, ShortestFormAndBackAgain)
{
    const struct {
        std::uint64_t value;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
            {0, {0x00}},
            {127, {0x7F}},
            {128, {0x80, 0x80}},
            {0x3FFF, {0xBF, 0xFF}},
            {0x4000, {0xC0, 0x00, 0x40}},
            {0x200000, {0xE0, 0x00, 0x00, 0x20}},
            {(std::uint64_t(1) << 56) - 1, {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
            {std::uint64_t(1) << 56, {0xFF, 0, 0, 0, 0, 0, 0, 0, 0x01}},
            {~std::uint64_t(0), {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        std::vector<std::uint8_t> out;
        appendSevenZipNumber(out, c.value);
        EXPECT_EQ(out, c.bytes);
        size_t position = 0;
        std::uint64_t value = 0;
        ASSERT_TRUE(readSevenZipNumber(c.bytes.data(), c.bytes.size(), position, value));
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(position, c.bytes.size());
        // Cut short by one byte: refused, the position unchanged.
        position = 0;
        // For the one-byte cases this passes a length of 0, so empty input is covered as well.
        EXPECT_FALSE(readSevenZipNumber(c.bytes.data(), c.bytes.size() - 1, position, value));
        EXPECT_EQ(position, 0u);
    }
}

TEST(SevenZipWriter, ParentFoldersComeFirstWithTheFirstFilesTime)
{
    SevenZipDevice device;
    device.write("src/c.txt", "c");
    device.write("src/d.txt", "dd");
    // Two different times, so that each folder's time shows which file it was taken from.
    const std::uint64_t first = 133000000000000000ull;
    const std::uint64_t second = 134000000000000000ull;
    ASSERT_TRUE(device.hal->setFileTimes(u"\\src\\c.txt", nullptr, nullptr, &first));
    ASSERT_TRUE(device.hal->setFileTimes(u"\\src\\d.txt", nullptr, nullptr, &second));
    SevenZipWriter writer;
    ASSERT_TRUE(writer.open(device.hal, u"\\out.7z"));
    ASSERT_TRUE(writer.addFile(u"\\src\\c.txt", u"a/b/c.txt"));
    ASSERT_TRUE(writer.addFile(u"\\src\\d.txt", u"a/d.txt"));
    // A source that cannot be found fails only this call. The archive can still be closed, and the
    // list below has no entry for it.
    EXPECT_FALSE(writer.addFile(u"\\src\\missing.txt", u"a/m.txt"));
    ASSERT_TRUE(writer.close(nullptr));

    const std::vector<SevenZipEntry> entries = entriesOf(device.hal, u"\\out.7z");
    const struct {
        const char16_t* name;
        bool folder;
        std::uint64_t size;
        std::uint64_t time;
    } expected[] = {{u"a", true, 0, first},
                    {u"a/b", true, 0, first},
                    {u"a/b/c.txt", false, 1, first},
                    {u"a/d.txt", false, 2, second}};
    // Must stop the test on a mismatch, since the loop indexes both lists by the same position.
    ASSERT_EQ(entries.size(), std::size(expected));
    for (size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(entries[i].name, CString(expected[i].name));
        EXPECT_EQ(entries[i].isFolder, expected[i].folder);
        // Both files have content, so here the folders are the only entries without a stream.
        EXPECT_EQ(entries[i].isEmptyStream, expected[i].folder);
        EXPECT_EQ(entries[i].size, expected[i].size);
        EXPECT_EQ(entries[i].modifiedTime, expected[i].time);
    }
}

TEST(SevenZipReader, HandsOnlyNonEmptyFilesToTheCallback)
{
    // The last entries are empty or folders, so the sizes list holds one size fewer than there
    // are streams although the last entry added has none.
    SevenZipDevice device;
    ASSERT_TRUE(device.pack(
            "out.7z",
            {{"g/a.txt", "alpha"}, {"g/empty", ""}, {"g/b.txt", "bravo!"}, {"g/z", "", true}, {"g/last-empty", ""}}));
    SevenZipReader reader;
    ASSERT_TRUE(reader.open(device.hal, u"\\out.7z"));
    RecordingCallback callback;
    ASSERT_TRUE(reader.extractAll(callback));
    // Folders are reported before any file, even g/z, which was packed after two files with
    // content. The empty files cause no call at all. A plain "close match" also shows that a time
    // was passed, because the recorder would otherwise add "no time".
    const std::vector<std::string> calls = {"folder g",    "folder g/z",     "open g/a.txt 5",
                                            "close match", "open g/b.txt 6", "close match"};
    EXPECT_EQ(callback.calls, calls);
    EXPECT_EQ(callback.contents, (std::vector<std::string> {"alpha", "bravo!"}));
    ASSERT_FALSE(callback.percents.empty());
    // Progress has to end at exactly 100 and may repeat a value but not fall.
    EXPECT_EQ(callback.percents.back(), 100u);
    EXPECT_TRUE(std::is_sorted(callback.percents.begin(), callback.percents.end()));

    // Runs again on the same archive; a skipped entry gets no close but is still decoded.
    RecordingCallback skipping;
    // Skipping is not a failure: extractAll() still returns true, and the entries after a skipped
    // one are still offered.
    skipping.answer = SEVENZIP_ENTRY_SKIP;
    ASSERT_TRUE(reader.extractAll(skipping));
    EXPECT_EQ(skipping.calls,
              (std::vector<std::string> {"folder g", "folder g/z", "open g/a.txt 5", "open g/b.txt 6"}));
    RecordingCallback stopping;
    // Stopping, in contrast, makes the whole extraction return false.
    stopping.answer = SEVENZIP_ENTRY_STOP;
    EXPECT_FALSE(reader.extractAll(stopping));
}

// One reader answers all the lookups. info.xml is stored after settings.xml but asked for first,
// so the second lookup has to start again from the front of the data. Names are compared with
// their case, and a file without content counts as not found, just like a missing one.
TEST(SevenZipReader, ExtractsToMemoryByExactName)
{
    SevenZipDevice device;
    ASSERT_TRUE(device.pack("out.7z", {{"settings.xml", "<a/>"}, {"info.xml", "<b/>"}, {"empty.xml", ""}}));
    SevenZipReader reader;
    ASSERT_TRUE(reader.open(device.hal, u"\\out.7z"));
    const struct {
        const char16_t* name;
        bool found;
        const char* content;
    } cases[] = {{u"info.xml", true, "<b/>"},
                 {u"settings.xml", true, "<a/>"},
                 {u"Info.xml", false, ""},
                 {u"empty.xml", false, ""},
                 {u"missing", false, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(RecordingCallback::narrow(c.name));
        std::vector<std::uint8_t> bytes;
        EXPECT_EQ(reader.extractToMemory(c.name, bytes), c.found);
        // After a failed lookup the content of the buffer is left unchecked.
        if (c.found) {
            EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.content);
        }
    }
}

// Takes one archive apart and reassembles it twice from the same pack stream and contents, so the
// two fixtures differ only in the coder description of the encoded-header record.
TEST(SevenZipReader, ReadsTheHeaderRecordWithAndWithoutTheCopyProperty)
{
    SevenZipDevice device;
    ASSERT_TRUE(device.pack("out.7z", {{"d/one.txt", "first file"}, {"d/two.txt", "second"}}));
    std::string pack;
    SevenZipContents contents;
    splitArchive(device.read("out.7z"), pack, contents);
    for (std::uint8_t flags : {kCoderCopyFlags, kCoderCopyWithPropertiesFlags}) {
        SCOPED_TRACE(int(flags));
        device.write("fixture.7z", assembleArchive(pack, buildSevenZipHeader(contents), flags));
        SevenZipReader reader;
        ASSERT_TRUE(reader.open(device.hal, u"\\fixture.7z"));
        RecordingCallback callback;
        ASSERT_TRUE(reader.extractAll(callback));
        EXPECT_EQ(callback.contents, (std::vector<std::string> {"first file", "second"}));
    }
}

// Works on the header alone; no data of that size is ever made. The first size is 5 * 2^32 + 7, so
// a cut to 32 bits anywhere would leave 7. The last size is not stored but follows from the total:
// (5 * 2^32 + 10) - (5 * 2^32 + 7) = 3.
TEST(SevenZipLayout, SizesOfFourGibibytesAndMoreStayWhole)
{
    SevenZipContents contents;
    contents.packSize = 100;
    contents.properties = {0x5D, 0, 0, 0x20, 0};
    const std::uint64_t big = (std::uint64_t(5) << 32) + 7;
    contents.unpackSize = big + 3;
    for (std::uint64_t size : {big, std::uint64_t(3)}) {
        SevenZipEntry entry;
        entry.name = u"f";
        entry.size = size;
        contents.entries.push_back(entry);
    }
    SevenZipContents parsed;
    ASSERT_TRUE(parseSevenZipHeader(buildSevenZipHeader(contents), parsed));
    ASSERT_EQ(parsed.entries.size(), 2u);
    EXPECT_EQ(parsed.entries[0].size, big);
    EXPECT_EQ(parsed.entries[1].size, 3u);
    EXPECT_EQ(parsed.unpackSize, big + 3);
}

TEST(SevenZipWriter, ReportsProgressAndDeletesAFailedArchive)
{
    SevenZipDevice device;
    CollectProgress progress;
    // pack() hands the progress object to the writer's close(), which is where the reports come
    // from.
    ASSERT_TRUE(device.pack("out.7z", {{"a", std::string(300000, 'a')}, {"b", std::string(200000, 'b')}}, &progress));
    ASSERT_FALSE(progress.percents.empty());
    EXPECT_EQ(progress.percents.back(), 100u);
    EXPECT_TRUE(std::is_sorted(progress.percents.begin(), progress.percents.end()));

    // A source that shrank after it was added fails the archive, which is then removed.
    device.write("src/shrinks", "0123456789");
    SevenZipWriter writer;
    ASSERT_TRUE(writer.open(device.hal, u"\\bad.7z"));
    ASSERT_TRUE(writer.addFile(u"\\src\\shrinks", u"shrinks"));
    // Has to happen between addFile() and close(): the file was added with 10 bytes, and close()
    // finds only 5 when it reads the source.
    device.write("src/shrinks", "01234");
    EXPECT_FALSE(writer.close(nullptr));
    EXPECT_FALSE(device.exists("bad.7z"));
}

// An empty file has the CRC 0, while a missing one gives 0xFFFFFFFF, so the two cannot be
// confused.
TEST(SevenZipCrc, EmptyAndMissingFiles)
{
    SevenZipDevice device;
    device.write("empty", "");
    EXPECT_EQ(fileCrc32(device.hal, u"\\empty"), 0u);
    EXPECT_EQ(fileCrc32(device.hal, u"\\missing"), 0xFFFFFFFFu);
}
