// The open-file dialog's list without the dialog: a folder that cannot be searched, locked jobs,
// sizes past 32 bits, the order of each column in both directions, and one image per file type.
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

TEST(FileListScan, AFolderThatCannotBeSearchedListsNothing)
{
    TempDeviceRoot device;
    std::set<CString> listed;
    int taken = 0;
    // The sink accepts whatever it is given, as ++taken is above 0 from the first call on. A count
    // of 0 thus means that neither pass, with the flag either way, called it at all.
    const ScanSink sink = [&](const WIN32_FIND_DATAW&, const CString&) { return ++taken > 0; };
    scanFolderPass({u"\\missing\\", u"*.*"}, true, listWithPlatform, listed, sink);
    scanFolderPass({u"\\missing\\", u"*.*"}, false, listWithPlatform, listed, sink);
    EXPECT_EQ(taken, 0);
}

// Builds a find record without touching a disk. The name is copied without its terminator, which
// the zeroed structure supplies, so it must be shorter than the cFileName array.
WIN32_FIND_DATAW record(const char16_t* name, DWORD attributes, uint64_t size, uint64_t written)
{
    WIN32_FIND_DATAW found {};
    found.dwFileAttributes = attributes;
    // The 64-bit values are split into halves as the platform's record stores them: 5 * 2^30 gives
    // 1 in the high part and 0x40000000 in the low part.
    found.nFileSizeHigh = static_cast<DWORD>(size >> 32);
    found.nFileSizeLow = static_cast<DWORD>(size);
    found.ftLastWriteTime.dwHighDateTime = static_cast<DWORD>(written >> 32);
    found.ftLastWriteTime.dwLowDateTime = static_cast<DWORD>(written);
    std::char_traits<char16_t>::copy(found.cFileName, name, std::char_traits<char16_t>::length(name));
    return found;
}

// A locked job file is listed as the job it locks, and only where that is a job the mask takes:
// whatever the folder hands out for the locked mask, no "." or ".." or bare name comes of it.
TEST(FileListScan, ALockedJobIsListedOnlyAsAJobOfTheMask)
{
    // Cutting ".Locked" from the first three names leaves "..", "." and nothing, and from the
    // fourth "notes", which the mask *.tjf does not take. Only Job.tjf.Locked leaves a name that
    // fits.
    const std::vector<WIN32_FIND_DATAW> folder = {record(u"...Locked", FILE_ATTRIBUTE_NORMAL, 1, 0),
                                                  record(u"..Locked", FILE_ATTRIBUTE_NORMAL, 1, 0),
                                                  record(u".Locked", FILE_ATTRIBUTE_NORMAL, 1, 0),
                                                  record(u"notes.Locked", FILE_ATTRIBUTE_NORMAL, 1, 0),
                                                  record(u"Job.tjf.Locked", FILE_ATTRIBUTE_NORMAL, 1, 0),
                                                  record(u"Other.tjf", FILE_ATTRIBUTE_NORMAL, 1, 0)};
    // The lister ignores path and mask and hands out the whole folder at every search, so
    // scanFolderPass has to check each name itself. Other.tjf must still come out just once.
    const FolderLister lister = [&](const CString&, const std::function<void(const WIN32_FIND_DATAW&)>& each) {
        for (const auto& found : folder)
            each(found);
    };
    std::set<CString> listed;
    std::vector<CString> names;
    scanFolderPass({u"\\dir\\", u"*.tjf"}, false, lister, listed, [&](const WIN32_FIND_DATAW&, const CString& path) {
        names.push_back(path);
        return true;
    });
    // Sorting makes the comparison independent of the order in which the pass reports plain and
    // locked jobs.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<CString> {u"\\dir\\Job.tjf", u"\\dir\\Other.tjf"}));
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
    // Descending is not simply ascending read backwards: folders stay on top, and b.txt and B.txt
    // keep their listing order in both. Numbers in names count as numbers, so file2 comes before
    // file10. Equal sizes or types fall back to the name in the same direction: of the three files
    // of size 7, c.dat is last when ascending and first when descending. Modified counts newest
    // first as ascending, so c.dat (40) precedes file10.txt (30).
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
        // The list is built anew for each case, so that ties are settled by the listing's order
        // and not by what an earlier sort left behind.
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
    // When no image can be given the answer is -1, and no image list comes into being; it is
    // created only with the first real image and then set on the list control.
    EXPECT_EQ(cache.getIconIndex(u"", false), -1);
    EXPECT_EQ(cache.imageList(), nullptr);

    const int text = cache.getIconIndex(u"\\a.txt", false);
    ASSERT_GE(text, 0);
    ASSERT_NE(cache.imageList(), nullptr);
    EXPECT_EQ(host.list.GetImageList(LVSIL_SMALL), cache.imageList()->GetSafeHandle());
    // The type name is the key, not the path or the spelling of the extension, so .TXT reuses the
    // image of .txt. In the same way all folders share one image.
    EXPECT_EQ(cache.getIconIndex(u"\\b.TXT", false), text);
    const int data = cache.getIconIndex(u"\\c.dat", false);
    const int folder = cache.getIconIndex(u"\\Folder", false);
    EXPECT_EQ(cache.getIconIndex(u"\\Other", false), folder);
    // A path that is not there is taken as a normal file of its type.
    EXPECT_EQ(cache.getIconIndex(u"\\gone.dat", false), data);
    // The set drops duplicates, so a size of 3 proves the three indexes differ. Six paths were
    // asked for by now, and they come to three types and three images.
    EXPECT_EQ((std::set<int> {text, data, folder}).size(), 3u);
    EXPECT_EQ(cache.typeCount(), 3u);
    EXPECT_EQ(cache.imageList()->GetImageCount(), 3);
}

}  // namespace
