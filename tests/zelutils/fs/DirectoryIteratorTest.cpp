/*
 * Checks which entries a directory walk returns, how it ends, what it tells about the current
 * entry and which folders it reports as unreadable. Each test builds a small tree on a TestDevice
 * and calls next() until it gives an empty name. The helper walk collects the entries as
 * "folder|name" and sorts them, so the comparisons do not depend on the order of the listing.
 */
#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "zellibs/zelutils/fs/DirectoryIterator.h"
#include "zelutils/fs/TestDevice.h"

namespace {

// Every name a walk returns, each with the folder it was found in.
std::vector<std::u16string> walk(const char16_t* root, bool recursive, unsigned options)
{
    std::vector<std::u16string> found;
    DirectoryIterator iterator(root, recursive, options);
    for (CString name = iterator.next(); !name.IsEmpty(); name = iterator.next()) {
        // currentFolder() is read after next(), so it names the folder of the entry just returned,
        // which in a recursive walk changes along the way.
        found.push_back((iterator.currentFolder() + u"|" + name).str());
        if (found.size() > 100)
            break;  // a walk that does not end
    }
    // One more call after the end must give an empty name again and not start a new search.
    EXPECT_TRUE(iterator.next().IsEmpty()) << "an ended walk stays ended";
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace

TEST(DirectoryIteratorTest, OptionsChooseFilesFoldersAndDepth)
{
    TestDevice device;
    device.write(u"\\root\\a.txt", "a");
    device.write(u"\\root\\sub\\b.txt", "b");
    device.write(u"\\root\\sub\\deeper\\c.txt", "c");
    device.makeFolder(u"\\root\\empty");
    using V = std::vector<std::u16string>;
    // Bit 1 returns files and bit 2 returns folders, and with neither set nothing comes back. A
    // recursive walk enters folders even when only files are asked for: options 1 still finds
    // c.txt two levels down. Options 7 is expected to give every file and folder of the recursive
    // walk, and since the results are sorted, a difference in order would not show here.
    struct Case {
        bool recursive;
        unsigned options;
        V expected;
    } cases[] = {
            {false, 3, V {u"\\root|a.txt", u"\\root|empty", u"\\root|sub"}},
            {false, 1, V {u"\\root|a.txt"}},
            {false, 2, V {u"\\root|empty", u"\\root|sub"}},
            {true, 1, V {u"\\root\\sub\\deeper|c.txt", u"\\root\\sub|b.txt", u"\\root|a.txt"}},
            {true, 2, V {u"\\root\\sub|deeper", u"\\root|empty", u"\\root|sub"}},
            {true, 7,
             V {u"\\root\\sub\\deeper|c.txt", u"\\root\\sub|b.txt", u"\\root\\sub|deeper", u"\\root|a.txt",
                u"\\root|empty", u"\\root|sub"}},
            {false, 0, V {}},
    };
    for (const Case& c : cases) {
        V expected = c.expected;
        std::sort(expected.begin(), expected.end());
        // The root is passed with a forward slash, while the expected folders start with a
        // backslash, so the walk has to convert it.
        EXPECT_EQ(walk(u"/root", c.recursive, c.options), expected) << c.recursive << " " << c.options;
    }
}

TEST(DirectoryIteratorTest, MissingOrEmptyFolderEndsAtOnce)
{
    TestDevice device;
    device.makeFolder(u"\\empty");
    EXPECT_TRUE(walk(u"\\missing", true, 3).empty());
    EXPECT_TRUE(walk(u"\\empty", true, 3).empty());
}

TEST(DirectoryIteratorTest, FindDataDescribesTheCurrentEntry)
{
    TestDevice device;
    device.write(u"\\root\\only.bin", std::string(77, 'x'));
    DirectoryIterator iterator(u"\\root", false, 1);
    WIN32_FIND_DATAW entry {};
    // The entry data belongs to the last name returned by next(). There is none before the first
    // call, and none again once the walk has ended.
    EXPECT_FALSE(iterator.getFindData(&entry)) << "no search before the first entry";
    ASSERT_EQ(iterator.next(), CString(u"only.bin"));
    ASSERT_TRUE(iterator.getFindData(&entry));
    EXPECT_EQ(getEntryName(entry), CString(u"only.bin"));
    EXPECT_EQ(getEntrySize(entry), 77);
    EXPECT_FALSE(isDirectoryEntry(entry));
    EXPECT_FALSE(iterator.getFindData(nullptr));
    EXPECT_TRUE(iterator.next().IsEmpty());
    EXPECT_FALSE(iterator.getFindData(&entry));
}

TEST(DirectoryIteratorTest, RecursiveWalkKeepsNamesOutsideTheAnsiPage)
{
    TestDevice device;
    // The file name is a character outside the 16-bit range, stored as two UTF-16 units. Losing
    // either half, or squeezing the folder names through an ANSI page, would change the strings
    // compared below.
    device.write(u"\\root\\\u65e5\u672c\\\U0001F600.txt", "x");
    device.write(u"\\root\\\u65e5\u672c\\\u0394\\deep.txt", "y");
    using V = std::vector<std::u16string>;
    V expected = {u"\\root\\\u65e5\u672c\\\u0394|deep.txt", u"\\root\\\u65e5\u672c|\U0001F600.txt",
                  u"\\root\\\u65e5\u672c|\u0394", u"\\root|\u65e5\u672c"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(walk(u"\\root", true, 3), expected);
}

TEST(DirectoryIteratorTest, FoldersThatCannotBeListedAreNamed)
{
    TestDevice device;
    device.write(u"\\root\\a.txt", "a");
    device.makeFolder(u"\\root\\empty");
    // A folder whose search pattern is longer than the device allows: it is found but not listed.
    const std::u16string longName(200, u'l');
    const std::u16string deeper(100, u'd');
    // Made directly on the host, because the inner path is too long for the device: 5 + 1 + 200 +
    // 1 + 100 = 307 characters. The outer folder has 206 and can still be listed, which is how the
    // inner one is found.
    std::filesystem::create_directories(device.host(u"\\root") / std::string(200, 'l') / std::string(100, 'd'));

    DirectoryIterator walker(u"\\root", true, 3);
    std::vector<std::u16string> names;
    for (CString name = walker.next(); !name.IsEmpty(); name = walker.next())
        names.push_back(name.str());
    EXPECT_EQ(names.size(), 4u) << "a.txt, empty, the long folder and the one inside it";
    // Checked before element 0 is read. The inner folder counts as an entry in names and is also
    // reported here, since its name was found but its content could not be listed.
    ASSERT_EQ(walker.unreadableFolders().size(), 1u) << "an empty folder is not unreadable";
    EXPECT_EQ(walker.unreadableFolders()[0], CString(u"\\root\\" + longName + u"\\" + deeper));

    DirectoryIterator missing(u"\\missing", true, 3);
    EXPECT_TRUE(missing.next().IsEmpty());
    // A root that is missing is reported in the same list as a folder met during the walk.
    ASSERT_EQ(missing.unreadableFolders().size(), 1u);
    EXPECT_EQ(missing.unreadableFolders()[0], CString(u"\\missing"));
}
