// A device whose profile gives a folder little free space: writes that would grow its files past
// that space fail with ERROR_DISK_FULL and write nothing, while rewriting bytes already there and
// writing elsewhere go on.
#include <gtest/gtest.h>

#include <string>

#include "common/TempDeviceRoot.h"
#include "platform/os/files/FileApi.h"

namespace {

HANDLE openForWrite(const char16_t* path, DWORD disposition)
{
    return CreateFileW(path, GENERIC_WRITE, 0, nullptr, disposition, 0, nullptr);
}

bool writeBytes(HANDLE file, size_t count, DWORD* written = nullptr)
{
    const std::string bytes(count, 'x');
    DWORD done = 0;
    const BOOL ok = WriteFile(file, bytes.data(), static_cast<DWORD>(count), &done, nullptr);
    if (written)
        *written = done;
    return ok == TRUE;
}

ULONGLONG freeBytesOf(const char16_t* path)
{
    ULARGE_INTEGER available {};
    EXPECT_TRUE(GetDiskFreeSpaceExW(path, &available, nullptr, nullptr));
    return available.QuadPart;
}

}  // namespace

TEST(DiskFull, WritesStopAtTheFreeSpaceOfTheProfile)
{
    TempDeviceRoot device;
    device.mkdir("Storage Card");
    device.mkdir("Windows");
    device.profile("[DiskSpace]\n\\Storage Card=1000,2000000\n");

    HANDLE file = openForWrite(u"\\Storage Card\\a.bin", CREATE_NEW);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(writeBytes(file, 600));
    EXPECT_EQ(freeBytesOf(u"\\Storage Card"), 400u);

    DWORD written = 99;
    SetLastError(0);
    EXPECT_FALSE(writeBytes(file, 401, &written));
    EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
    EXPECT_EQ(written, 0u);

    // Rewriting what is there takes no space; filling exactly to the end still fits.
    ASSERT_NE(SetFilePointer(file, 0, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
    EXPECT_TRUE(writeBytes(file, 600));
    EXPECT_TRUE(writeBytes(file, 400));
    EXPECT_EQ(freeBytesOf(u"\\Storage Card"), 0u);
    CloseHandle(file);
    EXPECT_EQ(device.read("Storage Card/a.bin").size(), 1000u);

    HANDLE other = openForWrite(u"\\Storage Card\\b.bin", CREATE_NEW);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    SetLastError(0);
    EXPECT_FALSE(writeBytes(other, 1));
    EXPECT_EQ(GetLastError(), ERROR_DISK_FULL) << "another file of the same folder finds it full too";
    CloseHandle(other);

    HANDLE elsewhere = openForWrite(u"\\Windows\\c.bin", CREATE_NEW);
    ASSERT_NE(elsewhere, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(writeBytes(elsewhere, 5000)) << "folders no key covers have the host's space";
    CloseHandle(elsewhere);
}
