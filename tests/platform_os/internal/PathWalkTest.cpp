#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <system_error>

#include "common/DeviceRootScope.h"
#include "common/TempDeviceRoot.h"
#include "platform/base/WinError.h"
#include "platform/os/files/FileApi.h"
#include "platform/os/internal/PathWalk.h"

namespace fs = std::filesystem;

namespace {

// CREATE_NEW of a small file: "made", or the error.
std::string createNew(const std::u16string& devicePath)
{
    const HANDLE file = CreateFileW(devicePath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return "refused " + std::to_string(GetLastError());
    CloseHandle(file);
    return "made";
}

// A host folder beside the device root, removed with the object.
struct Beside {
    fs::path path;
    Beside(const TempDeviceRoot& device, const char* suffix) : path(device.root().string() + suffix) { }
    ~Beside()
    {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

// A change the host makes on the way to a folder where files are being created, and how the next
// file's creation then ends.
struct ChangeOnTheWay {
    const char* what;
    std::function<void(const TempDeviceRoot&, const fs::path& beside)> change;
    std::string outcome;   // "made", or "refused" and the error
    std::string landedIn;  // the folder below the root that then holds "new.txt", if any
};

}  // namespace

// Files are created one after another in "\A\b" (the host folder "a/b", found without regard to
// case), so that the walks after the first start at the folders the first one kept. Then the host
// changes something on the way, and the next file must land where a walk from the root puts it.
TEST(PathWalk, KeptFoldersServeOnlyWhileNothingOnTheWayChanged)
{
    const ChangeOnTheWay cases[] = {  // the next file: "\A\b\new.txt"
            {"nothing", [](const TempDeviceRoot&, const fs::path&) {}, "made", "a/b"},
            {"the folder moved away and another made in its place",
             [](const TempDeviceRoot& d, const fs::path&) {
                 fs::rename(d.host("a/b"), d.host("a/old"));
                 d.mkdir("a/b");
             },
             "made", "a/b"},
            {"a folder on the way moved away and another made in its place",
             [](const TempDeviceRoot& d, const fs::path&) {
                 fs::rename(d.host("a"), d.host("old"));
                 d.mkdir("a/b");
             },
             "made", "a/b"},
            {"a folder on the way moved away", [](const TempDeviceRoot& d,
                                                  const fs::path&) { fs::rename(d.host("a"), d.host("old")); },
             "refused 3", ""},
            {"a case variant of a folder on the way made", [](const TempDeviceRoot& d, const fs::path&) { d.mkdir("A/b"); },
             "made", "A/b"},
            {"a link out of the root in place of a folder on the way",
             [](const TempDeviceRoot& d, const fs::path& beside) {
                 fs::create_directories(beside / "b");
                 fs::rename(d.host("a"), d.host("old"));
                 fs::create_directory_symlink(beside, d.host("a"));
             },
             "refused 5", ""},
            {"a link within the root in place of the folder",
             [](const TempDeviceRoot& d, const fs::path&) {
                 d.mkdir("c");
                 fs::rename(d.host("a/b"), d.host("a/old"));
                 fs::create_directory_symlink("../c", d.host("a/b"));
             },
             "made", "c"},
            {"the device root replaced by another folder",
             [](const TempDeviceRoot& d, const fs::path& beside) {
                 fs::rename(d.root(), beside);
                 d.mkdir("a/b");
             },
             "made", "a/b"},
    };
    for (const ChangeOnTheWay& c : cases) {
        SCOPED_TRACE(c.what);
        TempDeviceRoot device;
        const Beside beside(device, "-beside");
        device.mkdir("a/b");
        ASSERT_EQ(createNew(u"\\A\\b\\first.txt"), "made");  // the device's state folder made too
        // A folder on the way changed a moment ago (a sibling made, as when a product's folders
        // are made one after another): the next walk starts at the root and keeps its folders
        // at once.
        device.mkdir("a/sibling");
        ASSERT_EQ(createNew(u"\\A\\b\\next.txt"), "made");
        const std::uint64_t before = platform::chainedWalksForTests();
        ASSERT_EQ(createNew(u"\\A\\b\\second.txt"), "made");
        ASSERT_GT(platform::chainedWalksForTests(), before) << "the second file's walk began at the root";

        c.change(device, beside.path);
        EXPECT_EQ(createNew(u"\\A\\b\\new.txt"), c.outcome);
        if (!c.landedIn.empty()) {
            EXPECT_TRUE(device.exists(c.landedIn + "/new.txt"));
        }
        for (const char* stale : {"a/old/new.txt", "old/b/new.txt"})
            EXPECT_FALSE(device.exists(stale)) << stale;
        EXPECT_FALSE(fs::exists(beside.path / "b/new.txt"));
        EXPECT_FALSE(fs::exists(beside.path / "a/b/new.txt"));
    }
}

// Files are created in "\A\b", then in its sibling "\A\c" (as a product's folders are filled one
// after another): the walk into the sibling begins at the kept folder "a" above both, and only
// while nothing on the way to it changed.
TEST(PathWalk, AWalkIntoASiblingFolderBeginsAtTheKeptFoldersAboveIt)
{
    const ChangeOnTheWay cases[] = {  // the next file: "\A\c\new.txt"
            {"nothing", [](const TempDeviceRoot&, const fs::path&) {}, "made", "a/c"},
            {"the folder above moved away and another made in its place",
             [](const TempDeviceRoot& d, const fs::path&) {
                 fs::rename(d.host("a"), d.host("old"));
                 d.mkdir("a/c");
             },
             "made", "a/c"},
            {"a link out of the root in place of the folder above",
             [](const TempDeviceRoot& d, const fs::path& beside) {
                 fs::create_directories(beside / "c");
                 fs::rename(d.host("a"), d.host("old"));
                 fs::create_directory_symlink(beside, d.host("a"));
             },
             "refused 5", ""},
            {"a link out of the root in place of the sibling",
             [](const TempDeviceRoot& d, const fs::path& beside) {
                 fs::create_directories(beside);
                 fs::rename(d.host("a/c"), d.host("a/oldc"));
                 fs::create_directory_symlink(beside, d.host("a/c"));
             },
             "refused 5", ""},
    };
    for (const ChangeOnTheWay& c : cases) {
        SCOPED_TRACE(c.what);
        TempDeviceRoot device;
        const Beside beside(device, "-beside");
        device.mkdir("a/b");
        device.mkdir("a/c");
        ASSERT_EQ(createNew(u"\\A\\b\\first.txt"), "made");
        ASSERT_EQ(createNew(u"\\A\\b\\second.txt"), "made");
        const std::uint64_t before = platform::chainedWalksForTests();
        ASSERT_EQ(createNew(u"\\A\\c\\first.txt"), "made");
        ASSERT_EQ(createNew(u"\\A\\b\\third.txt"), "made");
        EXPECT_EQ(platform::chainedWalksForTests() - before, 2u) << "a walk into a sibling began at the root";

        c.change(device, beside.path);
        EXPECT_EQ(createNew(u"\\A\\c\\new.txt"), c.outcome);
        if (!c.landedIn.empty()) {
            EXPECT_TRUE(device.exists(c.landedIn + "/new.txt"));
        }
        for (const char* stale : {"old/c/new.txt", "a/oldc/new.txt"})
            EXPECT_FALSE(device.exists(stale)) << stale;
        EXPECT_FALSE(fs::exists(beside.path / "new.txt"));
        EXPECT_FALSE(fs::exists(beside.path / "c/new.txt"));
    }
}

// The device root "dev" inside a folder "outer" of the test's own: files are made one after
// another in "\A\b", then the host changes the root's path above the root, and the next file must
// land where a walk from the root's path puts it. While nothing above the root changes, the kept
// folders serve without a look at the root's place.
TEST(PathWalk, TheRootsPlaceIsLookedAtAgainOnlyAfterAFolderAboveItChanged)
{
    using Change = std::function<void(const fs::path& outer, const fs::path& other)>;
    struct Case {
        const char* what;
        Change change;
        std::string outcome;   // of creating "\A\b\new.txt"
        std::string landedIn;  // the host folder, relative to the test's folder, holding "new.txt"
    } cases[] = {
            {"nothing", [](const fs::path&, const fs::path&) {}, "made", "outer/dev/a/b"},
            {"the outer folder moved away and another made in its place",
             [](const fs::path& outer, const fs::path&) {
                 fs::rename(outer, outer.string() + ".old");
                 fs::create_directories(outer / "dev/a/b");
             },
             "made", "outer/dev/a/b"},
            {"the outer folder moved away", [](const fs::path& outer,
                                               const fs::path&) { fs::rename(outer, outer.string() + ".old"); },
             "refused 2", ""},
            {"the root replaced by a link to another folder",
             [](const fs::path& outer, const fs::path& other) {
                 fs::rename(outer / "dev", outer / "dev.old");
                 fs::create_directories(other / "a/b");
                 fs::create_directory_symlink(other, outer / "dev");
             },
             "made", "other/a/b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDeviceRoot test("kxroot");  // only its folder: the device lives below it
        const fs::path outer = test.root() / "outer";
        const fs::path other = test.root() / "other";
        fs::create_directories(outer / "dev/a/b");
        const DeviceRootScope scope(outer / "dev");
        ASSERT_EQ(createNew(u"\\A\\b\\first.txt"), "made");
        fs::create_directory(outer / "dev/a/sibling");  // see KeptFoldersServeOnlyWhileNothingOnTheWayChanged
        ASSERT_EQ(createNew(u"\\A\\b\\next.txt"), "made");
        ASSERT_EQ(createNew(u"\\A\\b\\second.txt"), "made");
        const std::uint64_t looks = platform::rootLooksForTests();
        constexpr int kFiles = 100;
        for (int i = 0; i < kFiles; ++i)
            ASSERT_EQ(createNew(u"\\A\\b\\f" + std::u16string(1, static_cast<char16_t>(u'0' + i % 10)) +
                                std::u16string(1, static_cast<char16_t>(u'0' + i / 10))),
                      "made");
        // Other programs' temporary folders come and go beside the test's folder meanwhile.
        EXPECT_LT(platform::rootLooksForTests() - looks, std::uint64_t {kFiles / 2});

        c.change(outer, other);
        EXPECT_EQ(createNew(u"\\A\\b\\new.txt"), c.outcome);
        if (!c.landedIn.empty()) {
            EXPECT_TRUE(fs::exists(test.root() / c.landedIn / "new.txt"));
        }
        for (const char* stale : {"outer.old/dev/a/b/new.txt", "outer/dev.old/a/b/new.txt"})
            EXPECT_FALSE(fs::exists(test.root().string() + "/" + stale)) << stale;
    }
}
