// Path pieces, folder trees, copies and path shortening.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "platform/os/files/FileApi.h"
#include "zellibs/zelutils/fs/AppFolders.h"
#include "zellibs/zelutils/fs/FileFunctions.h"
#include "zellibs/zelutils/fs/PlatformFile.h"
#include "zellibs/zelutils/fs/TextMeasurer.h"
#include "zellibs/zelutils/log/Log.h"
#include "zellibs/zelutils/xml/ByteStream.h"
#include "zelutils/fs/TestDevice.h"

namespace {

// Checks the path and file helpers by comparing what they return with what ends up on disk. The
// path-piece and shortening tests run tables of strings and need no files. A test that touches
// files starts with its own TestDevice, seeds it through the device, calls the helpers with device
// paths, and then reads the results back through the device. Several tests also compare the names
// left in a host folder, so a stray temporary file fails them even when the content is right.
DWORD attributes(const char16_t* path)
{
    return GetFileAttributesW(path);
}

// The names in a host folder, so a test sees leftovers the code under test might leave. The
// device's own state and the process log's folder are not counted.
std::set<std::string> hostNames(const std::filesystem::path& folder)
{
    // A sorted set lets callers compare against a literal list whatever order the directory
    // iterator yields. Only direct children are collected.
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    // Erasing a name that is absent does nothing, so this also works for sub-folders that hold
    // neither entry.
    names.erase(".device");
    names.erase("logs");
    return names;
}

}  // namespace

TEST(FilePathPieces, PiecesOfPaths)
{
    struct Case {
        const char16_t* path;
        // Zero-based index of the last slash of either kind, or -1 when there is none: in
        // \dir\file.txt the second backslash is at 4.
        int lastSeparator;
        const char16_t* fileName;
        const char16_t* folder;
        // Keeps the separator as it was written, so a/map.shp.zip gives a/ and not a backslash.
        const char16_t* folderWithSlash;
        // Given without its dot. Some double endings count as one extension (job.TJF.ZIP gives
        // TJF.ZIP), but .tjf.zip gives only zip, because taking both parts would leave no title.
        const char16_t* extension;
        const char16_t* title;
        // Only a dot in the last component counts: a.b\c comes back unchanged. A name that merely
        // starts with a dot, such as .profile, is all title.
        const char16_t* withoutExtension;
    } cases[] = {
            {u"\\dir\\file.txt", 4, u"file.txt", u"\\dir", u"\\dir\\", u"txt", u"file", u"\\dir\\file"},
            {u"job.TJF.ZIP", -1, u"job.TJF.ZIP", u"", u"", u"TJF.ZIP", u"job", u"job"},
            {u"\\dir\\file.tjf.zip", 4, u"file.tjf.zip", u"\\dir", u"\\dir\\", u"tjf.zip", u"file", u"\\dir\\file"},
            {u"a/map.shp.zip", 1, u"map.shp.zip", u"a", u"a/", u"shp.zip", u"map", u"a/map"},
            {u"d.ICM.dgn", -1, u"d.ICM.dgn", u"", u"", u"ICM.dgn", u"d", u"d"},
            {u".tjf.zip", -1, u".tjf.zip", u"", u"", u"zip", u".tjf", u".tjf"},
            {u"a.b\\c", 3, u"c", u"a.b", u"a.b\\", u"", u"c", u"a.b\\c"},
            {u"\\x\\.profile", 2, u".profile", u"\\x", u"\\x\\", u"", u".profile", u"\\x\\.profile"},
            {u"file.", -1, u"file.", u"", u"", u"", u"file", u"file"},
            {u"file.txt", -1, u"file.txt", u"", u"", u"txt", u"file", u"file"},
            {u"\\a\\b.txt", 2, u"b.txt", u"\\a", u"\\a\\", u"txt", u"b", u"\\a\\b"},
            {u"a/b\\c/", 5, u"", u"a/b\\c", u"a/b\\c/", u"", u"", u"a/b\\c/"},
            {u"", -1, u"", u"", u"", u"", u"", u""},
    };
    for (const Case& c : cases) {
        const CString path(c.path);
        // The length in the message helps to tell which row failed; the first row's path has 13
        // characters.
        EXPECT_EQ(findLastSeparator(path), c.lastSeparator) << path.str().size();
        EXPECT_EQ(getFileName(path), CString(c.fileName));
        EXPECT_EQ(getFolderPath(path), CString(c.folder));
        EXPECT_EQ(getFolderPathWithSlash(path), CString(c.folderWithSlash));
        EXPECT_EQ(getExtension(path), CString(c.extension));
        EXPECT_EQ(getFileTitle(path), CString(c.title));
        EXPECT_EQ(removeExtension(path), CString(c.withoutExtension));
    }
}

