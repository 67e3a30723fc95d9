/*
 * Checks the calls that act on whole files and folders: attributes, creation, removal, moves,
 * copies, the temp path and free space. Each test sets up its own temporary root, acts through
 * device paths, and then looks at the result both through the API and through the host's file
 * system. The host's view matters because links, permissions and leftover files show there
 * directly. Failing calls are followed at once by a check of the last error, before another call
 * can replace it.
 */
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/PeerProgram.h"
#include "common/TempDeviceRoot.h"
#include "platform/os/files/FileApi.h"

TEST(FileAttributes, ReportsFoldersFilesAndMissingPaths)
{
    TempDeviceRoot device;
    device.write("dir/file.txt", "x");
    // The error column is zero for paths that exist: a successful query must leave the last error
    // alone.
    struct Case {
        const char16_t* path;
        DWORD attributes;
        DWORD error;
    } cases[] = {
            {u"\\", FILE_ATTRIBUTE_DIRECTORY, 0},
            {u"\\DIR", FILE_ATTRIBUTE_DIRECTORY, 0},
            {u"\\dir\\", FILE_ATTRIBUTE_DIRECTORY, 0},
            {u"\\dir\\File.Txt", FILE_ATTRIBUTE_NORMAL, 0},
            {u"\\dir\\missing", INVALID_FILE_ATTRIBUTES, ERROR_FILE_NOT_FOUND},
            {u"\\nodir\\missing", INVALID_FILE_ATTRIBUTES, ERROR_PATH_NOT_FOUND},
            {u"\\dir\\file.txt\\x", INVALID_FILE_ATTRIBUTES, ERROR_PATH_NOT_FOUND},
    };
    for (const auto& c : cases) {
        // Needed for the rows that expect zero, since the row before may have left an error.
        SetLastError(0);
        EXPECT_EQ(GetFileAttributesW(c.path), c.attributes);
        EXPECT_EQ(GetLastError(), c.error);
    }
}

