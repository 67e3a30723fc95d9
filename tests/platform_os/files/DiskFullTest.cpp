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

// The host keeps the hole of a write beyond a file's end sparse; the device fills it. Such a write
// must fit in the free space (the host's where the profile names no folder) or fails as on a full
// device, writing nothing; a smaller hole is written as before.
TEST(DiskFull, AWriteBeyondTheEndMustFitTheFreeSpace)
{
    const struct {
        const char* name;
        const char* profile;
        const char16_t* path;
        ULONGLONG profileFree;  // 0: the host's free space
    } cases[] = {
            {"no free-space keys", "", u"\\Windows\\sparse.bin", 0},
            {"a folder no key names", "[DiskSpace]\n\\Storage Card=100000,2000000\n", u"\\Windows\\sparse.bin", 0},
            {"a folder of the profile", "[DiskSpace]\n\\Storage Card=100000,2000000\n", u"\\Storage Card\\sparse.bin",
             100000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDeviceRoot device;
        device.mkdir("Storage Card");
        device.mkdir("Windows");
        device.profile(c.profile);
        // Beyond the host's free space by half of it again: other test programs free gigabytes
        // on the same host while this one runs.
        const ULONGLONG hostFree = c.profileFree ? 0 : freeBytesOf(u"\\Windows");
        const ULONGLONG beyond = c.profileFree ? c.profileFree + 1 : hostFree + hostFree / 2 + (1u << 20);
        HANDLE file = openForWrite(c.path, CREATE_NEW);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        LARGE_INTEGER far {};
        far.QuadPart = static_cast<LONGLONG>(beyond);
        ASSERT_TRUE(SetFilePointerEx(file, far, nullptr, FILE_BEGIN));
        DWORD written = 99;
        SetLastError(0);
        EXPECT_FALSE(writeBytes(file, 1, &written));
        EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
        EXPECT_EQ(written, 0u);
        EXPECT_EQ(GetFileSize(file, nullptr), 0u);

        // A hole that fits, reached from the current place or from the end.
        LARGE_INTEGER near {};
        near.QuadPart = 4096;
        ASSERT_TRUE(SetFilePointerEx(file, near, nullptr, FILE_BEGIN));
        EXPECT_TRUE(writeBytes(file, 1));
        ASSERT_TRUE(SetFilePointerEx(file, near, nullptr, FILE_END));
        EXPECT_TRUE(writeBytes(file, 1));
        EXPECT_EQ(GetFileSize(file, nullptr), 8194u);
        // Beyond again from the end, and the write after the failure still fails.
        ASSERT_TRUE(SetFilePointerEx(file, far, nullptr, FILE_END));
        EXPECT_FALSE(writeBytes(file, 1));
        EXPECT_FALSE(writeBytes(file, 1));
        EXPECT_EQ(GetFileSize(file, nullptr), 8194u);
        CloseHandle(file);
    }
}
