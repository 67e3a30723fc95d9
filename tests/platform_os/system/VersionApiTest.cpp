/*
 * Checks the version calls on a tiny program image that TinyImage builds in memory and the test
 * writes into a temporary device root. The good image goes through the usual order: ask for the
 * size, read that many bytes, then query the block for its fixed record. The other tests change
 * fields of the image, hand over too small a buffer or name an absent file, and check both the
 * refusal and the error it leaves.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/TempDeviceRoot.h"
#include "platform/os/system/VersionApi.h"
#include "platform_os/system/TinyImage.h"

TEST(VersionInfo, ReadsTheFixedRecordOfAProgram)
{
    TempDeviceRoot device;
    device.write("Windows/app.exe", TinyImage().text());
    DWORD handle = 7;
    // The file was written as Windows/app.exe, so this also shows that paths match in any case.
    // The handle starts at 7 to show that it is set to 0.
    const DWORD size = GetFileVersionInfoSizeW(u"\\windows\\APP.exe", &handle);
    ASSERT_EQ(size, TinyImage::kBlockLength);
    EXPECT_EQ(handle, 0u);
    std::vector<uint8_t> data(size);
    ASSERT_TRUE(GetFileVersionInfoW(u"\\Windows\\app.exe", 0, size, data.data()));
    LPVOID fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(data.data(), u"\\", &fixed, &length));
    ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
    const auto* info = static_cast<const VS_FIXEDFILEINFO*>(fixed);
    // Each half packs two numbers, high word first: 0x00010002 is 1.2 and 0x00030004 is 3.4.
    EXPECT_EQ(info->dwFileVersionMS, 0x00010002u);
    EXPECT_EQ(info->dwFileVersionLS, 0x00030004u);
}

TEST(VersionInfo, RefusesBrokenImagesWithTheirReason)
{
    using Edit = std::function<void(TinyImage&)>;
    // Each edit damages an otherwise good image in one place. The offset 0xFFFFFFF0 tests for
    // wrapping sums: adding the 24 bytes up to the optional header gives 8 in 32 bits. A failed
    // walk from the type directory counts as a missing type, the other damage as a bad format.
    struct Case {
        const char* what;
        Edit edit;
        DWORD error;
    } cases[] = {
            {"not a program", [](TinyImage& i) { i.put16(0, 0x1234); }, ERROR_BAD_FORMAT},
            {"header offset past the end", [](TinyImage& i) { i.put32(0x3C, 0xFFFFFFF0u); }, ERROR_BAD_FORMAT},
            {"section table cut off", [](TinyImage& i) { i.put16(TinyImage::kPe + 6, 0xFFFF); }, ERROR_BAD_FORMAT},
            {"resource RVA in no section", [](TinyImage& i) { i.put32(TinyImage::kOptional + 96 + 16, 0x9000); },
             ERROR_BAD_FORMAT},
            {"no version type", [](TinyImage& i) { i.put32(TinyImage::kRsrc + 16, 3); }, ERROR_RESOURCE_TYPE_NOT_FOUND},
            {"directory entry far outside", [](TinyImage& i) { i.put32(TinyImage::kRsrc + 20, 0xFFFFFFFFu); },
             ERROR_RESOURCE_TYPE_NOT_FOUND},
            {"data past the end", [](TinyImage& i) { i.put32(TinyImage::kDataEntry + 4, 0x7FFFFFFF); },
             ERROR_BAD_FORMAT},
            {"block longer than its resource", [](TinyImage& i) { i.put16(TinyImage::kBlock, 0xFFFF); },
             ERROR_BAD_FORMAT},
            {"resource shorter than a block header", [](TinyImage& i) { i.put32(TinyImage::kDataEntry + 4, 4); },
             ERROR_BAD_FORMAT},
    };
    for (const auto& c : cases) {
        TempDeviceRoot device;
        TinyImage image;
        c.edit(image);
        device.write("app.exe", image.text());
        SetLastError(0);
        EXPECT_EQ(GetFileVersionInfoSizeW(u"\\app.exe", nullptr), 0u) << c.what;
        EXPECT_EQ(GetLastError(), c.error) << c.what;
    }
    TempDeviceRoot device;
    EXPECT_EQ(GetFileVersionInfoSizeW(u"\\missing.exe", nullptr), 0u);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST(VersionInfo, SmallBufferOrShortBlockIsRefusedNotOverread)
{
    TempDeviceRoot device;
    device.write("app.exe", TinyImage().text());
    std::vector<uint8_t> data(TinyImage::kBlockLength - 1);
    EXPECT_FALSE(GetFileVersionInfoW(u"\\app.exe", 0, static_cast<DWORD>(data.size()), data.data()));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);

    // A block that claims too little to hold its fixed record is refused from its length alone.
    TinyImage shortBlock;
    // Block and resource must shrink together, or the block would be refused as longer than its
    // resource, as in the test above. The fixed record needs bytes 40 to 91, far past 8.
    shortBlock.put16(TinyImage::kBlock, 8);
    shortBlock.put32(TinyImage::kDataEntry + 4, 8);
    device.write("short.exe", shortBlock.text());
    ASSERT_EQ(GetFileVersionInfoSizeW(u"\\short.exe", nullptr), 8u);
    std::vector<uint8_t> small(8);
    ASSERT_TRUE(GetFileVersionInfoW(u"\\short.exe", 0, 8, small.data()));
    LPVOID fixed = nullptr;
    UINT length = 0;
    // No size is passed here, so the length in the block itself is the only bound.
    EXPECT_FALSE(VerQueryValueW(small.data(), u"\\", &fixed, &length));
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_TYPE_NOT_FOUND);
}