TEST(FileAttributes, KeepsTheDeviceBitsAndNormalClearsThem)
{
    TempDeviceRoot device;
    device.write("f.txt", "x");
    device.mkdir("folder");
    ASSERT_TRUE(
            SetFileAttributesW(u"\\f.txt", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_READONLY));
    // The query uses another case than the call that set the bits, so they belong to the file and
    // not to a spelling of its path.
    EXPECT_EQ(GetFileAttributesW(u"\\F.TXT"), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_READONLY);
    // Read-only of a file is its owner-write permission, visible to host tools.
    EXPECT_FALSE((std::filesystem::status(device.root() / "f.txt").permissions() &
                  std::filesystem::perms::owner_write) != std::filesystem::perms::none);
    platform::resetDeviceRootForTests();  // the bits are stored, not cached
    EXPECT_EQ(GetFileAttributesW(u"\\f.txt"), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_READONLY);
    // Read-only holds the file against deletion until the bit is cleared below.
    EXPECT_FALSE(DeleteFileW(u"\\f.txt"));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    // FILE_ATTRIBUTE_NORMAL alone takes away all three bits at once, so the deletion that was
    // refused now works.
    ASSERT_TRUE(SetFileAttributesW(u"\\f.txt", FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(GetFileAttributesW(u"\\f.txt"), FILE_ATTRIBUTE_NORMAL);
    EXPECT_TRUE(DeleteFileW(u"\\f.txt"));

    ASSERT_TRUE(SetFileAttributesW(u"\\folder", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
    // The directory bit was not passed in, yet it is reported next to the stored ones.
    EXPECT_EQ(GetFileAttributesW(u"\\folder"),
              FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
    HANDLE h = CreateFileW(u"\\folder\\inside.txt", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    EXPECT_NE(h, INVALID_HANDLE_VALUE);  // a read-only folder still takes new files, as on the device
    CloseHandle(h);

    EXPECT_FALSE(SetFileAttributesW(u"\\missing", FILE_ATTRIBUTE_HIDDEN));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST(FileAttributes, FollowFilesThatMoveAndNotFilesThatReplaceThem)
{
    TempDeviceRoot device;
    device.write("a.txt", "x");
    ASSERT_TRUE(SetFileAttributesW(u"\\a.txt", FILE_ATTRIBUTE_HIDDEN));
    ASSERT_TRUE(MoveFileW(u"\\a.txt", u"\\b.txt"));
    // The bit was set under the old name and must come along with the rename.
    EXPECT_EQ(GetFileAttributesW(u"\\b.txt"), FILE_ATTRIBUTE_HIDDEN);
    ASSERT_TRUE(DeleteFileW(u"\\b.txt"));
    // A new file takes the name of a deleted hidden one. Bits remembered by path alone would make
    // it hidden too.
    HANDLE h = CreateFileW(u"\\b.txt", GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    CloseHandle(h);
    EXPECT_EQ(GetFileAttributesW(u"\\b.txt"), FILE_ATTRIBUTE_NORMAL);
}

TEST(Folders, CreateAndRemoveAnswerAsTheDeviceDoes)
{
    TempDeviceRoot device;
    device.write("full/file.txt", "x");
    EXPECT_TRUE(CreateDirectoryW(u"\\New Folder", nullptr));
    EXPECT_TRUE(device.exists("New Folder"));
    // Names that differ only in case are the same entry, so this is a duplicate of "New Folder".
    EXPECT_FALSE(CreateDirectoryW(u"\\new folder", nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    // A file holds the name just as a folder does, and the error is the same.
    EXPECT_FALSE(CreateDirectoryW(u"\\full\\file.txt", nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    // Only the last folder of a path is created: "a" does not exist, so "b" has no place to go.
    EXPECT_FALSE(CreateDirectoryW(u"\\a\\b", nullptr));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);

    EXPECT_FALSE(RemoveDirectoryW(u"\\full"));
    EXPECT_EQ(GetLastError(), ERROR_DIR_NOT_EMPTY);
    // Naming a file gives an error of its own, distinct from the one for a missing entry.
    EXPECT_FALSE(RemoveDirectoryW(u"\\full\\file.txt"));
    EXPECT_EQ(GetLastError(), ERROR_DIRECTORY);
    EXPECT_FALSE(RemoveDirectoryW(u"\\nothing"));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    // The root itself can never be removed.
    EXPECT_FALSE(RemoveDirectoryW(u"\\"));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_TRUE(RemoveDirectoryW(u"\\NEW FOLDER"));
    EXPECT_FALSE(device.exists("New Folder"));
}

TEST(DeleteFile, RemovesFilesOnly)
{
    TempDeviceRoot device;
    device.write("f.txt", "x");
    device.mkdir("folder");
    // The folder is empty, so the refusal comes from its being a folder and not from its content.
    EXPECT_FALSE(DeleteFileW(u"\\folder"));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(DeleteFileW(u"\\missing.txt"));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    // Here the folder is missing too, which changes the error from the one above.
    EXPECT_FALSE(DeleteFileW(u"\\nodir\\missing.txt"));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    EXPECT_TRUE(DeleteFileW(u"\\F.txt"));
    EXPECT_FALSE(device.exists("f.txt"));
}

TEST(Links, AreEntriesOfTheirOwnAndRemovingThemKeepsTheTarget)
{
    TempDeviceRoot device;
    device.write("target/data.txt", "x");
    std::filesystem::create_directory_symlink(device.root() / "target", device.root() / "folderLink");
    std::filesystem::create_symlink(device.root() / "target/data.txt", device.root() / "fileLink");

    const DWORD folderLink = GetFileAttributesW(u"\\folderLink");
    // The whole value is compared: a link to a folder is a folder and a reparse point at once.
    EXPECT_EQ(folderLink, FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT);
    // Only the reparse bit is compared, which leaves open what else is reported for a link to a
    // file.
    EXPECT_EQ(GetFileAttributesW(u"\\fileLink") & FILE_ATTRIBUTE_REPARSE_POINT, FILE_ATTRIBUTE_REPARSE_POINT);
    EXPECT_EQ(GetFileAttributesW(u"\\target") & FILE_ATTRIBUTE_REPARSE_POINT, 0u);

    // Only the link goes: a read-only target, an open target or no target at all does not hold it.
    ASSERT_TRUE(SetFileAttributesW(u"\\target\\data.txt", FILE_ATTRIBUTE_READONLY));
    // Share mode 0 lets nobody else open the target, the strictest case for removing a link to it.
    HANDLE open = CreateFileW(u"\\target\\data.txt", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(open, INVALID_HANDLE_VALUE);
    // The target was never created, so a removal that first resolves the link would find nothing.
    std::filesystem::create_symlink(device.root() / "target/gone.txt", device.root() / "danglingLink");
    // A link to a folder goes through RemoveDirectoryW, though its target is not empty; links to
    // files, even dangling ones, go through DeleteFileW.
    EXPECT_TRUE(RemoveDirectoryW(u"\\folderLink"));
    EXPECT_TRUE(DeleteFileW(u"\\fileLink"));
    EXPECT_TRUE(DeleteFileW(u"\\danglingLink"));
    CloseHandle(open);
    // symlink_status looks at the link itself. Following it would report the dangling link as gone
    // even if it were still there.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(device.root() / "danglingLink")));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(device.root() / "folderLink")));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(device.root() / "fileLink")));
    EXPECT_TRUE(device.exists("target/data.txt"));
}

TEST(MoveFile, RenamesFilesAndFoldersButNeverOverwrites)
{
    TempDeviceRoot device;
    device.write("src/a.txt", "a");
    device.write("src/sub/b.txt", "b");
    device.write("target.txt", "t");

    // The target is found without regard to case, so "target.txt" counts as taken and must keep
    // its content.
    EXPECT_FALSE(MoveFileW(u"\\src\\a.txt", u"\\TARGET.TXT"));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(device.read("target.txt"), "t");
    EXPECT_FALSE(MoveFileW(u"\\src\\missing", u"\\x"));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(MoveFileW(u"\\src\\a.txt", u"\\nodir\\a.txt"));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    // A folder cannot be moved into its own subtree.
    EXPECT_FALSE(MoveFileW(u"\\src", u"\\src\\sub\\inner"));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);

    // The new name finds the source itself, which must not count as an existing target.
    EXPECT_TRUE(MoveFileW(u"\\src\\a.txt", u"\\src\\A.TXT"));  // a change of case only
    EXPECT_TRUE(device.exists("src/A.TXT"));
    EXPECT_FALSE(device.exists("src/a.txt"));

    // The whole tree moves with the folder, including the file renamed just before.
    EXPECT_TRUE(MoveFileW(u"\\SRC", u"\\moved"));
    EXPECT_EQ(device.read("moved/sub/b.txt"), "b");
    EXPECT_EQ(device.read("moved/A.TXT"), "a");
    EXPECT_FALSE(device.exists("src"));
}

TEST(CopyFile, CopiesContentTimesAndAttributes)
{
    TempDeviceRoot device;
    device.write("src.bin", "content");
    device.write("old.bin", "old");
    ASSERT_TRUE(SetFileAttributesW(u"\\src.bin", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY));

    // TRUE as the last argument forbids replacing an existing target; FALSE, below, allows it.
    EXPECT_FALSE(CopyFileW(u"\\src.bin", u"\\old.bin", TRUE));
    EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
    EXPECT_EQ(device.read("old.bin"), "old");
    EXPECT_TRUE(CopyFileW(u"\\src.bin", u"\\old.bin", FALSE));
    EXPECT_EQ(device.read("old.bin"), "content");
    // The replaced file takes over the source's attributes as well as its bytes.
    EXPECT_EQ(GetFileAttributesW(u"\\old.bin"), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY);
    // The copy is read-only now: it is not replaced again.
    EXPECT_FALSE(CopyFileW(u"\\src.bin", u"\\old.bin", FALSE));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);

    WIN32_FILE_ATTRIBUTE_DATA a {}, b {};
    ASSERT_TRUE(CopyFileW(u"\\src.bin", u"\\new.bin", TRUE));
    ASSERT_TRUE(GetFileAttributesExW(u"\\src.bin", GetFileExInfoStandard, &a));
    ASSERT_TRUE(GetFileAttributesExW(u"\\new.bin", GetFileExInfoStandard, &b));
    // Both halves are compared, so the times must agree to the full resolution of a FILETIME.
    EXPECT_EQ(a.ftLastWriteTime.dwLowDateTime, b.ftLastWriteTime.dwLowDateTime);
    EXPECT_EQ(a.ftLastWriteTime.dwHighDateTime, b.ftLastWriteTime.dwHighDateTime);

    // The root as a source is refused as a folder. The third row shows that a missing folder on
    // the target's side is reported as a path error too.
    struct Case {
        const char16_t* from;
        const char16_t* to;
        DWORD error;
    } failures[] = {
            {u"\\missing", u"\\x", ERROR_FILE_NOT_FOUND},
            {u"\\nodir\\missing", u"\\x", ERROR_PATH_NOT_FOUND},
            {u"\\src.bin", u"\\nodir\\x", ERROR_PATH_NOT_FOUND},
            {u"\\", u"\\x", ERROR_ACCESS_DENIED},
    };
    for (const auto& c : failures) {
        SetLastError(0);
        EXPECT_FALSE(CopyFileW(c.from, c.to, FALSE));
        EXPECT_EQ(GetLastError(), c.error);
    }
}

TEST(CopyFile, OntoItselfKeepsTheContent)
{
    TempDeviceRoot device;
    device.write("same.txt", "precious");
    // Both paths name one file in different case. Emptying the target before reading the source
    // would lose the content, so the copy must be refused up front.
    EXPECT_FALSE(CopyFileW(u"\\same.txt", u"\\SAME.TXT", FALSE));
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    EXPECT_EQ(device.read("same.txt"), "precious");
}

// The copy is written beside its target and takes its place whole, in one step: a program that
// runs from the target, and a reader that holds it open, go on with the old file, which no byte of
// the copy reaches; nothing else is left in the folder.
TEST(CopyFile, TakesThePlaceOfAProgramThatRunsInOneStep)
{
    TempDeviceRoot device;
    device.mkdir("bin");
    // A real host program is needed, because it has to be running from the target while the copy
    // takes place.
    std::filesystem::copy_file("/bin/sleep", device.host("bin/prog"));
    const std::string old = device.read("bin/prog");
    const std::string copy(300000, 'n');
    device.write("new.bin", copy);
    pid_t running = -1;
    const std::string program = device.host("bin/prog").string();
    // posix_spawn takes pointers to non-const char, so the argument lives in an array of its own
    // instead of a literal.
    char seconds[] = "30";
    char* argv[] = {const_cast<char*>(program.c_str()), seconds, nullptr};
    ASSERT_EQ(posix_spawn(&running, argv[0], nullptr, nullptr, argv, environ), 0);
    // Opened before the copy, this descriptor stays with the old file whatever the name refers to
    // later.
    const int reader = ::open(program.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(reader, 0);

    EXPECT_TRUE(CopyFileW(u"\\new.bin", u"\\bin\\prog", FALSE)) << GetLastError();
    EXPECT_TRUE(device.read("bin/prog") == copy) << "the copy is not in place";
    // One byte more than the old size is asked for, so a file that had grown would show in the
    // count that pread returns.
    std::string held(old.size() + 1, '\0');
    EXPECT_EQ(::pread(reader, held.data(), held.size(), 0), static_cast<ssize_t>(old.size()));
    held.resize(old.size());
    EXPECT_TRUE(held == old) << "the open file was written over";
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(device.host("bin")))
        names.push_back(entry.path().filename().string());
    // Any temporary file used for the copy must be gone again once the call returns.
    EXPECT_EQ(names, std::vector<std::string> {"prog"});
    ::close(reader);
    ::kill(running, SIGKILL);
    ::waitpid(running, nullptr, 0);
}

// A copy keeps the source's permissions, and a program (of this host) can be started wherever it
// came from: copied, or written through the device's file functions.
TEST(CopyFile, AProgramCanBeStartedAfterItsCopy)
{
    TempDeviceRoot device;
    std::filesystem::copy_file("/bin/true", device.host("started"));
    std::filesystem::copy_file("/bin/true", device.host("never-started"));
    // The source loses its owner's execute permission, yet its copy "b" is expected to be
    // startable below.
    std::filesystem::permissions(device.host("never-started"), std::filesystem::perms::owner_exec,
                                 std::filesystem::perm_options::remove);
    device.write("notes.txt", "no program");
    ASSERT_TRUE(CopyFileW(u"\\started", u"\\a", TRUE));
    ASSERT_TRUE(CopyFileW(u"\\never-started", u"\\b", TRUE));
    ASSERT_TRUE(CopyFileW(u"\\notes.txt", u"\\c", TRUE));
    // "d" is made from the bytes alone through WriteFile, so no permission of the source can reach
    // it.
    const std::string bytes = device.read("started");
    HANDLE written = CreateFileW(u"\\d", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(written, INVALID_HANDLE_VALUE);
    DWORD put = 0;
    ASSERT_TRUE(WriteFile(written, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr));
    // Linux refuses to run a file that is still open for writing, so the handle must be closed
    // before the start below.
    ASSERT_TRUE(CloseHandle(written));
    for (const char* name : {"a", "b", "d"})
        EXPECT_EQ(::access(device.host(name).c_str(), X_OK), 0) << name << " cannot be started";
    // The counterpart to the loop above: making everything executable would satisfy that loop but
    // fails here.
    EXPECT_NE(::access(device.host("c").c_str(), X_OK), 0) << "a text became a program";
    // The permission bit alone does not prove that the content is whole, so the written program is
    // also run.
    EXPECT_EQ(runPeer({device.host("d").string()}).exitCode, 0);
}

TEST(TempPath, IsTheDevicesTempFolderCreatedOnFirstUse)
{
    TempDeviceRoot device;
    // "\Temp\" has six characters. With room for three the call returns 7, counting the NUL, and
    // leaves the buffer empty; with enough room it returns 6, without the NUL.
    WCHAR small[3] = {};
    EXPECT_EQ(GetTempPathW(3, small), 7u);  // the size needed, with the NUL
    EXPECT_EQ(small[0], 0);
    WCHAR buffer[MAX_PATH] = {};
    EXPECT_EQ(GetTempPathW(MAX_PATH, buffer), 6u);
    EXPECT_EQ(std::u16string(buffer), u"\\Temp\\");
    // Nothing in the test created this folder, so it comes from the calls above.
    EXPECT_TRUE(std::filesystem::is_directory(device.root() / "Temp"));
}

TEST(DiskSpace, ComesFromTheHostUnlessTheProfileNamesTheFolder)
{
    TempDeviceRoot device;
    device.mkdir("Storage Card/data");
    ULARGE_INTEGER available {}, total {}, free {};
    ASSERT_TRUE(GetDiskFreeSpaceExW(u"\\", &available, &total, &free));
    EXPECT_GT(total.QuadPart, 0u);
    // The host's numbers vary from machine to machine, so only their relation can be checked.
    EXPECT_LE(available.QuadPart, total.QuadPart);

    // Both keys cover "\Storage Card\data", and the closer one wins: 1000 of 2000 and not 5000 of
    // 9000. The folder itself has no key and takes the values of the one above it, matched without
    // regard to case.
    device.profile("[DiskSpace]\n\\=5000,9000\n\\Storage Card=1000,2000\n");
    ASSERT_TRUE(GetDiskFreeSpaceExW(u"\\storage card\\DATA", &available, &total, &free));
    EXPECT_EQ(available.QuadPart, 1000u);
    EXPECT_EQ(total.QuadPart, 2000u);
    EXPECT_EQ(free.QuadPart, 1000u);
    // A null path stands for the root, hence the 9000 of its key.
    ASSERT_TRUE(GetDiskFreeSpaceExW(nullptr, &available, &total, &free));
    EXPECT_EQ(total.QuadPart, 9000u);
    // A missing folder fails even though the root's key would cover its path.
    EXPECT_FALSE(GetDiskFreeSpaceExW(u"\\missing", &available, &total, &free));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST(MoveFile, ALinkGoesOnlyWhereItsTargetStaysInsideTheRoot)
{
    TempDeviceRoot device;
    device.write("Windows/x.dll", "x");
    device.mkdir("a/b/c");
    // Gives the link "win" something to lead to once it stands in "a/b/c", where "../../Windows"
    // means "a/Windows".
    device.mkdir("a/Windows");
    device.mkdir("a/.device");  // a plain folder: only the root's ".device" is the device's state
    std::filesystem::create_symlink("../../Windows", device.root() / "a/b/win");  // the root's "Windows"
    std::filesystem::create_symlink("../.device", device.root() / "a/b/state");   // "a/.device"
    // The rows run in order on one tree: "win" must survive the refused move of the first row to
    // be moved by the third.
    struct Case {
        const char16_t* from;
        const char16_t* to;
        bool moves;
        const char* linkAfter;  // where the link is afterwards
    } cases[] = {
            {u"\\a\\b\\win", u"\\a\\win", false, "a/b/win"},         // "../../Windows" from "a" climbs above the root
            {u"\\a\\b\\state", u"\\a\\state", false, "a/b/state"},   // "../.device" from "a" is the state folder
            {u"\\a\\b\\win", u"\\a\\b\\c\\win", true, "a/b/c/win"},  // "a/Windows": still inside
    };
    for (const auto& c : cases) {
        // Cleared so that the denial of one row cannot stand in for the error of the next.
        SetLastError(0);
        EXPECT_EQ(MoveFileW(c.from, c.to), c.moves) << c.linkAfter;
        if (!c.moves) {
            EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED) << c.linkAfter;
        }
        // Looks at the link and not at its target; after a refused move it must still be in its
        // old place.
        EXPECT_TRUE(std::filesystem::is_symlink(device.root() / c.linkAfter)) << c.linkAfter;
    }
    // The move keeps the link's text as it is, so a relative link may mean another target in its
    // new folder. That is why the move is judged by the new place.
    EXPECT_EQ(std::filesystem::read_symlink(device.root() / "a/b/c/win"), "../../Windows");
}
