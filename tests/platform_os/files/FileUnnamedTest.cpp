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
    ASSERT_TRUE(platform::nameUnnamedFile(file, u"\\App\\new.dat"));
    EXPECT_FALSE(platform::nameUnnamedFile(file, u"\\App\\second.dat")) << "a named file is not named twice";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(DeleteFileW(u"\\App\\new.dat")) << "the handle keeps its share mode";
    CloseHandle(file);
    EXPECT_EQ(device.read("App/new.dat"), "whole content");
    EXPECT_EQ(GetFileAttributesW(u"\\App\\new.dat"), static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL));

    HANDLE dropped = platform::createUnnamedFile(u"\\App\\dropped.dat");
    ASSERT_NE(dropped, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(writeAll(dropped, "partial"));
    CloseHandle(dropped);
    EXPECT_EQ(unnamedTestEntries(device.host("App")), 1u) << "an unnamed file goes with its handle";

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
