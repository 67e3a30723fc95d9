// Files written without a name and named once whole: nothing shows before the name is given, a
// name is never taken from an entry that stands, and a handle of a named file cannot be named
// again.
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "common/TempDeviceRoot.h"
#include "platform/os/files/FileApi.h"
#include "platform/os/internal/FolderIndex.h"

namespace {

bool writeAll(HANDLE file, const std::string& text)
{
    DWORD written = 0;
    return WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) && written == text.size();
}

size_t unnamedTestEntries(const std::filesystem::path& folder)
{
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder))
        ++count;
    return count;
}

// False where the file system under the device root makes no unnamed files (an overlay file
// system of an older kernel): the device then writes files under a temporary name instead.
bool hostMakesUnnamedFiles()
{
    const TempDeviceRoot device;
    HANDLE probe = platform::createUnnamedFile(u"\\probe");
    if (probe == INVALID_HANDLE_VALUE)
        return GetLastError() != ERROR_NOT_SUPPORTED;
    CloseHandle(probe);
    return true;
}

constexpr const char* kNoUnnamedFiles = "the host's file system makes no unnamed files";

}  // namespace

TEST(UnnamedFile, ShowsOnlyOnceNamedAndGoesWithItsHandleOtherwise)
{
    if (!hostMakesUnnamedFiles())
        GTEST_SKIP() << kNoUnnamedFiles;
    TempDeviceRoot device;
    device.mkdir("App");
    HANDLE file = platform::createUnnamedFile(u"\\App\\new.dat");
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << GetLastError();
    ASSERT_TRUE(writeAll(file, "whole content"));
    EXPECT_EQ(unnamedTestEntries(device.host("App")), 0u) << "nothing shows while the file is written";
    device.write("App/TAKEN.DAT", "theirs");
    EXPECT_FALSE(platform::nameUnnamedFile(file, u"\\App\\taken.dat"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    ASSERT_TRUE(platform::nameUnnamedFile(file, u"\\App\\new.dat")) << "a name refused leaves the file to be named";
    EXPECT_FALSE(platform::nameUnnamedFile(file, u"\\App\\second.dat")) << "a named file is not named twice";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(DeleteFileW(u"\\App\\new.dat")) << "the handle keeps its share mode";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_FALSE(MoveFileW(u"\\App\\new.dat", u"\\App\\moved.dat"));
    for (const DWORD share : {DWORD {FILE_SHARE_READ}, DWORD {FILE_SHARE_READ | FILE_SHARE_WRITE}}) {
        HANDLE reader = CreateFileW(u"\\App\\new.dat", GENERIC_READ, share, nullptr, OPEN_EXISTING, 0, nullptr);
        EXPECT_EQ(reader != INVALID_HANDLE_VALUE, (share & FILE_SHARE_WRITE) != 0) << "a reader shares the writing";
        if (reader != INVALID_HANDLE_VALUE)
            CloseHandle(reader);
    }
    CloseHandle(file);
    EXPECT_EQ(device.read("App/new.dat"), "whole content");
    EXPECT_EQ(GetFileAttributesW(u"\\App\\new.dat"), static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL));

    HANDLE dropped = platform::createUnnamedFile(u"\\App\\dropped.dat");
    ASSERT_NE(dropped, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(writeAll(dropped, "partial"));
    CloseHandle(dropped);
    EXPECT_EQ(unnamedTestEntries(device.host("App")), 2u) << "an unnamed file goes with its handle";

    HANDLE named = CreateFileW(u"\\App\\other.dat", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(named, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(platform::nameUnnamedFile(named, u"\\App\\link.dat")) << "no second name for a file that has one";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    CloseHandle(named);
}

TEST(UnnamedFile, NeverTakesANameThatStandsNorLeavesTheRoot)
{
    if (!hostMakesUnnamedFiles())
        GTEST_SKIP() << kNoUnnamedFiles;
    struct Case {
        const char* what;
        const char16_t* path;
        std::function<void(TempDeviceRoot&)> arrange;
        DWORD createError;  // 0: the file is made
        DWORD nameError;    // 0: the name is given
    } cases[] = {
            {"a new name", u"\\App\\a.txt", [](TempDeviceRoot&) {}, 0, 0},
            {"a file stands", u"\\App\\a.txt", [](TempDeviceRoot& d) { d.write("App/a.txt", "old"); }, 0,
             ERROR_ALREADY_EXISTS},
            {"its name in another case", u"\\App\\a.txt", [](TempDeviceRoot& d) { d.write("App/A.TXT", "old"); }, 0,
             ERROR_ALREADY_EXISTS},
            {"a folder stands", u"\\App\\a.txt", [](TempDeviceRoot& d) { d.mkdir("App/a.txt"); }, 0,
             ERROR_ALREADY_EXISTS},
            {"a link to nowhere stands", u"\\App\\a.txt",
             [](TempDeviceRoot& d) { std::filesystem::create_symlink("missing", d.host("App/a.txt")); }, 0,
             ERROR_ALREADY_EXISTS},
            {"a link out of the root stands", u"\\App\\a.txt",
             [](TempDeviceRoot& d) { std::filesystem::create_symlink("/tmp", d.host("App/a.txt")); },
             ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED},
            {"the folder is missing", u"\\Missing\\a.txt", [](TempDeviceRoot&) {}, ERROR_PATH_NOT_FOUND,
             ERROR_PATH_NOT_FOUND},
            {"a folder leading out of the root", u"\\Out\\a.txt",
             [](TempDeviceRoot& d) { std::filesystem::create_symlink("/tmp", d.host("Out")); }, ERROR_ACCESS_DENIED,
             ERROR_ACCESS_DENIED},
            {"a folder's name", u"\\App\\", [](TempDeviceRoot&) {}, ERROR_INVALID_NAME, ERROR_INVALID_NAME},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDeviceRoot device;
        device.mkdir("App");
        c.arrange(device);
        const auto before = unnamedTestEntries(device.host("App"));
        HANDLE file = platform::createUnnamedFile(c.path);
        EXPECT_EQ(file == INVALID_HANDLE_VALUE ? GetLastError() : 0u, c.createError);
        // Where the path cannot hold the file, one made in the folder cannot take its name either.
        HANDLE made = file != INVALID_HANDLE_VALUE ? file : platform::createUnnamedFile(u"\\App\\other.txt");
        ASSERT_NE(made, INVALID_HANDLE_VALUE);
        ASSERT_TRUE(writeAll(made, "new"));
        const BOOL named = platform::nameUnnamedFile(made, c.path);
        EXPECT_EQ(named ? 0u : GetLastError(), c.nameError);
        CloseHandle(made);
        EXPECT_EQ(unnamedTestEntries(device.host("App")), before + (named ? 1 : 0));
        if (c.nameError == ERROR_ALREADY_EXISTS && std::filesystem::is_regular_file(device.host("App/a.txt"))) {
            EXPECT_EQ(device.read("App/a.txt"), "old");
        }
        if (named) {
            EXPECT_EQ(device.read("App/a.txt"), "new");
        }
    }
}

// An entry that appears at the name between the walk and the link keeps its place.
TEST(UnnamedFile, AnEntryMadeAtTheNameMeanwhileIsNotReplaced)
{
    if (!hostMakesUnnamedFiles())
        GTEST_SKIP() << kNoUnnamedFiles;
    TempDeviceRoot device;
    device.mkdir("App");
    HANDLE file = platform::createUnnamedFile(u"\\App\\a.txt");
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(writeAll(file, "new"));
    platform::setResolveHookForTests([&](const std::filesystem::path&) {
        if (!device.exists("App/a.txt"))
            device.write("App/a.txt", "theirs");
    });
    const BOOL named = platform::nameUnnamedFile(file, u"\\App\\a.txt");
    platform::setResolveHookForTests(nullptr);
    EXPECT_FALSE(named);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    CloseHandle(file);
    EXPECT_EQ(device.read("App/a.txt"), "theirs");
}

// The folder a file is made in is found from what the host's notifications last told: a file of
// a folder made or replaced on the host since still goes where its path leads when it is named,
// and a file made and named in a folder the index follows costs one read of the notifications.
TEST(UnnamedFile, GoesWhereItsPathLeadsWhenNamedAndReadsTheNotificationsOnce)
{
    if (!hostMakesUnnamedFiles())
        GTEST_SKIP() << kNoUnnamedFiles;
    TempDeviceRoot device;
    device.mkdir("Product/App");
    const auto writeNamed = [](const std::u16string& path, const std::string& text) {
        HANDLE file = platform::createUnnamedFile(path.c_str());
        if (file == INVALID_HANDLE_VALUE)
            return false;
        const bool named = writeAll(file, text) && platform::nameUnnamedFile(file, path.c_str());
        CloseHandle(file);
        return named;
    };
    ASSERT_TRUE(writeNamed(u"\\Product\\App\\first.dat", "1"));  // the folders on the way are followed
    ASSERT_TRUE(writeNamed(u"\\Product\\listed.dat", "0"));        // and the names of "Product" held

    std::filesystem::rename(device.host("Product/App"), device.host("Product/Old"));
    device.mkdir("Product/App");
    ASSERT_TRUE(writeNamed(u"\\Product\\App\\second.dat", "2"));
    EXPECT_EQ(device.read("Product/App/second.dat"), "2") << "the folder now at the path";
    EXPECT_FALSE(device.exists("Product/Old/second.dat"));

    device.mkdir("Product/New");
    ASSERT_TRUE(writeNamed(u"\\Product\\New\\third.dat", "3")) << GetLastError();
    EXPECT_EQ(device.read("Product/New/third.dat"), "3");
    ASSERT_TRUE(writeNamed(u"\\Product\\App\\fourth.dat", "4"));

    constexpr int kFiles = 50;
    const std::uint64_t reads = platform::notificationReadsForTests();
    for (int i = 0; i < kFiles; ++i)
        ASSERT_TRUE(writeNamed(u"\\Product\\New\\f" + std::u16string(1, u'a' + i % 26) +
                                       std::u16string(1, u'a' + i / 26) + u".dat",
                               "x"));
    EXPECT_EQ(platform::notificationReadsForTests() - reads, std::uint64_t {kFiles});
    EXPECT_EQ(unnamedTestEntries(device.host("Product/New")), kFiles + 1u);
}
