/*
 * Checks read-only file mappings through the Win32-style calls: a handle from CreateFileW goes to
 * CreateFileMappingW, and the mapping to MapViewOfFile. The first test follows one view past the
 * closing of both handles and the shrinking and deletion of its file, until it is unmapped. The
 * second maps a slice of a ten-byte file and then goes through requests that must fail. A refusal
 * is a null result plus an error code, so GetLastError has to be read before another call can
 * change it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/TempDeviceRoot.h"
#include "platform/os/files/FileApi.h"

TEST(FileMapping, ViewStaysReadableWhenTheFileShrinksOrGoes)
{
    TempDeviceRoot device;
    // Large enough to span many memory pages. In a plain shared host mapping, touching pages
    // wholly past the end of a shrunken file raises SIGBUS, which a file of a few bytes would not
    // show.
    const std::string content(100000, 'k');
    device.write("big.bin", content);
    HANDLE file = CreateFileW(u"\\big.bin", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    ASSERT_NE(mapping, nullptr);
    const auto* view = static_cast<const char*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0));
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(CloseHandle(mapping));  // the view outlives its mapping handle
    CloseHandle(file);

    // Shrinks the file on the host, not through the device calls. Bytes 10 to 99999 are then gone
    // from the file, yet the view must still show them.
    std::filesystem::resize_file(device.root() / "big.bin", 10);
    EXPECT_EQ(std::string(view, content.size()), content);
    ASSERT_TRUE(DeleteFileW(u"\\big.bin"));
    EXPECT_EQ(view[content.size() - 1], 'k');
    EXPECT_TRUE(UnmapViewOfFile(view));
    // The same address again: the first call ended the view, so the pointer no longer names one.
    EXPECT_FALSE(UnmapViewOfFile(view));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(FileMapping, ViewsOfAPartAndRefusals)
{
    TempDeviceRoot device;
    device.write("f.bin", "0123456789");
    device.write("empty.bin", "");
    HANDLE file = CreateFileW(u"\\f.bin", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    ASSERT_NE(mapping, nullptr);
    // Offset 4 and length 3 give bytes 4 to 6, "456". The offset need not be a multiple of the
    // allocation granularity, as it must on Windows.
    const auto* part = static_cast<const char*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 4, 3));
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(std::string(part, 3), "456");
    // Length 0 means up to the end, and from offset 10 of ten bytes nothing is left to map.
    EXPECT_EQ(MapViewOfFile(mapping, FILE_MAP_READ, 0, 10, 0), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // 8 + 3 = 11, one byte past the end: the view is refused, not shortened to two bytes.
    EXPECT_EQ(MapViewOfFile(mapping, FILE_MAP_READ, 0, 8, 3), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_TRUE(UnmapViewOfFile(part));
    CloseHandle(mapping);

    // Reading the content for the mapping does not move the file's position.
    char byte = 0;
    DWORD got = 0;
    ASSERT_TRUE(ReadFile(file, &byte, 1, &got, nullptr));
    EXPECT_EQ(byte, '0');

    struct Case {
        DWORD protect;
        // 0 takes the size of the file.
        DWORD sizeLow;
        DWORD error;
    } cases[] = {
            {PAGE_READWRITE, 0, ERROR_NOT_SUPPORTED},
            {PAGE_WRITECOPY, 0, ERROR_NOT_SUPPORTED},
            {PAGE_READONLY, 11, ERROR_INVALID_PARAMETER},  // beyond the file
    };
    for (const auto& c : cases) {
        // Cleared because the first two rows expect the same code, so one left by the first could
        // pass for the second's.
        SetLastError(0);
        EXPECT_EQ(CreateFileMappingW(file, nullptr, c.protect, 0, c.sizeLow, nullptr), nullptr);
        EXPECT_EQ(GetLastError(), c.error);
    }
    // Has to come before the writer below: this handle shares reading only, so opening the file
    // for writing would conflict with it.
    CloseHandle(file);
    EXPECT_EQ(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READONLY, 0, 16, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);

    HANDLE empty = CreateFileW(u"\\empty.bin", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(CreateFileMappingW(empty, nullptr, PAGE_READONLY, 0, 0, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    CloseHandle(empty);
    // A handle opened for writing alone cannot back a mapping that is to be read.
    HANDLE writer = CreateFileW(u"\\f.bin", GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(CreateFileMappingW(writer, nullptr, PAGE_READONLY, 0, 0, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    CloseHandle(writer);
}
