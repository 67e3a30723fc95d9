// Translation tables: the ".lng" format, lookups, the current table and its replacement.
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "common/DeathTestStyle.h"
#include "common/ResourceWatch.h"
#include "zellibs/zelutils/log/Log.h"
#include "zellibs/zelutils/text/Xlate.h"
#include "zelutils/fs/TestDevice.h"
#include "zelutils/text/CStringPrinter.h"
#include "zelutils/text/Utf16LeBytes.h"

namespace {

// A language file with a mark, line breaks and text between and around the fields.
const std::u16string kLanguage = u"\uFEFF; German\r\n"
                                 u"[Open][\u00d6ffnen]\r\n"
                                 u"[a[b]c] -> [x]\r\n"
                                 u"[Next][]\r\n"
                                 u"[Ab][1]\r\n"
                                 u"[Abc][2]\r\n"
                                 u"[First line\\nSecond\\r][Erste Zeile\\nZweite\\r]\r\n"
                                 u"[Path \\x][Pfad \\x]\r\n"
                                 u"[][orphan]\r\n";

}  // namespace

// Source and shown text are compared through translate(), so each case covers both the parsing of
// kLanguage and the lookup. The file mixes usable pairs with a byte order mark, loose text, an
// entry without a translation and one without a source.
TEST(XlateTable, TranslatesFromALanguageFile)
{
    TestDevice device;
    device.write(u"\\de.lng", utf16le(kLanguage) + "!");  // a final odd byte is ignored
    XlateTable table(u"\\de.lng");
    ASSERT_TRUE(table.isLoaded());
    // The "@@" cases fix where a suffix begins: "x@@@y" must give "x@", so the cut is at the last
    // pair of signs. A cut at the first pair would give "x". A single "@" is ordinary text, and a
    // text that starts with its suffix becomes empty.
    struct Case {
        const char16_t* source;
        const char16_t* shown;
    } cases[] = {
            {u"Open", u"\u00d6ffnen"},
            {u"open", u"\u00d6ffnen"},  // found by the pass without regard to case
            {u"OPEN", u"\u00d6ffnen"},
            {u"Open file", u"Open file"},  // no prefix matches
            {u"Ope", u"Ope"},
            {u"a[b]c", u"x"},    // brackets nest inside a field
            {u"Next", u"Next"},  // an empty translation drops the entry
            {u"Ab", u"1"},
            {u"Abc", u"2"},
            {u"First line\nSecond\r", u"Erste Zeile\nZweite\r"},
            {u"Path \\x", u"Pfad \\x"},  // other backslashes stay as they are
            {u"Close@@menu", u"Close"},
            {u"a@b", u"a@b"},
            {u"x@@@y", u"x@"},
            {u"@@", u""},
            {u"", u""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CString(c.shown), table.translate(c.source)) << toUtf8(CString(c.source));
    // A null source must give an empty string, the same result as an empty source.
    EXPECT_EQ(CString(), table.translate(nullptr));

    // The longer text stands first when one is the start of the other.
    std::vector<std::u16string> order;
    // The stored sources keep the file's spelling: the entry with line breaks still holds a
    // backslash and an "n" here, although translate() above matched it by real control characters.
    // "Next" and the entry without a source are absent because neither was kept.
    for (const auto& entry : table.entries())
        order.emplace_back(entry.source);
    EXPECT_EQ((std::vector<std::u16string> {u"Abc", u"Ab", u"First line\\nSecond\\r", u"Open", u"Path \\x", u"a[b]c"}),
              order);
}

// Both comparisons must agree with the order of the stored entries. Only the sign convention -1,
// 0, 1 is accepted, since the results are compared for equality.
TEST(XlateTable, EntryOrder)
{
    // A text that is the start of the other sorts after it: "Abc" against "Ab" gives -1, and the
    // empty text comes after "a". Otherwise the first differing unit decides, so "ab" follows "AB"
    // (0x61 is above 0x41). The last case shows that ignoring case also covers letters outside
    // ASCII.
    struct Case {
        const char16_t* a;
        const char16_t* b;
        int exact;
        int noCase;
    } cases[] = {
            {u"Ab", u"Ab", 0, 0}, {u"Abc", u"Ab", -1, -1}, {u"Ab", u"Abc", 1, 1},        {u"Ab", u"Ac", -1, -1},
            {u"ab", u"AB", 1, 0}, {u"", u"a", 1, 1},       {u"\u00e4", u"\u00c4", 1, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.exact, XlateTable::compareEntries(c.a, c.b)) << toUtf8(CString(c.a)) << " " << toUtf8(CString(c.b));
        EXPECT_EQ(c.noCase, XlateTable::compareEntriesNoCase(c.a, c.b)) << toUtf8(CString(c.a));
    }
}

TEST(XlateTable, UnmatchedBracketEndsTheFileButKeepsEarlierEntries)
{
    TestDevice device;
    // In the last field the inner "[" opens a second level and the only "]" closes just that one.
    // The field is therefore still open at the end of the file, and "Two" gets no translation,
    // while the finished pair before it stays.
    device.write(u"\\cut.lng", utf16le(u"[One][Eins][Two][Zwei [x]"));
    XlateTable table(u"\\cut.lng");
    EXPECT_TRUE(table.isLoaded());
    EXPECT_EQ(CString(u"Eins"), table.translate(u"One"));
    EXPECT_EQ(CString(u"Two"), table.translate(u"Two"));
    EXPECT_NE(std::string::npos, device.logText().find("DBGCHK XLATE ERROR: No matching ']' in xlate file"));
}

TEST(XlateTable, FileWithoutEntriesIsAFailedLoad)
{
    TestDevice device;
    // Neither pair yields an entry: the first lacks a translation and the second lacks a source.
    device.write(u"\\none.lng", utf16le(u"[Next][] [][x] text only"));
    device.write(u"\\empty.lng", "");
    // Three different causes must look the same to a caller with a fresh table: text without a
    // usable pair, a file of zero bytes and no file at all.
    for (const char16_t* path : {u"\\none.lng", u"\\empty.lng", u"\\missing.lng"}) {
        XlateTable table;
        EXPECT_FALSE(table.load(path)) << toUtf8(CString(path));
        EXPECT_FALSE(table.isLoaded());
        EXPECT_FALSE(table.load(path)) << "a second load of the same path must not report success";
        // Removing the suffix doesn't depend on entries, so a table that failed to load still
        // turns "Next@@button" into "Next".
        EXPECT_EQ(CString(u"Next"), table.translate(u"Next@@button"));
    }
}

TEST(CurrentXlateTable, LoadsOncePerFileAndTranslatesThroughIt)
{
    TestDevice device;
    device.write(u"\\de.lng", utf16le(kLanguage));
    // The current table is shared by the whole process, so this check needs earlier tests to have
    // unloaded theirs. That is why the tests here that load one in this process end with
    // unloadXlateTable().
    EXPECT_EQ(CString(u"Close"), xlateText(u"Close@@menu")) << "no table: the source without its suffix";

    ASSERT_TRUE(loadXlateTable(u"\\de.lng"));
    auto first = currentXlateTable();
    ASSERT_TRUE(loadXlateTable(u"\\de.lng"));
    // This compares the tables' identity and not their contents: a second read of the same file
    // would give equal entries in a different table.
    EXPECT_EQ(first, currentXlateTable()) << "the same unchanged file is not read again";

    EXPECT_EQ(CString(u"\u00d6ffnen"), xlateText(u"Open"));
    EXPECT_EQ(CString(u"\u00d6ffnen"), xlateTextA("Open"));
    EXPECT_EQ(CString(), xlateText(nullptr));
    EXPECT_EQ(CString(), xlateTextA(nullptr));
    EXPECT_EQ(CString(), xlateText(u""));

    unloadXlateTable();
    EXPECT_EQ(nullptr, currentXlateTable());
    EXPECT_EQ(CString(u"Open"), xlateText(u"Open"));
}

TEST(CurrentXlateTable, NarrowTextIsWidenedWithTheAnsiCodePage)
{
    TestDevice device;
    device.write(u"\\de.lng", utf16le(u"[\u00c4pfel][Apples]"));
    ASSERT_TRUE(loadXlateTable(u"\\de.lng"));
    // The byte 0xC4 is the letter U+00C4 in that code page, which is the first letter of the
    // stored source. The hex escape ends before "p" because "p" is no hex digit.
    EXPECT_EQ(CString(u"Apples"), xlateTextA("\xC4pfel"));  // code page 1252
    unloadXlateTable();
}

TEST(CurrentXlateTable, FailedLoadLeavesTextsUntranslated)
{
    TestDevice device;
    device.write(u"\\de.lng", utf16le(kLanguage));
    device.write(u"\\bad.lng", utf16le(u"no entries"));
    ASSERT_TRUE(loadXlateTable(u"\\de.lng"));
    // This file can be read but holds no entries, and such a load also discards the German table,
    // so "Open" comes back unchanged below. A file that can't be read is treated differently: it
    // leaves a loaded table in place.
    EXPECT_FALSE(loadXlateTable(u"\\bad.lng"));
    // The repeated call must fail too, so a remembered path alone must not count as a successful
    // load.
    EXPECT_FALSE(loadXlateTable(u"\\bad.lng"));
    EXPECT_EQ(CString(u"Open"), xlateText(u"Open"));
    EXPECT_FALSE(loadXlateTable(u"\\missing.lng"));
    EXPECT_EQ(CString(u"Open"), xlateText(u"Open@@x"));
    unloadXlateTable();
}

TEST(CurrentXlateTable, FileReplacedUnderTheSamePathIsReadAgain)
{
    TestDevice device;
    device.write(u"\\lang.lng", utf16le(u"[Open][Offen]"));
    ASSERT_TRUE(loadXlateTable(u"\\lang.lng"));
    EXPECT_EQ(CString(u"Offen"), xlateText(u"Open"));

    // Same size, later modification time.
    auto host = device.host(u"\\lang.lng");
    auto stamp = std::filesystem::last_write_time(host);
    device.write(u"\\lang.lng", utf16le(u"[Open][Auf!]"));
    std::filesystem::last_write_time(host, stamp + std::chrono::seconds(2));
    ASSERT_TRUE(loadXlateTable(u"\\lang.lng"));
    EXPECT_EQ(CString(u"Auf!"), xlateText(u"Open"));

    // Other size, same modification time.
    stamp = std::filesystem::last_write_time(host);
    device.write(u"\\lang.lng", utf16le(u"[Open][\u00d6ffnen]"));
    // Putting the old time back leaves the size as the only sign of a change: "[Open][Auf!]" has
    // 12 units, or 24 bytes, and the new text has 14 units, or 28 bytes.
    std::filesystem::last_write_time(host, stamp);
    ASSERT_TRUE(loadXlateTable(u"\\lang.lng"));
    EXPECT_EQ(CString(u"\u00d6ffnen"), xlateText(u"Open"));

    // Replaced by a file without entries: the load fails and texts stay untranslated.
    device.write(u"\\lang.lng", utf16le(u"[Open][]"));
    std::filesystem::last_write_time(host, stamp + std::chrono::seconds(4));
    EXPECT_FALSE(loadXlateTable(u"\\lang.lng"));
    EXPECT_EQ(CString(u"Open"), xlateText(u"Open"));
    unloadXlateTable();
}

TEST(CurrentXlateTable, FileThatCannotBeReadLeavesTheCurrentTable)
{
    TestDevice device;
    // Each case breaks the load in another way after a good one. An emptied file belongs here,
    // with the unreadable ones: zero bytes keep the current table, whereas text without entries
    // drops it.
    struct Case {
        const char* name;
        const char16_t* path;  // loaded after the working table
        void (*change)(const TestDevice&);
    } cases[] = {
            {"current file deleted", u"\\de.lng",
             [](const TestDevice& d) { std::filesystem::remove(d.host(u"\\de.lng")); }},
            {"current file renamed", u"\\de.lng",
             [](const TestDevice& d) { std::filesystem::rename(d.host(u"\\de.lng"), d.host(u"\\de.old")); }},
            {"current file emptied", u"\\de.lng", [](const TestDevice& d) { d.write(u"\\de.lng", ""); }},
            {"current file now a folder", u"\\de.lng",
             [](const TestDevice& d) {
                 // The file has to go first, because a folder can't be created under a name that a
                 // file still holds.
                 std::filesystem::remove(d.host(u"\\de.lng"));
                 d.makeFolder(u"\\de.lng");
             }},
            {"another missing file", u"\\fr.lng", [](const TestDevice&) {}},
            {"a path outside the device", u"\\..\\de.lng", [](const TestDevice&) {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The case before may have left a folder, a file or nothing under this name. remove_all
        // copes with all three, so every case starts from a newly written file.
        std::filesystem::remove_all(device.host(u"\\de.lng"));
        device.write(u"\\de.lng", utf16le(kLanguage));
        ASSERT_TRUE(loadXlateTable(u"\\de.lng"));
        const auto working = currentXlateTable();
        c.change(device);
        EXPECT_FALSE(loadXlateTable(c.path));
        // The same table object must still be current. The next two checks add that its entries
        // and its path are untouched, so a failed load must not leave the new path behind.
        EXPECT_EQ(working, currentXlateTable());
        EXPECT_EQ(CString(u"\u00d6ffnen"), xlateText(u"Open"));
        EXPECT_EQ(CString(u"\\de.lng"), currentXlateTable()->path());
        unloadXlateTable();
    }

    // A table of its own keeps its entries through a failed load as well.
    device.write(u"\\de.lng", utf16le(kLanguage));
    // This table is separate from the current one, which the loop has unloaded, so the checks
    // below depend only on what load() does to its own object.
    XlateTable table(u"\\de.lng");
    ASSERT_TRUE(table.isLoaded());
    EXPECT_FALSE(table.load(u"\\missing.lng"));
    EXPECT_TRUE(table.isLoaded());
    EXPECT_EQ(CString(u"\u00d6ffnen"), table.translate(u"Open"));
    EXPECT_EQ(CString(u"\\de.lng"), table.path());

    // Only a file that can be read replaces it.
    device.write(u"\\fr.lng", utf16le(u"[Open][Ouvrir]"));
    ASSERT_TRUE(loadXlateTable(u"\\de.lng"));
    ASSERT_TRUE(loadXlateTable(u"\\fr.lng"));
    EXPECT_EQ(CString(u"Ouvrir"), xlateText(u"Open"));
    unloadXlateTable();
}

// A language file is read whole: one larger than a table may be is refused before any of it is
// read, in little time and memory, and the current table stays.
TEST(CurrentXlateTable, FileLargerThanTheLimitIsRefusedBeforeItIsRead)
{
    TestDevice device;
    device.write(u"\\de.lng", utf16le(kLanguage));
    // The limit is inclusive. The second size is larger by 2 because a UTF-16 unit takes two
    // bytes, which makes it the smallest excess that is still a whole number of units.
    struct Case {
        const char* name;
        std::uint64_t size;  // the entry "[Open][Offen]", then zero bytes
        bool loads;
    } cases[] = {
            {"at the limit", kMaxTranslationFileBytes, true},
            {"one unit past it", kMaxTranslationFileBytes + 2, false},
            {"256 MiB", std::uint64_t(256) << 20, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        device.write(u"\\big.lng", utf16le(u"[Open][Offen]"));
        // Growing the file this way fills it with zero bytes without building the content in
        // memory. The entry at its start stays valid, so the case at the limit can show that the
        // file was really used.
        std::filesystem::resize_file(device.host(u"\\big.lng"), c.size);
        ASSERT_TRUE(loadXlateTable(u"\\de.lng"));
        // The measurement starts after the file is prepared and the German table is loaded, so
        // that only the load under test counts towards memory and time.
        const MemoryPeak memory;
        const auto began = std::chrono::steady_clock::now();
        EXPECT_EQ(c.loads, loadXlateTable(u"\\big.lng"));
        EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(2));
        // 16 MiB leaves room for a 4 MiB file and working copies of it, but not for the 256 MiB
        // file held in memory.
        EXPECT_LT(memory.risenMiB(), 16u);
        EXPECT_EQ(CString(c.loads ? u"Offen" : u"\u00d6ffnen"), xlateText(u"Open"));
        unloadXlateTable();
    }
    EXPECT_NE(std::string::npos, device.logText().find("bytes, more than its limit of 4194304 bytes"));
}

// The installer ends with its table still loaded: the exit clean-up must release it safely.
TEST(CurrentXlateTable, ProcessThatEndsWithATableLoadedExitsCleanly)
{
    TestDevice device;
    device.write(u"\\de.lng", utf16le(kLanguage));
    ScopedDeathTestStyle style("fast");
    // The statement runs in a child process. std::exit runs the destructors of static objects
    // there, so a crash while the table is released ends the child by a signal instead of code 0.
    // Code 3 separates a failed load or translation from a failed clean-up.
    EXPECT_EXIT(
            {
                if (!loadXlateTable(u"\\de.lng") || xlateText(u"Open") != u"\u00d6ffnen")
                    std::exit(3);
                std::exit(0);
            },
            ::testing::ExitedWithCode(0), "");
}

TEST(CurrentXlateTable, TranslatingWhileTheTableIsReplaced)
{
    TestDevice device;
    device.write(u"\\a.lng", utf16le(u"[Open][A-Open][Close][A-Close]"));
    device.write(u"\\b.lng", utf16le(u"[Open][B-Open][Close][B-Close]"));
    std::atomic<bool> stop {false};
    std::atomic<int> wrong {0};
    std::vector<std::thread> readers;
    for (int i = 0; i < 4; ++i) {
        readers.emplace_back([&] {
            while (!stop.load()) {
                CString shown = xlateText(u"Open");
                // Three answers are right: the translation of either file, or the source itself
                // while no table is loaded. Anything else would mean that a reader saw a table in
                // the middle of its replacement.
                if (shown != u"A-Open" && shown != u"B-Open" && shown != u"Open")
                    ++wrong;
            }
        });
    }
    for (int round = 0; round < 300; ++round) {
        // Even rounds load one file and odd rounds the other, so successive loads name different
        // paths and can't be skipped as the same unchanged file. Unloading in every seventh round,
        // 43 times in all, adds the state without a table.
        loadXlateTable(round % 2 ? u"\\a.lng" : u"\\b.lng");
        if (round % 7 == 0)
            unloadXlateTable();
    }
    // The flag must be set before the joins, since the readers loop until they see it. They also
    // use local variables by reference, so they have to finish before the function returns.
    stop = true;
    for (auto& reader : readers)
        reader.join();
    EXPECT_EQ(0, wrong.load());
    unloadXlateTable();
}
