/*
 * Searches a temporary folder tree that stands for the device's root and checks which names come
 * back, in which order and with which error. The tests build the tree with host paths through
 * TempDeviceRoot and then search it with device paths. Where only the names matter, the find
 * helper walks one search to its end and closes it; tests that look at an entry's data or change
 * the folder midway hold the search handle themselves. Lists are compared in order, so they also
 * pin the sorting, in which upper-case initials come before lower-case ones.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/TempDeviceRoot.h"
#include "platform/os/files/FileApi.h"

namespace {

// The names a search lists, in its order; empty with the error when nothing matched.
std::vector<std::u16string> find(const char16_t* pattern, DWORD* error = nullptr)
{
    std::vector<std::u16string> names;
    WIN32_FIND_DATAW data {};
    // An error left by an earlier search must not pass for one of this search.
    SetLastError(0);
    HANDLE h = FindFirstFileW(pattern, &data);
    if (h == INVALID_HANDLE_VALUE) {
        if (error)
            *error = GetLastError();
        // A failed first call gives no handle, so there is nothing to close.
        return names;
    }
    // FindFirstFileW has already filled the first entry, so its name is taken before the next one
    // is asked for.
    do {
        names.emplace_back(data.cFileName);
    } while (FindNextFileW(h, &data));
    // FindNextFileW returns false at the end and on a failure alike; only the error tells them
    // apart, and it is read before FindClose can change it.
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    EXPECT_TRUE(FindClose(h));
    return names;
}

}  // namespace

TEST(FindFile, MatchesWildcardsWithoutRegardToCaseAndSkipsDotEntries)
{
    TempDeviceRoot device;
    device.write("dir/Alpha.TXT", "1");
    device.write("dir/beta.txt", "22");
    device.write("dir/README", "333");
    device.write("dir/gamma.txt.bak", "");
    device.mkdir("dir/Sub");
    using Names = std::vector<std::u16string>;
    // "*.*" also lists names without a dot, while "*." lists only those. "*t*t*" needs two t's in
    // either case, so "Alpha.TXT" fits and "README" does not. The last pattern has no leading
    // backslash and is still taken from the root.
    struct Case {
        const char16_t* pattern;
        Names names;
    } cases[] = {
            {u"\\dir\\*", {u"Alpha.TXT", u"README", u"Sub", u"beta.txt", u"gamma.txt.bak"}},
            {u"\\DIR\\*.*", {u"Alpha.TXT", u"README", u"Sub", u"beta.txt", u"gamma.txt.bak"}},
            {u"\\dir\\*.txt", {u"Alpha.TXT", u"beta.txt"}},
            {u"/dir/?ETA.*", {u"beta.txt"}},
            {u"\\dir\\*.", {u"README", u"Sub"}},
            {u"\\dir\\a*", {u"Alpha.TXT"}},
            {u"\\dir\\*t*t*", {u"Alpha.TXT", u"beta.txt", u"gamma.txt.bak"}},
            {u"\\dir\\readme", {u"README"}},
            {u"dir\\sub", {u"Sub"}},
    };
    for (const auto& c : cases) {
        // The patterns are plain ASCII, so narrowing each unit to a char keeps the message
        // readable.
        EXPECT_EQ(find(c.pattern), c.names)
                << std::string(c.pattern, c.pattern + std::char_traits<char16_t>::length(c.pattern));
    }
}

TEST(FindFile, FillsTheEntryInTheDevicesLayout)
{
    TempDeviceRoot device;
    device.write("dir/file.bin", std::string(1234, 'x'));
    device.mkdir("dir/folder");
    WIN32_FIND_DATAW data {};
    HANDLE h = FindFirstFileW(u"\\dir\\FILE.BIN", &data);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // The search was spelled in upper case; the entry carries the name as stored.
    EXPECT_EQ(std::u16string(data.cFileName), u"file.bin");
    EXPECT_EQ(data.nFileSizeLow, 1234u);
    EXPECT_EQ(data.nFileSizeHigh, 0u);
    EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_NORMAL);
    // The high word grows by one about every seven minutes since 1601, so a present-day time
    // cannot have zero there.
    EXPECT_NE(data.ftLastWriteTime.dwHighDateTime, 0u);
    FindClose(h);
    h = FindFirstFileW(u"\\dir\\fold*", &data);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY);
    // The same structure held 1234 from the file before, so zero shows that the field is written
    // for folders too.
    EXPECT_EQ(data.nFileSizeLow, 0u);
    FindClose(h);
}

TEST(FindFile, ReportsMissingEntriesAndFolders)
{
    TempDeviceRoot device;
    device.write("dir/a.txt", "");
    // A missing last name is ERROR_FILE_NOT_FOUND; a missing folder on the way, or a file used as
    // one, is ERROR_PATH_NOT_FOUND. Paths with ".." are denied here, and "<" makes the name
    // invalid.
    struct Case {
        const char16_t* pattern;
        DWORD error;
    } cases[] = {
            {u"\\dir\\*.doc", ERROR_FILE_NOT_FOUND},    {u"\\dir\\b.txt", ERROR_FILE_NOT_FOUND},
            {u"\\dir\\", ERROR_FILE_NOT_FOUND},         {u"\\nodir\\*", ERROR_PATH_NOT_FOUND},
            {u"\\dir\\a.txt\\*", ERROR_PATH_NOT_FOUND}, {u"\\dir\\..", ERROR_ACCESS_DENIED},
            {u"\\..\\*", ERROR_ACCESS_DENIED},          {u"\\dir\\a<*", ERROR_INVALID_NAME},
    };
    for (const auto& c : cases) {
        // The helper writes the error only on failure, so a search that wrongly succeeds leaves
        // zero here and fails the comparison.
        DWORD error = 0;
        EXPECT_TRUE(find(c.pattern, &error).empty());
        EXPECT_EQ(error, c.error) << std::string(c.pattern, c.pattern + std::char_traits<char16_t>::length(c.pattern));
    }
    EXPECT_FALSE(FindClose(INVALID_HANDLE_VALUE));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(FindFile, SkipsEntriesRemovedAfterTheSearchStarted)
{
    TempDeviceRoot device;
    device.write("d/1", "");
    device.write("d/2", "");
    device.write("d/3", "");
    WIN32_FIND_DATAW data {};
    HANDLE h = FindFirstFileW(u"\\d\\*", &data);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(std::u16string(data.cFileName), u"1");
    // "2" is the entry due next, so the search must step over it instead of failing or ending.
    ASSERT_TRUE(DeleteFileW(u"\\d\\2"));
    ASSERT_TRUE(FindNextFileW(h, &data));
    EXPECT_EQ(std::u16string(data.cFileName), u"3");
    EXPECT_FALSE(FindNextFileW(h, &data));
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    FindClose(h);
}

TEST(FindFile, DoesNotListLinksThatLeadOutOfTheRoot)
{
    TempDeviceRoot device;
    device.write("d/real.txt", "");
    std::filesystem::create_symlink("/etc/passwd", device.root() / "d" / "passwd");
    EXPECT_EQ(find(u"\\d\\*"), std::vector<std::u16string> {u"real.txt"});
}

TEST(FindFile, NeverShowsTheStateFolderWhateverPathLeadsToTheRoot)
{
    TempDeviceRoot device;
    device.write(".device/registry.reg", "kept");
    device.write("Windows/x.dll", "x");
    // Two links lead back to the root from inside it, one absolute and one relative, so the root
    // can be listed under other paths than its own.
    std::filesystem::create_directory_symlink(device.root(), device.root() / "top");
    std::filesystem::create_directory_symlink("..", device.root() / "Windows" / "up");
    for (const char16_t* pattern : {u"\\*", u"\\top\\*", u"\\Windows\\up\\*", u"\\top\\.dev*"}) {
        const auto names = find(pattern);
        EXPECT_EQ(std::count(names.begin(), names.end(), u".device"), 0)
                << std::string(pattern, pattern + std::char_traits<char16_t>::length(pattern));
    }
    // Links that stay inside the root are listed, even "top" seen through itself.
    EXPECT_EQ(find(u"\\top\\*"), (std::vector<std::u16string> {u"Windows", u"top"}));
}

TEST(FindFile, SkipsHostNamesTheDeviceCannotSpell)
{
    TempDeviceRoot device;
    device.write("d/ok.txt", "");
    // The first four names hold characters the device does not allow; the last two are not valid
    // UTF-8, as 0xff never occurs in it and 0xc3 needs a second byte.
    for (const char* name : {"a:b", "a*b", "tab\tname", "back\\slash", "bad\xff.txt", "cut\xc3"})
        device.write(std::string("d/") + name, "");
    EXPECT_EQ(find(u"\\d\\*"), std::vector<std::u16string> {u"ok.txt"});
}
