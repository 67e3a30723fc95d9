/*
 * Runs LocalHal, and HalFile on top of it, against real files in the folder that DeviceFixture
 * provides as the device root. Files are set up or inspected through the fixture and used through
 * the hal by device paths, so the tests also cover the mapping between the two: either separator,
 * any letter case, and no way out of the root. Failures are checked by return value and, in
 * several tests, by the last error. That error is shared state which later calls can overwrite, so
 * it is cleared before a call whose cause matters and read right after it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <utility>

#include "kxcore/DeviceFixture.h"
#include "platform/os/files/FileApi.h"
#include "source/kx/core/hal/HalFile.h"
#include "source/kx/core/hal/HalFindEnumerator.h"

TEST(LocalHalFiles, WritesReadsSeeksAndSizesAFile)
{
    DeviceFixture device;
    auto hal = std::make_shared<LocalHal>();
    HalFile file;
    EXPECT_FALSE(file.openForWrite(hal, u"/Data/x"));  // the folder does not exist yet
    EXPECT_FALSE(file.isOpen());
    device.mkdir("Data");
    // The folder was made as "Data" and is opened as "data": the lookup ignores case, so the new
    // file lands in the existing folder, as the fixture's read of "Data/File.bin" confirms.
    ASSERT_TRUE(file.openForWrite(hal, u"\\data/File.bin"));
    EXPECT_EQ(file.write("0123456789", 10), 10);
    EXPECT_TRUE(file.close());
    EXPECT_TRUE(file.close());  // already closed
    EXPECT_EQ(device.read("Data/File.bin"), "0123456789");

    ASSERT_TRUE(file.openForRead(hal, u"/DATA/file.BIN"));
    EXPECT_EQ(file.getSize(), 10u);
    std::uint64_t position = 0;
    // Origin 0 counts from the start of the file, and the offset comes as a low and a high half.
    // From position 4 of 10 bytes, the 16-byte read below can deliver only 6; a short count is not
    // an error.
    EXPECT_TRUE(file.seek(0, 4, 0, &position));
    EXPECT_EQ(position, 4u);
    char buffer[16] = {};
    EXPECT_EQ(file.read(buffer, sizeof buffer), 6);
    EXPECT_EQ(std::string(buffer, 6), "456789");
    EXPECT_EQ(file.read(buffer, sizeof buffer), 0);  // end of file
    EXPECT_TRUE(file.seekToEnd(&position));
    EXPECT_EQ(position, 10u);
    file.close();

    std::uint64_t size = 0;
    EXPECT_TRUE(hal->getFileSize(u"\\Data\\File.bin", size));
    EXPECT_EQ(size, 10u);
    EXPECT_FALSE(hal->getFileSize(u"\\Data\\missing", size));
    EXPECT_EQ(hal->getLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    // Cleared so that the code checked next has to come from this call. An empty path reports a
    // missing path, whereas a missing file in an existing folder reports a missing file.
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(hal->getFileSize(u"", size));
    EXPECT_EQ(hal->getLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    device.write("Data/empty", "");
    // An empty file succeeds with size 0, so callers must tell failure by the return value and not
    // by the size.
    EXPECT_TRUE(hal->getFileSize(u"\\Data\\empty", size));
    EXPECT_EQ(size, 0u);
}

TEST(LocalHalFiles, ClosedHandlesFailQuietly)
{
    DeviceFixture device;
    LocalHal hal;
    char buffer[4];
    std::uint64_t size = 0;
    // Each failure leaves its cause, not what an earlier call left behind.
    const std::pair<const char*, std::function<bool()>> failures[] = {
            {"read", [&] { return hal.read(HAL_NO_FILE, buffer, 4) == -1; }},
            {"write", [&] { return hal.write(HAL_NO_FILE, buffer, 4) == -1; }},
            {"seek", [&] { return !hal.seek(HAL_NO_FILE, 0, 0, 0, nullptr); }},
            {"size", [&] { return !hal.getOpenFileSize(HAL_NO_FILE, size); }},
            {"close", [&] { return !hal.closeFile(HAL_NO_FILE); }},
    };
    for (const auto& [name, fails] : failures) {
        // Without this reset, the invalid-handle error of the previous row would satisfy the check
        // for a call that sets none.
        SetLastError(ERROR_SUCCESS);
        EXPECT_TRUE(fails()) << name;
        EXPECT_EQ(hal.getLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE)) << name;
    }
    HalFile closed;
    // A HalFile that is not open answers 0 where LocalHal answers -1 for a bad handle, so 0 from
    // HalFile::read can mean the end of the file or no file at all.
    EXPECT_EQ(closed.read(buffer, 4), 0);
    EXPECT_EQ(closed.getSize(), 0u);
    EXPECT_FALSE(closed.open(nullptr, u"\\x", 0x21, nullptr));
}

TEST(LocalHalFiles, DeleteFileTreatsMissingFilesAndFoldersAsDone)
{
    DeviceFixture device;
    LocalHal hal;
    device.write("Folder/a.txt", "a");
    EXPECT_TRUE(hal.deleteFile(u"\\Folder\\a.txt"));
    EXPECT_FALSE(device.exists("Folder/a.txt"));
    // The second delete also succeeds: what counts is that the file is gone afterwards, and a
    // missing parent folder meets that too.
    EXPECT_TRUE(hal.deleteFile(u"\\Folder\\a.txt"));
    EXPECT_TRUE(hal.deleteFile(u"\\NoFolder\\a.txt"));
    EXPECT_FALSE(hal.deleteFile(u"\\Folder"));  // a folder is not a file
}

TEST(LocalHalFiles, FoldersCopiesMovesAndExistence)
{
    DeviceFixture device;
    LocalHal hal;
    EXPECT_TRUE(hal.createDirectory(u"/Apps"));
    EXPECT_FALSE(hal.createDirectory(u"/Apps/a/b"));  // one level only
    device.write("Apps/x.txt", "x");
    // The last argument true forbids overwriting: the first copy creates y.txt, and the same call
    // then fails because it exists.
    EXPECT_TRUE(hal.copyFile(u"/Apps/x.txt", u"/Apps/y.txt", true));
    EXPECT_FALSE(hal.copyFile(u"/Apps/x.txt", u"/Apps/y.txt", true));
    EXPECT_EQ(hal.getLastError(), ERROR_FILE_EXISTS);
    EXPECT_TRUE(hal.moveFileEx(u"/Apps/y.txt", u"/Apps/z.txt", 0));
    EXPECT_EQ(device.read("Apps/z.txt"), "x");

    // Starts as true so that the false expected for a file must have been written by exists().
    bool folder = true;
    EXPECT_TRUE(hal.exists(u"\\APPS\\Z.TXT", &folder));
    EXPECT_FALSE(folder);
    EXPECT_TRUE(hal.exists(u"/apps", &folder));
    EXPECT_TRUE(folder);
    // The flag still holds true from the folder above; a path that does not exist resets it to
    // false as well as failing.
    EXPECT_FALSE(hal.exists(u"/apps/none", &folder));
    EXPECT_FALSE(folder);

    EXPECT_FALSE(hal.removeDirectory(u"/Apps"));  // not empty
    // After the copy and the move, x.txt and z.txt are what remains; both must go before the
    // folder can be removed.
    hal.deleteFile(u"/Apps/x.txt");
    hal.deleteFile(u"/Apps/z.txt");
    EXPECT_TRUE(hal.removeDirectory(u"/Apps"));
}

TEST(LocalHalFiles, FileTimesRoundTripInWholeSeconds)
{
    DeviceFixture device;
    LocalHal hal;
    device.write("t.txt", "t");
    const std::uint64_t written = 133000000000000000ull + 1234567;  // a time with a fraction of a second
    const std::uint64_t accessed = 132000000000000000ull;
    ASSERT_TRUE(hal.setFileTimes(u"\\t.txt", nullptr, &accessed, &written));
    std::uint64_t lastWrite = 0;
    std::uint64_t lastAccess = 0;
    ASSERT_TRUE(hal.getFileTimes(u"\\t.txt", nullptr, &lastAccess, &lastWrite));
    // Times count 100 ns units, 10000000 to the second. The written time ends in 1234567 units,
    // which are cut off and not rounded, giving 133000000000000000; the access time is already a
    // whole second and comes back unchanged.
    EXPECT_EQ(lastWrite, written - written % 10000000);
    EXPECT_EQ(lastAccess, accessed);
    EXPECT_FALSE(hal.getFileTimes(u"\\missing.txt", nullptr, nullptr, &lastWrite));
    EXPECT_FALSE(hal.setFileTimes(u"\\missing.txt", nullptr, nullptr, &written));
}

TEST(LocalHalFiles, FindFirstListsFilesAndFoldersOfOneFolder)
{
    DeviceFixture device;
    LocalHal hal;
    device.write("List/a.txt", "abc");
    device.mkdir("List/Sub");
    device.write("List/Sub/deep.txt", "d");
    std::shared_ptr<HalFindEnumerator> entry;
    ASSERT_TRUE(hal.findFirst(u"\\List", entry));
    std::map<std::u16string, std::pair<std::uint64_t, bool>> seen;
    // findFirst already stands on the first entry, so the body must run before next() is called; a
    // plain while loop would skip that entry.
    do {
        CString name;
        entry->getName(name);
        seen[name.str()] = {entry->getSize(), entry->isDirectory()};
    } while (entry->next());
    // Just a.txt and Sub: the listing neither descends to deep.txt nor reports "." or "..".
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[u"a.txt"], std::make_pair(std::uint64_t {3}, false));
    EXPECT_TRUE(seen[u"Sub"].second);

    device.mkdir("Empty");
    // An empty folder has no first entry and counts as failure, like a missing one. The enumerator
    // left from the first listing is reset to null.
    EXPECT_FALSE(hal.findFirst(u"\\Empty", entry));
    EXPECT_EQ(entry, nullptr);
    EXPECT_FALSE(hal.findFirst(u"\\Missing", entry));
}

TEST(LocalHalFiles, PathsFromProjectTextNeverLeaveTheRoot)
{
    DeviceFixture device;
    auto hal = std::make_shared<LocalHal>();
    const std::filesystem::path outside =
            device.root().parent_path() / (device.root().filename().string() + "-outside");
    std::filesystem::create_directories(outside);
    std::ofstream(outside / "outside.txt") << "host";
    // The link lies inside the root but points outside it, so a check of the path text alone would
    // let "\escape\outside.txt" through.
    std::filesystem::create_symlink(outside, device.root() / "escape");
    // Leaving the root, by "..", by a drive letter or through the link, is access denied; a
    // forbidden character inside a name is an invalid name. A colon can be either: "c:outside.txt"
    // names a drive, "a:b.txt" below a folder is a bad name.
    struct Case {
        const char16_t* path;
        DWORD error;
    } cases[] = {
            {u"\\..\\outside.txt", ERROR_ACCESS_DENIED},
            {u"/Program Files/../../outside.txt", ERROR_ACCESS_DENIED},
            {u"C:\\Windows\\outside.txt", ERROR_ACCESS_DENIED},
            {u"\\escape\\outside.txt", ERROR_ACCESS_DENIED},
            {u"\\Windows\\a<b.txt", ERROR_INVALID_NAME},
            {u"\\Windows\\a|b.txt", ERROR_INVALID_NAME},
            {u"c:outside.txt", ERROR_ACCESS_DENIED},
            {u"\\Windows\\..\\..\\outside.txt", ERROR_ACCESS_DENIED},
            {u"\\escape\\..\\..\\outside.txt", ERROR_ACCESS_DENIED},
            {u"\\Windows\\a:b.txt", ERROR_INVALID_NAME},
            {u"\\Windows\\a\"b.txt", ERROR_INVALID_NAME},
    };
    for (const auto& c : cases) {
        SetLastError(0);
        // The handle is kept so that it can be closed at the end of the loop even if an open that
        // should be refused succeeds.
        const HalFileHandle file = hal->openForWrite(c.path);
        EXPECT_EQ(file, HAL_NO_FILE);
        EXPECT_EQ(hal->getLastError(), c.error)
                << std::string(c.path, c.path + std::char_traits<char16_t>::length(c.path));
        EXPECT_FALSE(hal->createDirectory(c.path));
        EXPECT_FALSE(hal->copyFile(u"\\nothing", c.path, false));
        // Reading and deleting are refused alike; a refused delete is not a missing file.
        EXPECT_EQ(hal->openForRead(c.path), HAL_NO_FILE);
        EXPECT_FALSE(hal->deleteFile(c.path));
        // deleteFile reports success for missing files, so the refusal must show both as false and
        // as the row's own error.
        EXPECT_EQ(hal->getLastError(), c.error);
        EXPECT_FALSE(hal->exists(c.path, nullptr));
        if (file != HAL_NO_FILE)
            hal->closeFile(file);
    }
    EXPECT_EQ(std::filesystem::directory_iterator(outside)->path().filename(), "outside.txt");
    // Still the 4 bytes of "host": opening the file for writing through the link could have
    // emptied it.
    EXPECT_EQ(std::filesystem::file_size(outside / "outside.txt"), 4u);
    // This folder is a sibling of the device root and not inside it, so the test removes it
    // itself.
    std::filesystem::remove_all(outside);
}

TEST(LocalHalFiles, DevicePathSpellingsMeetWithoutRegardToCase)
{
    DeviceFixture device;
    LocalHal hal;
    device.write("ROMDisk/a.txt", "r");
    device.write("HardDisk/b.txt", "h");
    // Letter case and the kind of separator may vary within one path, in folder names and file
    // names alike.
    for (const char16_t* path : {u"/ROMDisk/a.txt", u"\\ROMdisk\\a.txt", u"\\romdisk/A.TXT"})
        EXPECT_TRUE(hal.exists(path, nullptr));
    for (const char16_t* path : {u"/HardDisk/b.txt", u"\\HARDDISK\\b.txt"})
        EXPECT_TRUE(hal.exists(path, nullptr));
}
