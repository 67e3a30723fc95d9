#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/TempDeviceRoot.h"
#include "platform/os/system/VersionApi.h"

namespace {

// The smallest device program with a version resource: headers, one section ".rsrc" at file
// offset 0x200 (RVA 0x1000) holding the resource tree type 16 / id 1 / language 0x409 and the
// version block with its fixed record (file version 1.2.3.4).
class TinyImage {
public:
    static constexpr size_t kPe = 0x40, kOptional = kPe + 24, kSections = kOptional + 224;
    static constexpr size_t kRsrc = 0x200, kDataEntry = kRsrc + 72, kBlock = kRsrc + 88;
    static constexpr uint16_t kBlockLength = 92;

    TinyImage() : bytes(kBlock + kBlockLength, 0)
    {
        put16(0, 0x5A4D);
        put32(0x3C, kPe);
        put32(kPe, 0x00004550);
        put16(kPe + 6, 1);     // sections
        put16(kPe + 20, 224);  // optional header size
        put16(kOptional, 0x10B);
        put32(kOptional + 92, 16);              // data directories
        put32(kOptional + 96 + 2 * 8, 0x1000);  // resources
        put32(kOptional + 96 + 2 * 8 + 4, 88 + kBlockLength);
        std::memcpy(&bytes[kSections], ".rsrc", 5);
        put32(kSections + 8, 0x200);    // virtual size
        put32(kSections + 12, 0x1000);  // virtual address
        put32(kSections + 16, 0x200);   // raw size
        put32(kSections + 20, kRsrc);   // raw offset
        directory(kRsrc, 16, 0x80000000u | 24);
        directory(kRsrc + 24, 1, 0x80000000u | 48);
        directory(kRsrc + 48, 0x409, 72);
        put32(kDataEntry, 0x1000 + 88);
        put32(kDataEntry + 4, kBlockLength);
        put16(kBlock, kBlockLength);
        put16(kBlock + 2, sizeof(VS_FIXEDFILEINFO));
        std::memcpy(&bytes[kBlock + 6], u"VS_VERSION_INFO", 32);
        put32(kBlock + 40, 0xFEEF04BDu);
        put32(kBlock + 48, 0x00010002u);
        put32(kBlock + 52, 0x00030004u);
    }

    void put16(size_t at, uint16_t v) { std::memcpy(&bytes[at], &v, 2); }
    void put32(size_t at, uint32_t v) { std::memcpy(&bytes[at], &v, 4); }
    std::string text() const { return std::string(bytes.begin(), bytes.end()); }

    std::vector<uint8_t> bytes;

private:
    void directory(size_t at, uint32_t id, uint32_t target)
    {
        put16(at + 14, 1);
        put32(at + 16, id);
        put32(at + 20, target);
    }
};

}  // namespace

TEST(VersionInfo, ReadsTheFixedRecordOfAProgram)
{
    TempDeviceRoot device;
    device.write("Windows/app.exe", TinyImage().text());
    DWORD handle = 7;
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
    EXPECT_EQ(info->dwFileVersionMS, 0x00010002u);
    EXPECT_EQ(info->dwFileVersionLS, 0x00030004u);
}

TEST(VersionInfo, RefusesBrokenImagesWithTheirReason)
{
    using Edit = std::function<void(TinyImage&)>;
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
    shortBlock.put16(TinyImage::kBlock, 8);
    shortBlock.put32(TinyImage::kDataEntry + 4, 8);
    device.write("short.exe", shortBlock.text());
    ASSERT_EQ(GetFileVersionInfoSizeW(u"\\short.exe", nullptr), 8u);
    std::vector<uint8_t> small(8);
    ASSERT_TRUE(GetFileVersionInfoW(u"\\short.exe", 0, 8, small.data()));
    LPVOID fixed = nullptr;
    UINT length = 0;
    EXPECT_FALSE(VerQueryValueW(small.data(), u"\\", &fixed, &length));
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_TYPE_NOT_FOUND);
}
