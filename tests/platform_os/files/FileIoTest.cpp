/*
 * Checks what an open handle can do: read, write, seek, cut the file, flush, and set or read its
 * times. The tests create files in a temporary root and work through handles, whose access rights
 * and position decide each result. Reads and writes share one position per handle, so the order of
 * calls matters within a test. Output variables are often preset to a wrong value, so that an
 * expected zero proves the call wrote it.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/TempDeviceRoot.h"
#include "platform/os/files/FileApi.h"
#include "platform/os/system/SystemApi.h"

namespace {

// Other handles may read the file meanwhile but not write it.
HANDLE openRW(const char16_t* path, DWORD disposition)
{
    return CreateFileW(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, disposition, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
}

// The cast must come before the shift: shifting a 32-bit value by 32 is undefined. High 1 and low
// 2 give 4294967298.
ULONGLONG value(const FILETIME& t)
{
    return (static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
}

}  // namespace

TEST(FileIo, ReadsWhatWasWrittenAndReadsZeroBytesAtTheEnd)
{
    TempDeviceRoot device;
    HANDLE h = openRW(u"\\data.bin", CREATE_ALWAYS);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(h, "hello", 5, &written, nullptr));
    EXPECT_EQ(written, 5u);
    // The write left the position at 5, so without this the read would start at the end and return
    // nothing.
    EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_BEGIN), 0u);
    char buffer[16] = {};
    DWORD got = 0;
    ASSERT_TRUE(ReadFile(h, buffer, sizeof buffer, &got, nullptr));
    EXPECT_EQ(std::string(buffer, got), "hello");
    got = 99;
    EXPECT_TRUE(ReadFile(h, buffer, sizeof buffer, &got, nullptr));  // at the end: success with 0 bytes
    EXPECT_EQ(got, 0u);
    DWORD high = 7;
    EXPECT_EQ(GetFileSize(h, &high), 5u);
    EXPECT_EQ(high, 0u);
    EXPECT_TRUE(FlushFileBuffers(h));
    CloseHandle(h);
    EXPECT_EQ(device.read("data.bin"), "hello");
    // On Windows, CreateFileW opens a folder only with FILE_FLAG_BACKUP_SEMANTICS.
    HANDLE folder = CreateFileW(u"\\", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                                nullptr);
    ASSERT_NE(folder, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(FlushFileBuffers(folder)) << "a folder's handle flushes its file system";
    CloseHandle(folder);
}

TEST(FileIo, AccessRightsOfTheHandleAreChecked)
{
    TempDeviceRoot device;
    device.write("f.txt", "abc");
    // Both handles share reading and writing; otherwise the second open would conflict with the
    // first and the rights could not be tested.
    HANDLE reader = CreateFileW(u"\\f.txt", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                nullptr);
    HANDLE writer = CreateFileW(u"\\f.txt", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                0, nullptr);
    char byte = 0;
    DWORD n = 0;
    EXPECT_FALSE(WriteFile(reader, "x", 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(SetEndOfFile(reader));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(ReadFile(writer, &byte, 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    CloseHandle(reader);
    CloseHandle(writer);
    // The value of a closed handle must be refused as invalid, before any question of rights.
    EXPECT_FALSE(ReadFile(reader, &byte, 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(FileIo, SeeksWith64BitPositionsAndRefusesNegativeOnes)
{
    TempDeviceRoot device;
    HANDLE h = openRW(u"\\big.bin", CREATE_ALWAYS);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // 5 GiB + 3: beyond 32 bits; the file stays sparse.
    LONG high = 1;
    // The high word counts 4 GiB units: 1 and 0x40000003 make 0x140000003.
    EXPECT_EQ(SetFilePointer(h, 0x40000003, &high, FILE_BEGIN), 0x40000003u);
    EXPECT_EQ(high, 1);
    EXPECT_EQ(GetLastError(), 0u);
    DWORD n = 0;
    ASSERT_TRUE(WriteFile(h, "z", 1, &n, nullptr));
    DWORD sizeHigh = 0;
    // One byte written at offset 0x140000003 makes the size 0x140000004, again split into two
    // halves.
    EXPECT_EQ(GetFileSize(h, &sizeHigh), 0x40000004u);
    EXPECT_EQ(sizeHigh, 1u);

    LARGE_INTEGER distance {};
    LARGE_INTEGER position {};
    distance.QuadPart = -1;
    ASSERT_TRUE(SetFilePointerEx(h, distance, &position, FILE_END));
    EXPECT_EQ(position.QuadPart, 0x140000003LL);
    char byte = 0;
    ASSERT_TRUE(ReadFile(h, &byte, 1, &n, nullptr));
    EXPECT_EQ(byte, 'z');

    // Without a high word a position beyond 32 bits cannot be reported and is refused.
    EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

    // Before the start: refused, the position stays.
    high = -1;
    // Both words together form one signed 64-bit distance, so high -1 and low -1 mean -1.
    EXPECT_EQ(SetFilePointer(h, -1, &high, FILE_BEGIN), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);
    // Without a high word the low one is itself signed, so this means -10 and not a position near
    // 4 GiB.
    EXPECT_EQ(SetFilePointer(h, -10, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);
    distance.QuadPart = 0;
    // Moving by zero only reports the position: one past the "z", untouched by the refused seeks.
    ASSERT_TRUE(SetFilePointerEx(h, distance, &position, FILE_CURRENT));
    EXPECT_EQ(position.QuadPart, 0x140000004LL);

    distance.QuadPart = 2;
    ASSERT_TRUE(SetFilePointerEx(h, distance, nullptr, FILE_BEGIN));
    // The file ends where the position stands, so the size drops from over 5 GiB to 2.
    ASSERT_TRUE(SetEndOfFile(h));
    EXPECT_EQ(GetFileSize(h, &sizeHigh), 2u);
    EXPECT_EQ(sizeHigh, 0u);
    // 7 is none of the three move methods.
    EXPECT_FALSE(SetFilePointerEx(h, distance, nullptr, 7));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    CloseHandle(h);
}

TEST(FileIo, SetsAndReadsFileTimes)
{
    TempDeviceRoot device;
    HANDLE h = openRW(u"\\t.txt", CREATE_ALWAYS);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // The third field is the weekday. Zero means Sunday, which this date was not, and the
    // conversion ignores it.
    SYSTEMTIME st {2009, 7, 0, 14, 12, 30, 45, 500};
    FILETIME when {};
    ASSERT_TRUE(SystemTimeToFileTime(&st, &when));
    FILETIME access = when;
    access.dwLowDateTime += 10000000;  // one second, no carry concerns for this value
    // A null creation time leaves that time unchanged; access and write times differ by a second,
    // so a mix-up of the two would show.
    ASSERT_TRUE(SetFileTime(h, nullptr, &access, &when));
    FILETIME created {}, accessed {}, written {};
    ASSERT_TRUE(GetFileTime(h, &created, &accessed, &written));
    EXPECT_EQ(value(written), value(when));
    EXPECT_EQ(value(accessed), value(access));
    // The creation time was not set here, so it can only be checked for being present.
    EXPECT_NE(value(created), 0u);
    CloseHandle(h);

    WIN32_FILE_ATTRIBUTE_DATA data {};
    // The write time must outlast the handle and be found by path, in another case.
    ASSERT_TRUE(GetFileAttributesExW(u"\\T.TXT", GetFileExInfoStandard, &data));
    EXPECT_EQ(value(data.ftLastWriteTime), value(when));

    HANDLE reader = CreateFileW(u"\\t.txt", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    // Setting times needs write access, which this handle lacks.
    EXPECT_FALSE(SetFileTime(reader, nullptr, nullptr, &when));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    CloseHandle(reader);
}
