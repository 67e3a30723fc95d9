// Moving a file into the place of another in one step, and the cases where the device refuses it.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "common/TempDeviceRoot.h"
#include "platform/os/files/FileApi.h"

// Each row starts from a fresh root where "a.txt" holds "old" and "b.tmp" holds "new", changes the
// target's state, and moves the second over the first. Result, error code, target and source are
// then checked together, so a refusal that had already touched either file would show.
TEST(MoveFileEx, ReplacesAFileInOneStepOrRefuses)
{
    struct Case {
        const char* what;
        DWORD flags;
        // Runs after both files are written and before the move, so a row may remove the target or
        // change its attributes.
        std::function<void(TempDeviceRoot&)> arrange;
        BOOL result;
        DWORD error;
        const char* target;  // what "a.txt" holds afterwards ("" when it is a folder)
    } cases[] = {
            {"replaces", MOVEFILE_REPLACE_EXISTING, [](TempDeviceRoot&) {}, TRUE, 0, "new"},
            {"without the flag keeps the target", 0, [](TempDeviceRoot&) {}, FALSE, ERROR_ALREADY_EXISTS, "old"},
            {"a read-only target", MOVEFILE_REPLACE_EXISTING,
             [](TempDeviceRoot&) { SetFileAttributesW(u"\\A.TXT", FILE_ATTRIBUTE_READONLY); }, FALSE,
             ERROR_ACCESS_DENIED, "old"},
            {"a missing target is a move", MOVEFILE_REPLACE_EXISTING, [](TempDeviceRoot&) { DeleteFileW(u"\\a.txt"); },
             TRUE, 0, "new"},
            {"a folder in the target's place", MOVEFILE_REPLACE_EXISTING,
             [](TempDeviceRoot& device) {
                 // The file has to go first, since a folder cannot be made under a name that a
                 // file holds.
                 DeleteFileW(u"\\a.txt");
                 device.mkdir("a.txt");
             },
             FALSE, ERROR_ACCESS_DENIED, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDeviceRoot device;
        device.write("a.txt", "old");
        device.write("b.tmp", "new");
        c.arrange(device);
        // The arranging step calls the same API and may leave a code behind. With it cleared, the
        // rows expecting 0 show that a successful move leaves no error.
        SetLastError(0);
        EXPECT_EQ(MoveFileExW(u"\\b.tmp", u"\\a.txt", c.flags), c.result);
        EXPECT_EQ(GetLastError(), c.error);
        if (*c.target != '\0')
            EXPECT_EQ(device.read("a.txt"), c.target);
        else
            EXPECT_TRUE(std::filesystem::is_directory(device.host("a.txt")));
        // The source goes only when the move succeeds; after a refusal it must still be there for
        // another try.
        EXPECT_EQ(device.exists("b.tmp"), c.result == FALSE);
    }
}

TEST(MoveFileEx, DoesNotReplaceAFileHeldOpenWithoutDeleteSharing)
{
    TempDeviceRoot device;
    device.write("a.txt", "old");
    device.write("b.tmp", "new");
    // Shares reading but not deletion, and replacing a file counts as deleting it.
    HANDLE held = CreateFileW(u"\\a.txt", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(MoveFileExW(u"\\b.tmp", u"\\a.txt", MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    CloseHandle(held);
    // The same call now succeeds, so the open handle was all that stood in the way.
    EXPECT_TRUE(MoveFileExW(u"\\b.tmp", u"\\a.txt", MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(device.read("a.txt"), "new");
}