// An empty path stays empty in both directions, so no root path is made out of nothing. A lone
// backslash survives removal, because stripping it would turn the root into an empty path. A
// trailing forward slash already counts as a separator, so no second one is added.
TEST(FilePathPieces, TrailingSlashesAndBackslashes)
{
    struct Case {
        const char16_t* path;
        const char16_t* added;
        const char16_t* removed;
    } cases[] = {
            {u"", u"", u""},
            {u"\\", u"\\", u"\\"},
            {u"a", u"a\\", u"a"},
            {u"\\dir", u"\\dir\\", u"\\dir"},
            {u"\\dir\\", u"\\dir\\", u"\\dir"},
            {u"dir/", u"dir/", u"dir"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(addTrailingSlash(c.path), CString(c.added));
        EXPECT_EQ(removeTrailingSlash(c.path), CString(c.removed));
    }
    EXPECT_EQ(toBackslashes(u"/a/b\\c/"), CString(u"\\a\\b\\c\\"));
}

TEST(FileTests, ExistsAndDirectory)
{
    TestDevice device;
    device.write(u"\\dir\\file.txt", "x");
    struct Case {
        const char16_t* path;
        bool exists;
        bool directory;
    } cases[] = {
            {u"\\dir\\file.txt", true, false}, {u"\\dir", true, true},       {u"/dir", true, true},
            {u"\\DIR\\FILE.TXT", true, false}, {u"\\missing", false, false}, {u"", false, false},
    };
    // The two folder checks must agree on every row, including the missing and the empty path,
    // where all three calls answer false.
    for (const Case& c : cases) {
        EXPECT_EQ(pathExists(c.path), c.exists);
        EXPECT_EQ(directoryExists(c.path), c.directory);
        EXPECT_EQ(isDirectory(c.path), c.directory);
    }
}

TEST(FolderTrees, CreateDirectoriesMakesMissingParents)
{
    TestDevice device;
    // A plain file to stand in the way of the last call, which would need it to be a folder.
    device.write(u"\\file", "x");
    // An empty path means there is nothing to create, and that counts as success.
    EXPECT_TRUE(createDirectories(u""));
    EXPECT_TRUE(createDirectories(u"\\a\\b/c\\"));
    EXPECT_TRUE(directoryExists(u"\\a\\b\\c"));
    // Repeating the call on a finished tree succeeds, so callers need not check for the folder
    // first.
    EXPECT_TRUE(createDirectories(u"\\a\\b\\c"));
    EXPECT_FALSE(createDirectories(u"\\file\\sub")) << "a file stands in the way";
}

TEST(FolderTrees, RemoveTreesAndContents)
{
    TestDevice device;
    device.write(u"\\t\\a.txt", "a");
    device.write(u"\\t\\sub\\b.txt", "b");
    device.write(u"\\t\\sub\\deep\\c.txt", "c");
    EXPECT_TRUE(removeFolderContents(u"\\t"));
    EXPECT_TRUE(directoryExists(u"\\t"));
    // Listed on the host, so an entry the device calls might not show would still be noticed.
    EXPECT_TRUE(hostNames(device.host(u"\\t")).empty());

    // The sub-folder went with the contents above; writing the file makes it again, so that the
    // next call has a tree to remove.
    device.write(u"\\t\\sub\\b.txt", "b");
    EXPECT_TRUE(removePathTree(u"\\t"));
    EXPECT_FALSE(pathExists(u"\\t"));
    EXPECT_TRUE(removePathTree(u"\\t")) << "a missing path is already removed";
    // The second argument carries the path's attributes. The invalid value stands for a missing
    // path, which is treated as already removed.
    EXPECT_TRUE(removeTree(u"\\t", INVALID_FILE_ATTRIBUTES));
    // An empty path is refused, unlike a missing one, so a path that was never filled in is not
    // reported as removed.
    EXPECT_FALSE(removePathTree(u""));
    EXPECT_FALSE(removeFolderContents(u""));
    EXPECT_TRUE(removeFolderContents(u"\\missing"));
    device.write(u"\\single.txt", "x");
    // For a plain file there are no contents to remove: the call succeeds and must leave the file
    // itself in place.
    EXPECT_TRUE(removeFolderContents(u"\\single.txt"));
    EXPECT_TRUE(pathExists(u"\\single.txt"));
    EXPECT_TRUE(removePathTree(u"\\single.txt"));
    EXPECT_FALSE(pathExists(u"\\single.txt"));
}

TEST(FolderTrees, RemovingATreeRemovesLinksButNotWhatTheyPointTo)
{
    TestDevice device;
    device.write(u"\\kept\\data.txt", "user data");
    device.write(u"\\t\\file.txt", "f");
    // The links are made directly on the host and lead out of the tree. A removal that walked into
    // folderLink would delete data.txt under \kept, which the last check would show.
    std::filesystem::create_directory_symlink(device.host(u"\\kept"), device.host(u"\\t") / "folderLink");
    std::filesystem::create_symlink(device.host(u"\\kept\\data.txt"), device.host(u"\\t") / "fileLink");

    EXPECT_TRUE(removePathTree(u"\\t"));
    EXPECT_FALSE(pathExists(u"\\t"));
    EXPECT_EQ(device.read(u"\\kept\\data.txt"), "user data");
}

TEST(FolderTrees, RemoveFileClearsReadOnlyOnlyWhenAsked)
{
    TestDevice device;
    device.write(u"\\ro.txt", "x");
    device.makeFolder(u"\\dir");
    ASSERT_TRUE(SetFileAttributesW(u"\\ro.txt", FILE_ATTRIBUTE_READONLY));
    // The second argument decides whether the read-only attribute may be cleared first. Without it
    // the removal fails and the file stays.
    EXPECT_FALSE(removeFile(u"\\ro.txt", false));
    EXPECT_TRUE(pathExists(u"\\ro.txt"));
    EXPECT_TRUE(removeFile(u"\\ro.txt", true));
    EXPECT_FALSE(pathExists(u"\\ro.txt"));
    EXPECT_FALSE(removeFile(u"\\dir", true)) << "folders are not files";
    // A missing file is a failure here, whereas removePathTree reports success for a missing path.
    EXPECT_FALSE(removeFile(u"\\missing", true));
}

TEST(FileCopies, CopySingleFileCreatesParentsAndHonoursOverwrite)
{
    TestDevice device;
    device.write(u"\\src.txt", "new");
    // Neither \deep nor \deep\er exists yet, and the target uses forward slashes; the copy has to
    // cope with both.
    EXPECT_TRUE(copySingleFile(u"\\src.txt", u"/deep/er/dst.txt", false));
    EXPECT_EQ(device.read(u"\\deep\\er\\dst.txt"), "new");

    device.write(u"\\dst.txt", "old");
    EXPECT_FALSE(copySingleFile(u"\\src.txt", u"\\dst.txt", false));
    EXPECT_EQ(device.read(u"\\dst.txt"), "old");
    EXPECT_TRUE(copySingleFile(u"\\src.txt", u"\\dst.txt", true));
    EXPECT_EQ(device.read(u"\\dst.txt"), "new");

    device.write(u"\\ro.txt", "old");
    ASSERT_TRUE(SetFileAttributesW(u"\\ro.txt", FILE_ATTRIBUTE_READONLY));
    EXPECT_TRUE(copySingleFile(u"\\src.txt", u"\\ro.txt", true)) << "a read-only target is replaced";
    EXPECT_EQ(device.read(u"\\ro.txt"), "new");
    // The exact set of names proves that replacing files left nothing extra beside them.
    EXPECT_EQ(hostNames(device.root()), (std::set<std::string> {"deep", "dst.txt", "ro.txt", "src.txt"}));

    // The source does not exist, so success shows that a target already present settles the call.
    EXPECT_TRUE(copyFileIfMissing(u"\\missing-source", u"\\dst.txt", false)) << "present: nothing to do";
    EXPECT_TRUE(copyFileIfMissing(u"\\src.txt", u"\\fresh.txt", false));
    EXPECT_EQ(device.read(u"\\fresh.txt"), "new");
}

TEST(FileCopies, FailedOverwriteKeepsTheOldFile)
{
    TestDevice device;
    device.write(u"\\dst.txt", "old");
    device.makeFolder(u"\\folder");
    // Two ways for the source to fail, one absent and one a folder. Overwriting is allowed in
    // both, so the old content survives only if the target is not given up before the source has
    // proved readable.
    for (const char16_t* source : {u"\\missing.txt", u"\\folder"}) {
        EXPECT_FALSE(copySingleFile(source, u"\\dst.txt", true));
        EXPECT_EQ(device.read(u"\\dst.txt"), "old");
    }
    EXPECT_EQ(hostNames(device.root()), (std::set<std::string> {"dst.txt", "folder"})) << "no leftovers";
}

// A file produced piece by piece replaces the old one whole; a producer that gives up, or a
// stream asked to go back, leaves the old file as it was and no temporary file.
TEST(FileCopies, FileReplacedFromAProducerIsWholeOrUntouched)
{
    TestDevice device;
    device.write(u"\\state.xml", "old");
    std::string expected;
    // Builds 508890 bytes: 21 fixed characters per line plus 88890 digits in all. That takes many
    // writes, so the stream cannot simply hold it all in one piece.
    for (int i = 0; i < 20000; ++i)
        expected += "<File Name=\"f" + std::to_string(i) + ".dat\"/>\n";
    const auto inPieces = [&expected](ByteStream& stream) {
        for (size_t at = 0; at < expected.size(); at += 4096) {
            // The last piece is shorter: 124 full pieces cover 507904 bytes and leave 986.
            const DWORD piece = static_cast<DWORD>(std::min<size_t>(4096, expected.size() - at));
            DWORD counted = 0;
            // A write that succeeds but takes fewer bytes than offered also counts as failure;
            // otherwise the file could be cut short unnoticed.
            if (!stream.write(expected.data() + at, piece, &counted) || counted != piece)
                return false;
        }
        return true;
    };
    struct Case {
        const char* what;
        std::function<bool(ByteStream&)> produce;
    };
    const Case refused[] = {
            {"a producer that gives up halfway",
             [&](ByteStream& stream) {
                 stream.write(expected.data(), 4096, nullptr);
                 return false;
             }},
            {"a rewind, the writes after it unchecked", [&](ByteStream& stream) {
                 stream.write(expected.data(), 4096, nullptr);
                 // The producer ignores every result and returns true, so the refusal has to come
                 // from the stream remembering that it was asked to go back.
                 stream.rewind();
                 stream.write(expected.data(), 4096, nullptr);
                 return true;
             }}};
    // Both rows use the same file, so the second also relies on the first having left it alone.
    for (const Case& c : refused) {
        EXPECT_FALSE(replaceWholeFileFrom(u"\\state.xml", c.produce)) << c.what;
        EXPECT_EQ(device.read(u"\\state.xml"), "old") << c.what;
        EXPECT_FALSE(device.exists(u"\\state.xml.tmp")) << c.what;
    }
    ASSERT_TRUE(replaceWholeFileFrom(u"\\state.xml", inPieces));
    EXPECT_EQ(device.read(u"\\state.xml"), expected);
    const std::string shorter = expected.substr(0, expected.size() / 2);  // still past the stream's buffer
    // Half the size of the file it replaces, so writing over the old bytes in place would leave a
    // tail that the comparison catches.
    ASSERT_TRUE(replaceWholeFile(u"\\state.xml", shorter.data(), shorter.size()));
    EXPECT_EQ(device.read(u"\\state.xml"), shorter);
    EXPECT_EQ(hostNames(device.root()), (std::set<std::string> {"state.xml"})) << "no leftovers";
}

TEST(FileCopies, RelativePathsCountFromTheProgramFolder)
{
    TestDevice device;
    // Sets the base for relative paths before any is used: in.txt then means \app\in.txt, and
    // sub/out.txt means \app\sub\out.txt. The setting lives in a shared instance, not in the
    // device.
    AppFolders::instance().setModuleFolder(u"\\app", 0);
    device.write(u"\\app\\in.txt", "in");
    EXPECT_TRUE(copySingleFile(u"in.txt", u"sub/out.txt", false));
    EXPECT_EQ(device.read(u"\\app\\sub\\out.txt"), "in");
}

TEST(FileCopies, CopyFileOrFolderModes)
{
    TestDevice device;
    device.write(u"\\src.txt", "new");
    device.write(u"\\dst.txt", "old");
    device.makeFolder(u"\\srcdir\\inner");
    // The third argument selects the mode: 0 refuses an existing target file, 1 replaces it.
    EXPECT_FALSE(copyFileOrFolder(u"\\src.txt", u"\\dst.txt", 0, false)) << "the general copy does not replace";
    EXPECT_EQ(device.read(u"\\dst.txt"), "old");
    EXPECT_TRUE(copyFileOrFolder(u"\\src.txt", u"\\dst.txt", 1, false));
    EXPECT_EQ(device.read(u"\\dst.txt"), "new");
    EXPECT_TRUE(copyFileOrFolder(u"\\srcdir", u"\\dstdir", 0, false));
    EXPECT_TRUE(directoryExists(u"\\dstdir"));
    EXPECT_FALSE(pathExists(u"\\dstdir\\inner")) << "a folder copy makes the folder only";
    // An existing target folder is no obstacle in mode 1; there is only a folder to make, and it
    // is already there.
    EXPECT_TRUE(copyFileOrFolder(u"\\srcdir", u"\\dstdir", 1, false));

    ASSERT_TRUE(SetFileAttributesW(u"\\src.txt", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
    // The last argument asks for a copy without the source's read-only and hidden attributes.
    EXPECT_TRUE(copyFileOrFolder(u"\\src.txt", u"\\plain.txt", 1, true));
    // This would also fail if the copy were missing, since the invalid attribute value has both of
    // these bits set.
    EXPECT_EQ(attributes(u"\\plain.txt") & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN), 0u);
    EXPECT_FALSE(copyFileOrFolder(u"\\missing", u"\\x", 1, false));
}

TEST(FileCopies, CopyTreeIntoNewAndExistingTargets)
{
    TestDevice device;
    device.write(u"\\src\\a.txt", "a");
    device.write(u"\\src\\sub\\b.txt", "b");
    device.write(u"\\src\\sub\\deep\\c.txt", "c");
    // An empty folder has no file whose copy would create it, so it shows that folders are copied
    // in their own right.
    device.makeFolder(u"\\src\\empty");

    EXPECT_TRUE(copyTree(u"\\src", u"\\out\\whole", true, false));
    EXPECT_EQ(device.read(u"\\out\\whole\\a.txt"), "a");
    EXPECT_EQ(device.read(u"\\out\\whole\\sub\\b.txt"), "b");
    EXPECT_EQ(device.read(u"\\out\\whole\\sub\\deep\\c.txt"), "c");
    EXPECT_TRUE(directoryExists(u"\\out\\whole\\empty"));

    device.write(u"\\flat\\a.txt", "stale");
    // The third argument turns recursion off. The fresh a.txt must still win over the stale one.
    EXPECT_TRUE(copyTree(u"\\src", u"\\flat", false, false));
    EXPECT_EQ(device.read(u"\\flat\\a.txt"), "a") << "existing files are replaced";
    EXPECT_FALSE(pathExists(u"\\flat\\sub")) << "without recursion only the folder's own files";

    device.write(u"\\kept.txt", "kept");
    // With a single file as source, an existing target is kept and the call still succeeds, unlike
    // files met while copying a folder, which are replaced.
    EXPECT_TRUE(copyTree(u"\\src\\a.txt", u"\\kept.txt", true, false));
    EXPECT_EQ(device.read(u"\\kept.txt"), "kept") << "an existing target file is left alone";
    EXPECT_TRUE(copyTree(u"\\src\\a.txt", u"\\newdir\\a.txt", true, false));
    EXPECT_EQ(device.read(u"\\newdir\\a.txt"), "a");
    EXPECT_FALSE(copyTree(u"\\missing", u"\\x", true, false));
}

TEST(FileCopies, CopyTreeReportsEntriesThatFailTwice)
{
    TestDevice device;
    device.write(u"\\src\\a.txt", "a");
    device.write(u"\\src\\b.txt", "b");
    device.write(u"\\dst\\b.txt", "locked");
    // The attribute is enough to make this entry fail here, although copySingleFile replaces a
    // read-only target when told to overwrite.
    ASSERT_TRUE(SetFileAttributesW(u"\\dst\\b.txt", FILE_ATTRIBUTE_READONLY));
    // One failed entry makes the whole result false but does not stop the others, so false does
    // not mean that nothing was copied.
    EXPECT_FALSE(copyTree(u"\\src", u"\\dst", false, false));
    EXPECT_EQ(device.read(u"\\dst\\a.txt"), "a") << "the other entries are still copied";
}

TEST(FileCopies, CopyTreeFailsWhenAFolderCannotBeRead)
{
    TestDevice device;
    // A source deep enough that one of its sub-folders is found but cannot be listed by the
    // device, while the same folders under the short target can be made: the file inside that
    // sub-folder is missed, and the copy must say so.
    const std::string source(150, 's'), middle(100, 'm'), inner(6, 'i');  // 259 units in all
    device.write(source + "/a.txt", "a");
    device.write(source + "/" + middle + "/" + inner + "/x.txt", "x");
    const std::u16string sourcePath = u"\\" + std::u16string(150, u's');
    EXPECT_FALSE(copyTree(sourcePath.c_str(), u"\\t", true, false));
    EXPECT_EQ(device.read(u"\\t\\a.txt"), "a") << "what can be read is still copied";
    const std::u16string innerCopy = u"\\t\\" + std::u16string(100, u'm') + u"\\" + std::u16string(6, u'i');
    // The inner folder was found and made under the target; only its listing failed. The false
    // result is therefore the caller's one sign that x.txt is missing.
    EXPECT_TRUE(directoryExists(innerCopy.c_str()));

    // A root that exists but cannot be listed: the walk never starts.
    const std::u16string root = u"\\" + std::u16string(200, u'r') + u"\\" + std::u16string(57, u'q');
    // Guards the set-up: 1 + 200 + 1 + 57 = 259. At another length the root might be listable, or
    // not be found at all, and the test would check something else.
    ASSERT_EQ(root.size(), 259u);
    device.write(std::string(200, 'r') + "/" + std::string(57, 'q') + "/b.txt", "b");
    ASSERT_TRUE(directoryExists(root.c_str()));
    EXPECT_FALSE(copyTree(root.c_str(), u"\\dst2", true, false));
    // Flushed so that the message has reached the log file before it is read back.
    LogFlush();
    EXPECT_NE(device.read(getLogFilePath().GetString()).find("DBGCHK copy walk cannot start"), std::string::npos);
}

TEST(FileTimesByPath, ReadInWholeSeconds)
{
    TestDevice device;
    device.write(u"\\f.txt", "x");
    HANDLE file = openPlatformFile(u"\\f.txt", PF_OPEN_EXISTING | PF_WRITE_ATTRIBUTES, nullptr, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // The access time comes first and the write time second; the two values differ, so swapping
    // them would show below.
    ASSERT_TRUE(writeFileTimes(file, 1500000000, 1600000000));
    closePlatformFile(file);
    int64_t creation = 0, access = 0, write = 0;
    ASSERT_TRUE(readFileTimes(u"\\f.txt", &creation, &access, &write));
    // Device times count 100-nanosecond units, so 1500000000 seconds become 131444736000000000.
    EXPECT_EQ(access, unixTimeToFileTime(1500000000));
    EXPECT_EQ(write, unixTimeToFileTime(1600000000));
    // The test never sets the creation time, so its value is unknown. It can only be checked for
    // being whole seconds, which are multiples of 10000000 units.
    EXPECT_EQ(creation % 10000000, 0);
    // Each output may be left out; with none asked for, the call still tells whether the times
    // could be read.
    EXPECT_TRUE(readFileTimes(u"\\f.txt", nullptr, nullptr, nullptr));
    EXPECT_FALSE(readFileTimes(u"\\missing.txt", &creation, nullptr, nullptr));
}

TEST(SystemFolders, TempFolderAndFreeMemory)
{
    TestDevice device;
    const CString temp = getTempFolder();
    EXPECT_FALSE(temp.IsEmpty());
    // Callers have to add a separator before appending a name.
    EXPECT_NE(temp[temp.GetLength() - 1], u'\\');
    EXPECT_TRUE(directoryExists(temp));
    EXPECT_EQ(getFreeMemory(), 134217728u);
    // The limit is inclusive: asking for exactly the free amount, 128 * 1024 * 1024 bytes,
    // succeeds, and one byte more fails.
    EXPECT_TRUE(checkFreeMemory(134217728u));
    EXPECT_FALSE(checkFreeMemory(134217729u));
}

TEST(CompactPath, ElidesFromTheFrontAndKeepsTheLastComponent)
{
    struct Case {
        const char16_t* path;
        int width;  // window width; 10 units per character, 90 % usable
        // When false, the file name is dropped before measuring, so the last folder becomes the
        // component that is kept.
        bool keepFileName;
        // The last component stays even when it is too wide, as with width 20. A path that has
        // nothing left to elide comes back unchanged.
        const char16_t* expected;
    } cases[] = {
            {u"\\Program Files\\Company\\Product\\setup.exe", 1000, true,
             u"\\Program Files\\Company\\Product\\setup.exe"},
            {u"\\Program Files\\Company\\Product\\setup.exe", 300, true, u"\\...\\Product\\setup.exe"},
            {u"\\Program Files\\Company\\Product\\setup.exe", 200, true, u"\\...\\setup.exe"},
            {u"\\Program Files\\Company\\Product\\setup.exe", 20, true, u"\\...\\setup.exe"},
            {u"\\ab\\Program Files\\Company\\setup.exe", 250, true, u"\\ab\\...\\setup.exe"},
            {u"/Program Files/Company/Product/setup.exe", 300, false, u"\\...\\Company\\Product"},
            {u"\\Program Files\\Company\\", 150, true, u"\\...\\Company\\"},
            {u"\\a\\...\\much too long a name for the window", 10, true,
             u"\\a\\...\\much too long a name for the window"},
            {u"", 10, true, u""},
    };
    for (const Case& c : cases) {
        // Every character advances by the same 10 units, which makes the expected cuts independent
        // of any font.
        FixedAdvanceMeasurer window(c.width, 10);
        EXPECT_EQ(compactPath(&window, c.path, c.keepFileName), CString(c.expected)) << c.width;
    }
    // Without a window there is nothing to measure against, so no folder is elided; the separators
    // are still turned into backslashes and the file name is still dropped on request.
    EXPECT_EQ(compactPath(nullptr, u"/a/b/c.txt", true), CString(u"\\a\\b\\c.txt"));
    EXPECT_EQ(compactPath(nullptr, u"/a/b/c.txt", false), CString(u"\\a\\b"));
}
