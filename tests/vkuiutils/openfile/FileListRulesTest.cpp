// The open-file dialog's list without the dialog: which entries a folder scan keeps (job files,
// locked job files, job folders, hidden and system entries, masks), the order of each column in
// both directions, the size and time texts, and one image per file type.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "common/TempDeviceRoot.h"
#include "platform/os/files/FileApi.h"
#include "platform/os/system/SystemApi.h"
#include "source_vk/vkUiUtils/openfile/FileEntry.h"
#include "source_vk/vkUiUtils/openfile/FileIconCache.h"
#include "source_vk/vkUiUtils/openfile/FolderScan.h"
#include "vkuiutils/ListTestSupport.h"

namespace {

std::string narrow(const CString& text)
{
    std::string out;
    for (int i = 0; i < text.GetLength(); ++i)
        out += static_cast<char>(text[i]);
    return out;
}

// Both passes of a scan of "\dir\", as the dialog runs them; the listed names in scan order.
std::vector<std::string> scanNames(const CString& pattern, bool withFiles)
{
    std::vector<std::string> names;
    std::set<CString> listed;
    const ScanSink sink = [&](const WIN32_FIND_DATAW& found, const CString& path) {
        EXPECT_EQ(path, CString(u"\\dir\\") + CString(found.cFileName));
        names.push_back(narrow(CString(found.cFileName)));
        return true;
    };
    scanFolderPass({u"\\dir\\", pattern}, true, listWithPlatform, listed, sink);
    if (withFiles)
        scanFolderPass({u"\\dir\\", pattern}, false, listWithPlatform, listed, sink);
    return names;
}

std::vector<std::string> sorted(std::vector<std::string> names)
{
    std::sort(names.begin(), names.end());
    return names;
}

TEST(FileListScan, KeepsTheEntriesTheRulesAllow)
{
    struct Case {
        const char* what;
        std::vector<std::string> folders;
        std::vector<std::string> files;
        std::vector<std::string> hidden;  // files made hidden or system
        const char16_t* pattern;
        bool withFiles;
        std::vector<std::string> listed;
    } cases[] = {
            {"job folder hidden", {"Job1", "Data"}, {"Job1.tjf"}, {}, u"*.tjf", true, {"Data", "Job1.tjf"}},
            {"job folder shown for backups", {"Job1", "Data"}, {"Job1.tjf"}, {}, u"*.tjf;*.bak", true,
             {"Data", "Job1", "Job1.tjf"}},
            {"job folder of a locked job", {"Job3", "Other"}, {"JOB3.locked"}, {}, u"*.txt", true, {"Other"}},
            {"locked job alone", {}, {"Job2.tjf.Locked"}, {}, u"*.tjf", true, {"Job2.tjf"}},
            {"locked job beside its job", {}, {"Job2.tjf", "Job2.tjf.Locked"}, {}, u"*.tjf", true, {"Job2.tjf"}},
            {"locked job of other case", {}, {"job2.TJF", "Job2.tjf.Locked"}, {}, u"*.tjf", true, {"job2.TJF"}},
            {"hidden and system", {"Shown"}, {"a.txt", "h.txt", "s.txt"}, {"h.txt", "s.txt"}, u"*.txt", true,
             {"Shown", "a.txt"}},
            {"masks cut at semicolons", {}, {"a.txt", "b.CSV", "c.doc"}, {}, u" *.txt ; *.csv ;", true,
             {"a.txt", "b.CSV"}},
            {"extension exact, not a prefix", {}, {"a.tjf", "b.tjfx", "c.tjf.zip"}, {}, u"*.tjf", true, {"a.tjf"}},
            {"two-part extension", {}, {"a.tjf.zip", "b.zip", "c.tjf"}, {}, u"*.tjf.zip", true, {"a.tjf.zip"}},
            {"all files", {"F"}, {"a.txt", "noext"}, {}, u"*.*", true, {"F", "a.txt", "noext"}},
            {"folders only", {"F", "G"}, {"a.txt"}, {}, u"*.*", false, {"F", "G"}},
            {"empty pattern lists no files", {"F"}, {"a.txt"}, {}, u"", true, {"F"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDeviceRoot device;
        device.mkdir("dir");
        for (const auto& folder : c.folders)
            device.mkdir("dir/" + folder);
        for (const auto& file : c.files)
            device.write("dir/" + file, "x");
        for (size_t i = 0; i < c.hidden.size(); ++i) {
            const CString path = CString(u"\\dir\\") + CString(c.hidden[i].c_str());
            ASSERT_TRUE(SetFileAttributesW(path.GetString(), i % 2 ? FILE_ATTRIBUTE_SYSTEM : FILE_ATTRIBUTE_HIDDEN));
        }
        EXPECT_EQ(sorted(scanNames(c.pattern, c.withFiles)), sorted(c.listed));
    }
}

TEST(FileListScan, AFolderThatCannotBeSearchedListsNothing)
{
    TempDeviceRoot device;
    std::set<CString> listed;
    int taken = 0;
    const ScanSink sink = [&](const WIN32_FIND_DATAW&, const CString&) { return ++taken > 0; };
    scanFolderPass({u"\\missing\\", u"*.*"}, true, listWithPlatform, listed, sink);
    scanFolderPass({u"\\missing\\", u"*.*"}, false, listWithPlatform, listed, sink);
    EXPECT_EQ(taken, 0);
}

WIN32_FIND_DATAW record(const char16_t* name, DWORD attributes, uint64_t size, uint64_t written)
{
    WIN32_FIND_DATAW found {};
    found.dwFileAttributes = attributes;
    found.nFileSizeHigh = static_cast<DWORD>(size >> 32);
    found.nFileSizeLow = static_cast<DWORD>(size);
    found.ftLastWriteTime.dwHighDateTime = static_cast<DWORD>(written >> 32);
    found.ftLastWriteTime.dwLowDateTime = static_cast<DWORD>(written);
    std::char_traits<char16_t>::copy(found.cFileName, name, std::char_traits<char16_t>::length(name));
    return found;
}

TEST(FileListSort, EachColumnBothWaysWithFoldersFirst)
{
    constexpr DWORD dir = FILE_ATTRIBUTE_DIRECTORY;
    constexpr DWORD file = FILE_ATTRIBUTE_NORMAL;
    constexpr uint64_t big = 5ull << 30;  // sizes past 32 bits order by all 64
    struct Entry {
        const char16_t* name;
        DWORD attributes;
        uint64_t size;
        uint64_t written;
        const char16_t* type;
    };
    // Listed in this order; "b.txt" and "B.txt" are equal for every column but by position.
    const Entry listing[] = {
            {u"file10.txt", file, 1, 30, u"Text Document"}, {u"Zeta", dir, 0, 10, u"Folder"},
            {u"file2.txt", file, big, 10, u"Text Document"}, {u"b.txt", file, 7, 20, u"Text Document"},
            {u"alpha", dir, 0, 50, u"Folder"},            {u"B.txt", file, 7, 20, u"Text Document"},
            {u"c.dat", file, 7, 40, u"DAT File"},
    };
    struct Case {
        int column;
        bool ascending;
        std::vector<std::u16string> order;
    } cases[] = {
            {kColumnName, true, {u"alpha", u"Zeta", u"b.txt", u"B.txt", u"c.dat", u"file2.txt", u"file10.txt"}},
            {kColumnName, false, {u"Zeta", u"alpha", u"file10.txt", u"file2.txt", u"c.dat", u"b.txt", u"B.txt"}},
            {kColumnSize, true, {u"alpha", u"Zeta", u"file10.txt", u"b.txt", u"B.txt", u"c.dat", u"file2.txt"}},
            {kColumnSize, false, {u"Zeta", u"alpha", u"file2.txt", u"c.dat", u"b.txt", u"B.txt", u"file10.txt"}},
            {kColumnType, true, {u"alpha", u"Zeta", u"c.dat", u"b.txt", u"B.txt", u"file2.txt", u"file10.txt"}},
            {kColumnType, false, {u"Zeta", u"alpha", u"file10.txt", u"file2.txt", u"b.txt", u"B.txt", u"c.dat"}},
            {kColumnModified, true, {u"alpha", u"Zeta", u"c.dat", u"file10.txt", u"b.txt", u"B.txt", u"file2.txt"}},
            {kColumnModified, false, {u"Zeta", u"alpha", u"file2.txt", u"b.txt", u"B.txt", u"file10.txt", u"c.dat"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "column " << c.column << (c.ascending ? " ascending" : " descending"));
        FileEntryList entries;
        for (const auto& e : listing)
            entries.push_back(std::make_unique<FileEntry>(record(e.name, e.attributes, e.size, e.written), e.type, -1));
        sortFileEntries(entries, c.column, c.ascending);
        std::vector<std::u16string> order;
        for (const auto& entry : entries)
            order.emplace_back(entry->name);
        EXPECT_EQ(order, c.order);
    }
}

TEST(FileListTexts, SizesAndTimesInTheDevicesZone)
{
    const struct {
        uint64_t size;
        const char16_t* text;
    } sizes[] = {{0, u"0 Bytes"}, {1024, u"1024 Bytes"}, {1025, u"1 KB"}, {5ull << 30, u"5242880 KB"}};
    for (const auto& s : sizes)
        EXPECT_EQ(formatFileSize(s.size), CString(s.text)) << s.size;

    // One hour east of UTC: 23:05 and 11:30 UTC are 00:05 and 12:30 on the device.
    TempDeviceRoot device;
    device.profile("[TimeZone]\nBias=-60\n");
    const struct {
        WORD day, hour, minute;
        const char16_t* text;
    } times[] = {{1, 23, 5, u"03/02/26 12:05 AM"}, {2, 11, 30, u"03/02/26 12:30 PM"}, {2, 12, 0, u"03/02/26 1:00 PM"}};
    for (const auto& t : times) {
        SYSTEMTIME utc {};
        utc.wYear = 2026;
        utc.wMonth = 3;
        utc.wDay = t.day;
        utc.wHour = t.hour;
        utc.wMinute = t.minute;
        FILETIME time {};
        ASSERT_TRUE(SystemTimeToFileTime(&utc, &time));
        EXPECT_EQ(formatFileTime(time), CString(t.text));
    }
}

TEST(FileListScan, SizesPastFourGibibytesReachTheEntry)
{
    TempDeviceRoot device;
    device.write("dir/big.bin", "");
    std::filesystem::resize_file(device.host("dir/big.bin"), 5ull << 30);  // sparse
    std::vector<uint64_t> sizes;
    std::set<CString> listed;
    scanFolderPass({u"\\dir\\", u"*.bin"}, false, listWithPlatform, listed,
                   [&](const WIN32_FIND_DATAW& found, const CString&) {
                       sizes.push_back(FileEntry(found, u"BIN File", -1).size());
                       return true;
                   });
    EXPECT_EQ(sizes, std::vector<uint64_t> {5ull << 30});
}

TEST(FileIconCache, OneImagePerTypeName)
{
    uitest::UiDevice device;
    device.write("a.txt", "x");
    device.write("b.TXT", "x");
    device.write("c.dat", "x");
    device.mkdir("Folder");
    device.mkdir("Other");
    uitest::ListHost host(LVS_REPORT);
    FileIconCache cache(&host.list);
    EXPECT_EQ(cache.getIconIndex(u"", false), -1);
    EXPECT_EQ(cache.imageList(), nullptr);

    const int text = cache.getIconIndex(u"\\a.txt", false);
    ASSERT_GE(text, 0);
    ASSERT_NE(cache.imageList(), nullptr);
    EXPECT_EQ(host.list.GetImageList(LVSIL_SMALL), cache.imageList()->GetSafeHandle());
    EXPECT_EQ(cache.getIconIndex(u"\\b.TXT", false), text);
    const int data = cache.getIconIndex(u"\\c.dat", false);
    const int folder = cache.getIconIndex(u"\\Folder", false);
    EXPECT_EQ(cache.getIconIndex(u"\\Other", false), folder);
    // A path that is not there is taken as a normal file of its type.
    EXPECT_EQ(cache.getIconIndex(u"\\gone.dat", false), data);
    EXPECT_EQ((std::set<int> {text, data, folder}).size(), 3u);
    EXPECT_EQ(cache.typeCount(), 3u);
    EXPECT_EQ(cache.imageList()->GetImageCount(), 3);
}

}  // namespace
